// The authentication window's screens in each of their states, in both languages: every text
// fits the window without overlapping another part, and the e-mail inputs show their example.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "auth/auth.h"
#include "auth/recover/recover_view.h"
#include "auth/sign_in/sign_in_view.h"
#include "auth/sign_up/sign_up_view.h"
#include "auth_fixture.h"
#include "base/i18n/translate.h"
#include "base/i18n/ui_language.h"
#include "design/tracked_text.h"
#include "tests/layout/layout_expect.h"

namespace vorlamen::auth {
namespace {

// The longest error text a screen shows under its form, in the current language.
std::string long_error() {
    // Looked up on each call, so a state applied after a language switch gets its text in the new
    // language.
    return i18n::translate("errors.noSecretService");
}

// One state for the layout test. `name` ends up in the failure trace, and `apply` receives the
// open view as a plain QWidget and casts it without a check, so `screen` must be the one whose
// view type `apply` expects.
struct StateRow {
    const char* name;
    AuthScreen screen;
    // Puts the screen's view into the state.
    std::function<void(QWidget&)> apply;
};

// Writes the controller's fields directly and then refreshes, since the view is only redrawn from
// them by refresh(). With `error` false the field is left as it is, not cleared, so this counts on
// a freshly opened view.
void sign_in_state(QWidget& view, bool invalid_key, bool error) {
    auto& screen = static_cast<sign_in::SignInView&>(view);
    screen.controller().invalid_account_key = invalid_key;
    if (error) {
        screen.controller().error = long_error();
    }
    screen.refresh();
}

// The error text and the wrong-code flag are set for every step, not just the code step, so each
// step is measured with its error in place.
void sign_up_state(QWidget& view, sign_up::SignUpStep step) {
    auto& screen = static_cast<sign_up::SignUpView&>(view);
    screen.controller().step = step;
    screen.controller().error = long_error();
    screen.controller().code_wrong = true;
    screen.refresh();
}

// The step is changed before the error is written, so the step change cannot affect the error that
// gets measured. `spot` is stored with the text and says which place on the screen the error
// belongs to.
void recover_state(QWidget& view, recover::RecoverStep step, recover::ErrorSpot spot) {
    auto& screen = static_cast<recover::RecoverView&>(view);
    screen.controller().go_to_step(step);
    screen.controller().error = std::pair{spot, long_error()};
    screen.refresh();
}

// Built once, on the first call, and used for both languages. That works because the lambdas
// capture nothing and fetch the error text only when they run; a translated string stored in a row
// would stay in the first language.
const std::vector<StateRow>& state_rows() {
    using recover::ErrorSpot;
    using recover::RecoverStep;
    static const std::vector<StateRow> rows = {
        {"sign-in, nothing typed", AuthScreen::SignIn,
         [](QWidget& v) { sign_in_state(v, false, false); }},
        {"sign-in, unreadable key", AuthScreen::SignIn,
         [](QWidget& v) { sign_in_state(v, true, false); }},
        {"sign-in, an error", AuthScreen::SignIn,
         [](QWidget& v) { sign_in_state(v, false, true); }},
        {"sign-in, both", AuthScreen::SignIn, [](QWidget& v) { sign_in_state(v, true, true); }},
        {"sign-up, e-mail", AuthScreen::SignUp,
         [](QWidget& v) { sign_up_state(v, sign_up::SignUpStep::Email); }},
        {"sign-up, code", AuthScreen::SignUp,
         [](QWidget& v) { sign_up_state(v, sign_up::SignUpStep::Code); }},
        {"sign-up, password", AuthScreen::SignUp,
         [](QWidget& v) { sign_up_state(v, sign_up::SignUpStep::Password); }},
        {"recovery, e-mail", AuthScreen::Recover,
         [](QWidget& v) { recover_state(v, RecoverStep::Email, ErrorSpot::Form); }},
        {"recovery, codes", AuthScreen::Recover,
         [](QWidget& v) { recover_state(v, RecoverStep::Codes, ErrorSpot::RecoveryCode); }},
        {"recovery, new password", AuthScreen::Recover,
         [](QWidget& v) { recover_state(v, RecoverStep::NewPassword, ErrorSpot::Form); }},
        {"recovery, waiting", AuthScreen::Recover,
         [](QWidget& v) {
             auto& screen = static_cast<recover::RecoverView&>(v);
             // The waiting step needs a stored recovery, so it is set before recover_state() moves
             // to the step and refreshes. The first number equals the fixture clock's fixed time
             // and the second lies 86,400,000 above it, which is 24 hours if counted in
             // milliseconds.
             screen.controller().pending =
                 recover::StoredRecovery{"ana@example.test", 1'700'000'000'000, 1'700'086'400'000};
             recover_state(v, RecoverStep::Waiting, ErrorSpot::Form);
         }},
    };
    return rows;
}

// The visible widgets under `root` that show something of their own: no visible child.
std::vector<QWidget*> visible_leaves(QWidget& root) {
    std::vector<QWidget*> leaves;
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        // Visibility is judged relative to `root`, so steps hidden inside the view are left out.
        // Separate windows are skipped because they do not take up room in the view.
        if (!widget->isVisibleTo(&root) || widget->isWindow()) {
            continue;
        }
        bool leaf = true;
        // Only direct children matter here: the outer search already reaches the deeper ones. A
        // container whose children are all hidden therefore counts as a leaf itself and is
        // measured as one.
        for (QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child->isVisibleTo(&root) && !child->isWindow()) {
                leaf = false;
                break;
            }
        }
        // A widget with no width or no height covers nothing, so it can neither overlap nor be
        // cut.
        if (leaf && !widget->size().isEmpty()) {
            leaves.push_back(widget);
        }
    }
    return leaves;
}

