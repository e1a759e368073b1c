// The sign-up screen drawn offscreen over recorded operations.

#include "auth/sign_up/sign_up_view.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "../design/design_fixture.h"
#include "answers.h"
#include "auth/links.h"
#include "auth/sign_up/code_description.h"
#include "auth/step_header.h"
#include "base/i18n/translate.h"
#include "design/code_field.h"
#include "design/field.h"
#include "design/field_checkbox.h"
#include "design/tracked_text.h"
#include "platform/testing/fixed_clock.h"

namespace vorlamen::auth::sign_up {
namespace {

// Goes into both the password and the confirmation, so the two match and only the acknowledgement
// is left to hold submit back.
constexpr std::string_view strong = "correct horse battery staple";

// Drives a real SignUpView whose three operations record their arguments and return answers that
// stay pending until the test calls set_value. That pause is what lets a test look at the busy
// state between a click and its result.
class SignUpViewTest : public design::testing::DesignTest {
  protected:
    void SetUp() override {
        DesignTest::SetUp();
        SignUpOperations operations;
        operations.request_email_code = [this](std::string email, bool) {
            sends.push_back(email);
            return code_answers.next();
        };
        // Code checks draw from the same code_answers as code sends, so code_answers.back() is the
        // latest request of either kind.
        operations.check_email_code = [this](std::string, vault::SecretString code) {
            checks.emplace_back(code.view());
            return code_answers.next();
        };
        operations.create_account = [this](std::string, vault::SecretString, vault::SecretString,
                                           bool) {
            ++creates;
            return create_answers.next();
        };
        // Only the kind of each reported event is kept, which is all the link test compares.
        ScreenSetup setup{
            context_, clock_,       std::nullopt,
            false,    std::nullopt, [this](ScreenEvent event) { reports.push_back(event.kind); }};
        view = std::make_unique<SignUpView>(std::move(setup), std::move(operations));
        view->resize(380, 640);
        view->show();
        // Delivers the events queued by show(), so that a test can read the focus and the first
        // page straight away.
        QCoreApplication::processEvents();
    }

