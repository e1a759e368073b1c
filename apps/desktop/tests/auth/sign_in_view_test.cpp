/*
 * Checks the sign-in view through its widgets: keys and clicks go in, and the button, the lines
 * under the fields, the links and the logo are read back. make() gives the view two operations of
 * the test's own: sign-ins stay pending until a test answers them, while the look for a kept join
 * is answered at once. settle() lets such answers reach the view, so it must run between giving
 * one and checking its effect.
 */
#include "auth/sign_in/sign_in_view.h"

#include <gtest/gtest.h>

#include <QTest>

#include <memory>
#include <vector>

#include "auth_fixture.h"
#include "design/kit/theme_set.h"
#include "vault/crypto/code_text.h"

namespace vorlamen::auth::sign_in {
namespace {

using account::joining::KeptJoin;

class SignInViewTest : public testing::AuthWidgetTest {
  protected:
    // A view whose sign-ins wait for the test, and whose kept-join look gives `kept`.
    std::unique_ptr<SignInView> make(std::optional<KeptJoin> kept = std::nullopt) {
        SignInWork work;
        work.sign_in = [this](std::string, vault::SecretString, vault::SecretBytes) {
            auto [promise, future] = framework::make_promise<SignInResult>();
            ++sign_ins_;
            // Promises are stored in the order of the sign-ins, so pending_[0] answers the first.
            pending_.push_back(
                std::make_unique<framework::Promise<SignInResult>>(std::move(promise)));
            return std::move(future);
        };
        // Shared ownership lets the lambda be copied although the value inside is moved out. The
        // answer is good for one call, since that call takes the value.
        work.kept_join = [kept = std::make_shared<std::optional<KeptJoin>>(std::move(kept))] {
            auto [promise, future] = framework::make_promise<std::optional<KeptJoin>>();
            promise.set_value(std::move(*kept));
            return std::move(future);
        };
        ScreenSetup setup{context_,     clock_,
                          std::nullopt, false,
                          std::nullopt, [this](ScreenEvent event) { reports_.push_back(event); }};
        // The returned pointer owns the view even though the window is passed as its parent. Tests
        // drop the view first, and a QObject leaves its parent's list when it is destroyed, so it
        // is deleted once.
        auto view = std::make_unique<SignInView>(std::move(setup), std::move(work), &window_);
        window_.show();
        settle();
        return view;
    }

    // Keys go in at the cursor and nothing is selected first, so a second call adds to the text
    // already there.
    static void type(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        QTest::keyClicks(edit, text);
    }