QString describe(const QWidget* widget) {
    return QStringLiteral("%1 (%2)").arg(widget->metaObject()->className(), widget->objectName());
}

// Adds a replaceable window to the shared fixture. As a member of the derived class, `window` is
// destroyed before the base's context and clock, which were handed to the screens inside it.
class AuthLayoutTest : public testing::AuthWidgetTest {
  protected:
    // A window of its own for each state, at the authentication window's size.
    Auth* open(AuthScreen screen) {
        // Replaces the window of the previous open(), so a root returned earlier must not be used
        // after this.
        window = std::make_unique<QWidget>();
        window->resize(848, 672);
        Auth* root = AuthWindow_new(screen, std::nullopt, *window, context_, clock_,
                                    [](QWidget&, framework::AppContext&) {});
        window->show();
        // Runs the events that showing the window has posted, so callers get a view that has been
        // laid out once.
        settle();
        return root;
    }

    std::unique_ptr<QWidget> window;
};

// Opens a fresh window for each of the 11 states in both languages, 22 in all, and checks from the
// outside in: window size, card position, each leaf within the card, then the leaves against each
// other.
TEST_F(AuthLayoutTest, EveryStateFitsTheWindowWithoutOverlaps) {
    for (const char* language : {"en", "pt-BR"}) {
        // The language is switched and settled before any screen is opened, so the screens are
        // built in it. The last one stays in force until TearDown() puts English back.
        i18n::apply_ui_language(language);
        settle();
        for (const StateRow& row : state_rows()) {
            SCOPED_TRACE(std::string(language) + ": " + row.name);
            Auth* root = open(row.screen);
            row.apply(*root->view());
            // Layout requests climb one level a round.
            for (int round = 0; round < 4; ++round) {
                // Each settle() makes three passes over the event queue, so the four rounds give
                // 12 passes before anything is measured.
                settle();
            }
            // A window that has grown would mean that its content no longer fits the intended
            // size, and the checks below would then be measuring the wrong box.
            EXPECT_EQ(window->size(), QSize(848, 672));
            QWidget& card = *root->layout()->card();
            const QRect card_box(card.mapTo(window.get(), QPoint(0, 0)), card.size());
            // The card must keep a margin of 16 on every side: 848 - 2 * 16 = 816 wide and 672 - 2
            // * 16 = 640 high.
            EXPECT_TRUE(QRect(16, 16, 816, 640).contains(card_box))
                << card_box.y() << " " << card_box.height();
            const std::vector<QWidget*> leaves = visible_leaves(*root->view());
            std::vector<QRect> boxes;
            for (QWidget* leaf : leaves) {
                // Leaves sit under different parents, so their boxes are all mapped into the
                // card's coordinates to be comparable. `boxes` runs parallel to `leaves`; the pair
                // check below relies on the same index meaning the same widget.
                boxes.emplace_back(leaf->mapTo(&card, QPoint(0, 0)), leaf->size());
                EXPECT_TRUE(card.rect().contains(boxes.back()))
                    << describe(leaf).toStdString() << " leaves the card";
                if (const auto* text = qobject_cast<const design::TextLabel*>(leaf)) {
                    // A label can lie inside the card and still be too short for its wrapped text,
                    // so its height is compared with what the text needs at the current width.
                    EXPECT_GE(text->height(), text->heightForWidth(text->width()))
                        << text->text().toStdString() << " is cut";
                }
            }
            for (std::size_t i = 0; i < leaves.size(); ++i) {
                // Starting at i + 1 compares each pair once and never a leaf with itself; 5 leaves
                // make 10 comparisons.
                for (std::size_t j = i + 1; j < leaves.size(); ++j) {
                    // Boxes that merely touch pass: one covering x from 0 to 9 does not intersect
                    // one that starts at 10.
                    EXPECT_FALSE(boxes[i].intersects(boxes[j]))
                        << describe(leaves[i]).toStdString() << " overlaps "
                        << describe(leaves[j]).toStdString();
                }
            }
            layout_testing::expect_layout_fits(*window, std::string(language) + ", " + row.name);
        }
    }
}