    // Runs answered requests' continuations and drops replaced parts.
    static void settle() {
        // The order matters: the first call runs continuations, which may replace parts and queue
        // the old ones for deletion. Outside a running event loop Qt leaves deferred deletes
        // queued unless they are asked for by type, hence the second call. Without it findChild
        // could still return a replaced part.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The element of the step shown (each page has its own "submit").
    template <class T = QWidget>
    T* element(const char* id) const {
        // Searches only the page in front and gives null when that page has no child of this name
        // and type. Tests rely on the null to show that a part such as "resend" is absent.
        return view->pages()->currentWidget()->findChild<T*>(QString::fromLatin1(id));
    }
    QAbstractButton* submit() const { return element<QAbstractButton>("submit"); }
    // Whether a line reading `text` shows.
    bool line_shown(const QString& text) const {
        // Looks through the whole view, but isVisible() is false for a child of a hidden page, so
        // a matching text on another step does not count.
        for (const auto* label : view->findChildren<design::TextLabel*>()) {
            if (label->text() == text && label->isVisible()) {
                return true;
            }
        }
        return false;
    }

    void to_code(std::string_view email = "ana@example.test") {
        // The size is passed along because a string_view need not end in a null character.
        view->email_edit()->setText(QString::fromUtf8(email.data(), qsizetype(email.size())));
        QTest::mouseClick(submit(), Qt::LeftButton);
        // The click has just made a request, so back() is its answer; settle() then runs the
        // continuation that moves the view to the code step.
        code_answers.back()->set_value();
        settle();
        ASSERT_EQ(view->controller().step, SignUpStep::Code);
    }

    // No submit click follows, as the sixth digit starts the check by itself. The digits add to
    // whatever the field already holds.
    void type_code(const char* digits) {
        view->code_view()->setFocus();
        QTest::keyClicks(view->code_view(), QString::fromLatin1(digits));
    }

    void to_password() {
        to_code();
        type_code("012345");
        // By now the newest answer belongs to the code check started by the last digit, no longer
        // to the email request.
        code_answers.back()->set_value();
        settle();
        ASSERT_EQ(view->controller().step, SignUpStep::Password);
    }

    platform::testing::FixedClock clock_{0};
    std::vector<std::string> sends, checks;
    int creates = 0;
    // One queue serves both sending and checking, so answer a request before starting the next if
    // back() is to mean the right one.
    auth::testing::Answers<CodeResult> code_answers;
    auth::testing::Answers<CreateResult> create_answers;
    std::vector<ScreenEvent::Kind> reports;
    // Declared last and so destroyed first: the operations inside the view capture the fixture and
    // write to the members above.
    std::unique_ptr<SignUpView> view;
};

TEST_F(SignUpViewTest, TheEmailStepEnablesSubmitForAnAddressAndHasNoHeader) {
    EXPECT_TRUE(view->email_edit()->hasFocus());
    EXPECT_EQ(view->pages()->currentIndex(), 0);
    ASSERT_NE(element("email"), nullptr);
    ASSERT_NE(element("sign-in"), nullptr);
    EXPECT_EQ(element("back"), nullptr);
    view->email_edit()->setText("a@b");
    settle();
    EXPECT_FALSE(submit()->isEnabled());
    view->email_edit()->setText("a@b.co");
    settle();
    EXPECT_TRUE(submit()->isEnabled());
    // The request is left unanswered on purpose, which keeps the button disabled with its progress
    // text.
    QTest::mouseClick(submit(), Qt::LeftButton);
    settle();
    EXPECT_EQ(sends, std::vector<std::string>{"a@b.co"});
    EXPECT_FALSE(submit()->isEnabled());
    EXPECT_EQ(submit()->findChild<design::TrackedText*>()->text(), "Sending…");
}

TEST_F(SignUpViewTest, TheSignInLinkReportsToTheRoot) {
    element<TextLink>("sign-in")->click();
    EXPECT_EQ(reports, std::vector<ScreenEvent::Kind>{ScreenEvent::Kind::ShowSignIn});
}

TEST_F(SignUpViewTest, TheStepsCountThemselvesOutOfThree) {
    to_code();
    // The email step counts as the first although it shows no header, so the code step is already
    // number two.
    EXPECT_EQ(view->header(SignUpStep::Code)->counter()->text(), "Step 2 of 3");
    type_code("012345");
    code_answers.back()->set_value();
    settle();
    EXPECT_EQ(view->header(SignUpStep::Password)->counter()->text(), "Step 3 of 3");
}

TEST_F(SignUpViewTest, TheSixthDigitAloneSubmitsTheCode) {
    to_code();
    type_code("01234");
    EXPECT_TRUE(checks.empty());
    EXPECT_FALSE(submit()->isEnabled());
    // The earlier five digits are still in the field, so this one completes "012345". The check
    // receives text, which keeps the leading zero.
    type_code("5");
    EXPECT_EQ(checks, std::vector<std::string>{"012345"});
}

TEST_F(SignUpViewTest, TheCodeDescriptionShowsTheTypedEmailAsPlainTextEmphasised) {
    // An address with tags in it proves that the text is shown literally and not read as markup.
    to_code("<b>x@y.z</b>");
    const EmphasisedText* description = view->code_description();
    EXPECT_EQ(description->text(), "Enter the 6-digit code we sent to <b>x@y.z</b>.");
    ASSERT_TRUE(description->emphasis());
    // "Enter the 6-digit code we sent to " is 34 characters long and the address 12, so the
    // emphasis covers positions 34 to 45 and the full stop sits at 46.
    EXPECT_EQ(description->weight_at(34), 600);  // "<"
    EXPECT_EQ(description->weight_at(45), 600);  // the last ">"
    EXPECT_EQ(description->weight_at(46), 400);  // "."
    EXPECT_EQ(description->weight_at(0), 400);
}

TEST_F(SignUpViewTest, EmphasisIsPlacedInUtf16Positions) {
    struct Row {
        const char* name;
        std::string_view text;
        std::string_view email;
        std::optional<TextRange> range;
    };
    const Row rows[] = {
        {"plain", "to a@b.co.", "a@b.co", TextRange{3, 6}},
        {"after an accent", "é a@b.co", "a@b.co", TextRange{2, 6}},
        {"after an emoji", "\U0001F600 a@b.co", "a@b.co", TextRange{3, 6}},
        {"an accented address", "x çã@b.co", "çã@b.co", TextRange{2, 7}},
        {"the first of two", "a@b.co a@b.co", "a@b.co", TextRange{0, 6}},
        {"not there", "Enter the code.", "a@b.co", std::nullopt},
        {"empty", "Enter the code.", "", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(emphasis_range(row.text, row.email), row.range);
    }
}

// Typing as a keyboard does, each key to the widget holding the focus: the confirmation's frame is
// rebuilt when its first character shows the mismatch, and the keys after it still reach it.
TEST_F(SignUpViewTest, KeysTypedIntoTheConfirmationAllReachIt) {
    to_password();
    // QApplication::focusWidget() is null while no window of the application is active, so the
    // loop below needs an active window first.
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    view->confirmation_edit()->setFocus();
    const QString typed = QStringLiteral("amber-glacier");
    for (const QChar ch : typed) {
        // Asked again for each key, because a rebuild after the previous key could have moved the
        // focus. Sending the keys straight to the confirmation would hide that.
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        QTest::keyClick(focused, ch.toLatin1());
        settle();
    }
    EXPECT_EQ(view->confirmation_edit()->text(), typed);
    EXPECT_TRUE(view->confirmation_edit()->hasFocus());
    // The password was left empty, so any confirmation text is a mismatch.
    EXPECT_TRUE(line_shown("The passwords don't match."));
}

TEST_F(SignUpViewTest, ResendShowsItsOutcomeInTheMessageLine) {
    to_code();
    ASSERT_NE(element("resend"), nullptr);
    element<TextLink>("resend")->click();
    // Resending made a new request, so this answers the resend and not the first send.
    code_answers.back()->set_value();
    settle();
    EXPECT_EQ(element("resend"), nullptr);
    EXPECT_TRUE(view->controller().code_resent);
}

TEST_F(SignUpViewTest, ThePasswordStepWaitsForAStrongMatchingAcknowledgedPassword) {
    to_password();
    EXPECT_TRUE(view->password_edit()->hasFocus());
    QTest::keyClicks(view->password_edit(), "Zq8#vL2!p");
    settle();
    EXPECT_FALSE(submit()->isEnabled());
    view->password_edit()->setText(QString::fromUtf8(strong.data(), qsizetype(strong.size())));
    settle();
    EXPECT_TRUE(view->password_edit()->hasFocus());  // rebuilt frames keep the focus
    // An empty confirmation is not yet a mismatch, even with a password filled in.
    EXPECT_FALSE(element<design::field::FieldView>("confirmation")->border() ==
                 design::field::FieldBorder::Error);

    EXPECT_FALSE(line_shown("The passwords don't match."));
    // "c" is how the password begins, yet a partial match already counts as a mismatch.
    view->confirmation_edit()->setText("c");
    settle();
    EXPECT_TRUE(line_shown("The passwords don't match."));
    EXPECT_EQ(element<design::field::FieldView>("confirmation")->border(),
              design::field::FieldBorder::Error);
    view->confirmation_edit()->setText(QString::fromUtf8(strong.data(), qsizetype(strong.size())));
    settle();
    EXPECT_NE(element<design::field::FieldView>("confirmation")->border(),
              design::field::FieldBorder::Error);
    EXPECT_FALSE(line_shown("The passwords don't match."));
    // Strong and matching is still not enough: the acknowledgement is missing.
    EXPECT_FALSE(submit()->isEnabled());

    QTest::mouseClick(element<design::field::CheckboxView>("acknowledge"), Qt::LeftButton);
    settle();
    EXPECT_TRUE(view->controller().acknowledged);
    EXPECT_TRUE(submit()->isEnabled());
    // The creation is never answered, so the view stays busy for the checks on the button text and
    // on Back.
    QTest::mouseClick(submit(), Qt::LeftButton);
    settle();
    EXPECT_EQ(creates, 1);
    EXPECT_EQ(submit()->findChild<design::TrackedText*>()->text(), "Creating the account…");
    // Back does nothing while the account is being created.
    QTest::mouseClick(view->header(SignUpStep::Password)->back(), Qt::LeftButton);
    settle();
    EXPECT_EQ(view->controller().step, SignUpStep::Password);
}

TEST_F(SignUpViewTest, ACodeRefusedAtCreationShowsTheCodeStepInvalidAndEmpty) {
    to_password();
    view->controller().show_error(sync::AccountErrorKind::Server{"invalid_code"});
    view->controller().go_to(SignUpStep::Code);
    view->controller().show_error(sync::AccountErrorKind::Server{"invalid_code"});
    // The controller was changed directly and not through the widgets, so the view is told to
    // catch up before it is read.
    view->refresh();
    settle();
    EXPECT_EQ(view->pages()->currentIndex(), 1);
    // The digits typed on the way to the password step must be gone, so that a new code starts
    // from an empty field.
    EXPECT_TRUE(view->code_state().value().empty());
    EXPECT_TRUE(view->controller().code_wrong);
    EXPECT_EQ(element("resend"), nullptr);  // the error takes the message line
}

TEST_F(SignUpViewTest, BackFromThePasswordStepTheCodeStepTakesItsOwnHeight) {
    // Measures at the width the fixture gives the view, since wrapped text makes the height depend
    // on it; the size hint serves when it does not.
    const auto height = [this] {
        return view->hasHeightForWidth() ? view->heightForWidth(380) : view->sizeHint().height();
    };
    to_code();
    const int code_height = height();
    to_password();
    const int password_height = height();
    // Without this difference the final comparison would pass even if the view kept the height of
    // the password step.
    ASSERT_GT(password_height, code_height);
    view->controller().back();
    view->refresh();
    settle();
    ASSERT_EQ(view->controller().step, SignUpStep::Code);
    EXPECT_EQ(height(), code_height);
}

TEST_F(SignUpViewTest, ALanguageChangeRedrawsTheTexts) {
    to_code();
    i18n::set_current_locale("pt-BR");
    QEvent change(QEvent::LanguageChange);
    // sendEvent delivers at once, while the new locale is in force, and settle() finishes the
    // redraw.
    QCoreApplication::sendEvent(view.get(), &change);
    settle();
    // English is restored before the checks, which read texts already drawn, so a failure here
    // does not leave Portuguese set for later tests.
    i18n::set_current_locale("en");
    EXPECT_EQ(view->code_description()->text(),
              "Digite o código de 6 dígitos que enviamos para ana@example.test.");
    EXPECT_EQ(submit()->findChild<design::TrackedText*>()->text(), "Continuar");
}

}  // namespace
}  // namespace vorlamen::auth::sign_up