    int sign_ins_ = 0;
    std::vector<std::unique_ptr<framework::Promise<SignInResult>>> pending_;
    std::vector<ScreenEvent> reports_;
};

TEST_F(SignInViewTest, AnUnreadableKeyMarksTheFieldUntilTyping) {
    auto view = make();
    EXPECT_TRUE(view->email_edit()->hasFocus());
    EXPECT_FALSE(view->submit_button()->isEnabled());
    EXPECT_EQ(view->account_key_field().line()->text(),
              "It starts with V1-. It's on another device of yours, or with whoever keeps your "
              "spare key.");
    type(view->email_edit(), "a@b.co");
    type(view->account_key_edit(), "nonsense");
    type(view->password_edit(), "pw");
    // The button needs text in the key field, not a readable key; the key is read on the click,
    // which is why sign_ins_ stays 0.
    ASSERT_TRUE(view->submit_button()->isEnabled());
    QTest::mouseClick(view->submit_button(), Qt::LeftButton);
    EXPECT_EQ(sign_ins_, 0);
    EXPECT_EQ(view->account_key_field().line()->text(),
              "That isn't a valid account key. It starts with V1-.");
    EXPECT_EQ(view->account_key_field().line()->kind(), LineKind::Error);
    EXPECT_EQ(view->account_key_field().field()->border(), design::field::FieldBorder::Error);

    // The key becomes "nonsensex", still unreadable: the mark goes because of the typing, not
    // because the key is now right.
    type(view->account_key_edit(), "x");
    EXPECT_EQ(view->account_key_field().line()->kind(), LineKind::Muted);
    EXPECT_NE(view->account_key_field().field()->border(), design::field::FieldBorder::Error);
}

TEST_F(SignInViewTest, WhileSigningInTheButtonAndTheLinksWait) {
    auto view = make();
    type(view->email_edit(), "a@b.co");
    const std::array<std::uint8_t, vault::code_payload_bytes> zeros{};
    // The text comes from the vault's own formatter, so it passes the check that stopped
    // "nonsense" and the sign-in starts.
    type(view->account_key_edit(),
         QString::fromStdString(
             std::string(vault::format_secret_key(zeros, vault::secret_key_prefix).view())));
    type(view->password_edit(), "pw");
    QTest::mouseClick(view->submit_button(), Qt::LeftButton);
    ASSERT_EQ(sign_ins_, 1);
    EXPECT_EQ(button_label(*view->submit_button()), "Signing in…");
    EXPECT_FALSE(view->submit_button()->isEnabled());
    // Both links must stay silent while the sign-in runs; the same click on the first one reports
    // once the failure has been applied.
    view->forgot_link()->click();
    view->sign_up_link()->click();
    EXPECT_TRUE(reports_.empty());

    pending_[0]->set_value(
        std::unexpected(sync::AccountErrorKind(sync::AccountErrorKind::Internal{})));
    settle();
    EXPECT_FALSE(view->controller().busy);
    EXPECT_EQ(button_label(*view->submit_button()), "Sign in");
    EXPECT_FALSE(view->error_line()->isHidden());
    view->forgot_link()->click();
    ASSERT_EQ(reports_.size(), 1u);
    // The report carries the typed e-mail along with its kind.
    EXPECT_EQ(reports_[0], (ScreenEvent{ScreenEvent::Kind::Forgot, "a@b.co"}));
}

TEST_F(SignInViewTest, AnEmailWithASpaceKeepsTheButtonOff) {
    auto view = make();
    type(view->email_edit(), "a @b.co");
    // A short key is enough here, since the button asks only for some text. That leaves the space
    // in the e-mail as the one reason for it to be off.
    type(view->account_key_edit(), "V1-AAAAAA");
    type(view->password_edit(), "pw");
    EXPECT_FALSE(view->submit_button()->isEnabled());
}

TEST_F(SignInViewTest, AKeptJoinFillsTheFormAndSaysWhy) {
    // The kept key is shorter than a full one, and the form shows it as it is without marking it.
    auto view = make(KeptJoin{"kept@b.co", vault::SecretString("V1-ABCDEF-GHJKL")});
    EXPECT_EQ(view->email_edit()->text(), "kept@b.co");
    EXPECT_EQ(view->account_key_edit()->text(), "V1-ABCDEF-GHJKL");
    EXPECT_FALSE(view->kept_note()->isHidden());
    EXPECT_EQ(view->kept_note()->text(),
              "Your account was created, but this device didn't finish setting it up. Sign in "
              "to finish.");

    // Without a kept join the note stays hidden, so the check above is not met by a note that is
    // shown in every case.
    auto plain = make();
    EXPECT_TRUE(plain->kept_note()->isHidden());
    EXPECT_TRUE(plain->email_edit()->text().isEmpty());
}

TEST_F(SignInViewTest, TheLogoFollowsTheTheme) {
    // The view is a temporary that ends with its statement, so each of the two views is built
    // under the theme in force at that point: the fixture's first, then the light one.
    EXPECT_EQ(make()->logo_path(), "brand/logo-dark.svg");
    design::kit::KitTheme light;
    light.name = "light test";
    light.dark = false;
    design::kit::apply_kit_theme(context_.globals(), light);
    EXPECT_EQ(make()->logo_path(), "brand/logo.svg");
}

}  // namespace
}  // namespace vorlamen::auth::sign_in