// Each row is checked twice, on the screen it opens and on the one it then switches to, so the
// notice has to survive a change of screen.
TEST_F(AuthLayoutTest, AMissingKeyringIsSaidBeforeAnythingIsTyped) {
    struct Row {
        const char* name;
        AuthScreen screen;
        // What the keyring probe given to check_keyring() returns; the error text is expected
        // exactly when this is false.
        bool answers;
    };
    // Once none answered the flag stays for the run: the row where one answers comes first.
    for (const Row& row : {Row{"sign-in, one answers", AuthScreen::SignIn, true},
                           Row{"sign-in, none", AuthScreen::SignIn, false},
                           Row{"sign-up, none", AuthScreen::SignUp, false}}) {
        SCOPED_TRACE(row.name);
        Auth* root = open(row.screen);
        root->check_keyring([answers = row.answers] { return answers; });
        // The order matters: first the pool finishes its work, then settle() runs what that work
        // posted back to this thread. Looking at the labels any earlier could miss the result.
        context_.pool().wait_idle();
        settle();
        bool shown = false;
        for (const auto* line : root->view()->findChildren<design::TextLabel*>()) {
            // The text counts only on a visible label; one that is filled in but hidden does not
            // make the row pass.
            shown = shown ||
                    (line->isVisibleTo(root->view()) && line->text().toStdString() == long_error());
        }
        EXPECT_EQ(shown, !row.answers);
        // The next screen says it too.
        root->show_screen(
            row.screen == AuthScreen::SignIn ? AuthScreen::SignUp : AuthScreen::SignIn,
            std::nullopt);
        settle();
        shown = false;
        // The view is asked for again because show_screen() has put up a different screen; a
        // pointer kept from before would not show what is on display now.
        for (const auto* line : root->view()->findChildren<design::TextLabel*>()) {
            shown = shown ||
                    (line->isVisibleTo(root->view()) && line->text().toStdString() == long_error());
        }
        EXPECT_EQ(shown, !row.answers);
    }
}

// The heading, then 1.5 rem, the label, then 6 px, the field: a short step keeps its gaps in a
// card sized for the longest.
TEST_F(AuthLayoutTest, TheRecoveryEmailStepKeepsItsGaps) {
    for (const char* language : {"en", "pt-BR"}) {
        SCOPED_TRACE(language);
        i18n::apply_ui_language(language);
        settle();
        Auth* root = open(AuthScreen::Recover);
        for (int round = 0; round < 4; ++round) {
            settle();
        }
        // The lookup depends on the nesting: the field named "email" shares a parent with its
        // label, which is the first item there, and the heading is the first item one level
        // further up. Wrapping any of these in another widget means adapting this walk.
        QWidget* frame = root->view()->findChild<QWidget*>(QStringLiteral("email"));
        ASSERT_NE(frame, nullptr);
        QWidget* box = frame->parentWidget();
        QWidget* label = box->layout()->itemAt(0)->widget();
        QWidget* heading = box->parentWidget()->layout()->itemAt(0)->widget();
        ASSERT_NE(label, nullptr);
        ASSERT_NE(heading, nullptr);
        // All tops are taken in the view's coordinates, since the three widgets do not share a
        // parent.
        const auto top = [&](const QWidget* w) { return w->mapTo(root->view(), QPoint(0, 0)).y(); };
        // Gaps run from the bottom of one part to the top of the next: a label at 100 with a
        // height of 20 needs its field at 126.
        EXPECT_EQ(top(frame) - (top(label) + label->height()), 6);
        // 1.5 rem at 16 px per rem is 24 px.
        EXPECT_EQ(top(label) - (top(heading) + heading->height()), 24);
    }
}

// The name of the control that holds the focus: its own element id or its nearest named
// ancestor's (an input inside the field "email" is "email"), "" for none.
std::string focused_name() {
    for (const QWidget* widget = QApplication::focusWidget(); widget != nullptr;
         widget = widget->parentWidget()) {
        // The first name on the way up wins, so an input inside a field has to stay unnamed for
        // the field's id to be reported.
        if (!widget->objectName().isEmpty()) {
            return widget->objectName().toStdString();
        }
    }
    return {};
}

// Types `text` into the input of the field named `id`, as keys.
void type_into(QWidget& view, const char* id, const char* text) {
    QWidget* field = view.findChild<QWidget*>(QString::fromLatin1(id));
    // A failed ASSERT leaves only this helper; the calling test goes on and has to notice the
    // missing input by itself.
    ASSERT_NE(field, nullptr) << id;
    auto* input = field->findChild<QLineEdit*>();
    ASSERT_NE(input, nullptr) << id;
    input->setFocus(Qt::OtherFocusReason);
    // Real key events are sent instead of setting the text, so the input reacts as it does to
    // typing.
    QTest::keyClicks(input, QString::fromLatin1(text));
}

// Used for both password and confirmation, so the two match. The finished sign-up row expects
// "submit" to be reachable, so the form has to accept this password.
constexpr const char* strong_password = "amber-glacier-teapot-58";

// Gives focus to a row's first control, presses Tab once per listed control, and expects the names
// in order followed by the first again.
TEST_F(AuthLayoutTest, TabVisitsEveryControlInReadingOrderAndComesBack) {
    struct Row {
        const char* name;
        AuthScreen screen;
        std::function<void(QWidget&)> fill;
        std::vector<std::string> order;  // from the first control on
    };
    // "submit" is listed only where the form is complete and nothing is in progress: the empty
    // sign-in row lacks it, the filled one has it, and the busy rows lose it again.
    const std::vector<Row> rows = {
        {"sign-in, empty",
         AuthScreen::SignIn,
         [](QWidget&) {},
         {"email", "secret-key", "password", "forgot", "sign-up"}},
        {"sign-in, filled",
         AuthScreen::SignIn,
         [](QWidget& v) {
             type_into(v, "email", "ana@example.test");
             type_into(v, "secret-key", "V1-ABC");
             type_into(v, "password", "secret");
         },
         {"email", "secret-key", "password", "forgot", "submit", "sign-up"}},
        {"sign-up, e-mail",
         AuthScreen::SignUp,
         [](QWidget& v) { type_into(v, "email", "ana@example.test"); },
         {"email", "submit", "sign-in"}},
        {"sign-up, password",
         AuthScreen::SignUp,
         [](QWidget& v) {
             auto& screen = static_cast<sign_up::SignUpView&>(v);
             // The step is switched and refreshed before typing, so that the keys go to fields
             // that are on display.
             screen.controller().step = sign_up::SignUpStep::Password;
             screen.refresh();
             type_into(v, "password", strong_password);
             type_into(v, "confirmation", strong_password);
             screen.controller().set_acknowledged(true);
         },
         {"back", "password", "confirmation", "acknowledge", "submit"}},
        {"recovery, e-mail",
         AuthScreen::Recover,
         [](QWidget& v) { type_into(v, "email", "ana@example.test"); },
         {"back", "email", "submit"}},
        {"sign-up, code",
         AuthScreen::SignUp,
         [](QWidget& v) {
             auto& screen = static_cast<sign_up::SignUpView&>(v);
             screen.controller().step = sign_up::SignUpStep::Code;
             screen.refresh();
         },
         {"back", "code", "resend"}},
        {"recovery, new password",
         AuthScreen::Recover,
         [](QWidget& v) {
             auto& screen = static_cast<recover::RecoverView&>(v);
             screen.controller().go_to_step(recover::RecoverStep::NewPassword);
             screen.refresh();
             // Only the password is typed; the recovery code and the confirmation stay empty, so
             // this row's order ends without "submit".
             type_into(v, "password", strong_password);
         },
         {"back", "recovery-code", "password", "confirmation"}},
        {"recovery, codes",
         AuthScreen::Recover,
         [](QWidget& v) {
             auto& screen = static_cast<recover::RecoverView&>(v);
             screen.controller().go_to_step(recover::RecoverStep::Codes);
             screen.refresh();
             type_into(v, "recovery-code", "R1-ABCDEF-GHIJK");
             // The keys go straight to the widget named "code"; type_into() would look for a
             // QLineEdit inside it.
             QWidget* code = v.findChild<QWidget*>(QStringLiteral("code"));
             code->setFocus(Qt::OtherFocusReason);
             QTest::keyClicks(code, QStringLiteral("123456"));
         },
         {"back", "code", "recovery-code", "submit"}},
        {"recovery, waiting",
         AuthScreen::Recover,
         [](QWidget& v) {
             auto& screen = static_cast<recover::RecoverView&>(v);
             screen.controller().pending =
                 recover::StoredRecovery{"ana@example.test", 1'700'000'000'000, 1'700'086'400'000};
             // As in the layout rows, the stored recovery is in place before the step that shows
             // it.
             screen.controller().go_to_step(recover::RecoverStep::Waiting);
             screen.refresh();
         },
         {"give-up"}},
        {"sign-in, signing in",
         AuthScreen::SignIn,
         [](QWidget& v) {
             type_into(v, "email", "ana@example.test");
             type_into(v, "secret-key", "V1-ABC");
             type_into(v, "password", "secret");
             auto& screen = static_cast<sign_in::SignInView&>(v);
             // Set after the form is filled, so the busy flag alone accounts for the missing
             // "submit" compared with the filled row. The other busy rows follow the same order.
             screen.controller().busy = true;
             screen.refresh();
         },
         {"email", "secret-key", "password", "forgot", "sign-up"}},
        {"sign-up, sending the code",
         AuthScreen::SignUp,
         [](QWidget& v) {
             type_into(v, "email", "ana@example.test");
             auto& screen = static_cast<sign_up::SignUpView&>(v);
             screen.controller().busy = true;
             screen.refresh();
         },
         {"email", "sign-in"}},
        {"recovery, sending the code",
         AuthScreen::Recover,
         [](QWidget& v) {
             type_into(v, "email", "ana@example.test");
             auto& screen = static_cast<recover::RecoverView&>(v);
             screen.controller().busy = true;
             screen.refresh();
         },
         {"back", "email"}},
        {"sign-up, creating the account",
         AuthScreen::SignUp,
         [](QWidget& v) {
             auto& screen = static_cast<sign_up::SignUpView&>(v);
             screen.controller().step = sign_up::SignUpStep::Password;
             screen.refresh();
             type_into(v, "password", strong_password);
             type_into(v, "confirmation", strong_password);
             screen.controller().set_acknowledged(true);
             screen.controller().busy = true;
             screen.refresh();
         },
         {"back", "password", "confirmation", "acknowledge"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Auth* root = open(row.screen);
        row.fill(*root->view());
        settle();
        QWidget* first = nullptr;
        for (QWidget* named :
             root->view()->findChildren<QWidget*>(QString::fromStdString(row.order[0]))) {
            // Several steps of a screen may hold a control with the same name, so the hidden ones
            // are passed over.
            if (named->isVisibleTo(root->view())) {
                first = named;
            }
        }
        ASSERT_NE(first, nullptr);
        // In a field it is the inner input that takes the focus; a button such as "back" has none
        // and is focused itself.
        if (auto* input = first->findChild<QLineEdit*>()) {
            first = input;
        }
        first->setFocus(Qt::TabFocusReason);
        std::vector<std::string> visited = {focused_name()};
        // Five controls take five presses and give six names, counting the one recorded before the
        // first Tab. With a single control, one press must come back to it.
        for (std::size_t i = 0; i < row.order.size(); ++i) {
            // The focused widget is read anew for each press, because the previous Tab has moved
            // it.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited.push_back(focused_name());
        }
        std::vector<std::string> expected = row.order;
        expected.push_back(row.order.front());
        EXPECT_EQ(visited, expected);
    }
}

// What a person sees of the keyboard focus on the controls that draw no field frame: a mark,
// and Space on the box ticks it.
TEST_F(AuthLayoutTest, FocusedControlsShowAMarkAndSpaceTicksTheBox) {
    Auth* root = open(AuthScreen::SignUp);
    auto& screen = static_cast<sign_up::SignUpView&>(*root->view());
    screen.controller().step = sign_up::SignUpStep::Password;
    screen.refresh();
    type_into(screen, "password", strong_password);
    settle();
    for (const char* id : {"acknowledge", "password-reveal", "back"}) {
        SCOPED_TRACE(id);
        QWidget* control = nullptr;
        for (QWidget* named : screen.findChildren<QWidget*>(QString::fromLatin1(id))) {
            if (named->isVisibleTo(&screen)) {
                control = named;
            }
        }
        ASSERT_NE(control, nullptr);
        control->setFocus(Qt::OtherFocusReason);
        // The control is drawn once with the focus and once after the focus has moved to the
        // confirmation input. Nothing else is changed in between, so a difference in the pixels is
        // the focus mark.
        const QImage focused = control->grab().toImage();
        screen.findChild<QWidget*>(QStringLiteral("confirmation"))
            ->findChild<QLineEdit*>()
            ->setFocus(Qt::OtherFocusReason);
        const QImage unfocused = control->grab().toImage();
        EXPECT_NE(focused, unfocused) << "no focus mark";
    }
    QWidget* box = screen.findChild<QWidget*>(QStringLiteral("acknowledge"));
    box->setFocus(Qt::TabFocusReason);
    QTest::keyClick(box, Qt::Key_Space);
    settle();
    EXPECT_TRUE(screen.controller().acknowledged);
    EXPECT_EQ(focused_name(), "acknowledge") << "the ticked box keeps the focus";
    // Sent to whichever widget has the focus now, not to `box`, so the box is unticked only if it
    // kept the focus after the first Space.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    settle();
    EXPECT_FALSE(screen.controller().acknowledged);
}

// All three screens must name their field "email" and share a single translation key for the
// example, checked in both languages.
TEST_F(AuthLayoutTest, EveryEmailInputShowsTheExampleAddress) {
    for (const char* language : {"en", "pt-BR"}) {
        i18n::apply_ui_language(language);
        settle();
        for (const AuthScreen screen :
             {AuthScreen::SignIn, AuthScreen::SignUp, AuthScreen::Recover}) {
            SCOPED_TRACE(std::string(language) + " " + std::to_string(int(screen)));
            Auth* root = open(screen);
            QWidget* email = root->view()->findChild<QWidget*>(QStringLiteral("email"));
            ASSERT_NE(email, nullptr);
            auto* input = email->findChild<QLineEdit*>();
            ASSERT_NE(input, nullptr);
            EXPECT_EQ(input->placeholderText().toStdString(),
                      i18n::translate("signUp.emailPlaceholder"));
        }
    }
}

// An empty password input must not look filled: no placeholder of dots on any screen.
TEST_F(AuthLayoutTest, NoEmptyInputShowsDots) {
    for (const AuthScreen screen : {AuthScreen::SignIn, AuthScreen::SignUp, AuthScreen::Recover}) {
        SCOPED_TRACE(int(screen));
        Auth* root = open(screen);
        // Covers every input in the view, including those of steps that are not on display, so no
        // step has to be opened for this.
        for (QLineEdit* input : root->view()->findChildren<QLineEdit*>()) {
            // U+2022 is the bullet character; one anywhere in the placeholder is enough to fail.
            EXPECT_FALSE(input->placeholderText().contains(QChar(0x2022)))
                << input->parentWidget()->objectName().toStdString();
        }
    }
}

}  // namespace
}  // namespace vorlamen::auth
