/*
 * Drives the lock screen inside a command window that runs on a fake window system. Typing and
 * Enter hand a password to an unlocker that holds the callback, and the test then calls that
 * callback with a refusal, a failure or an opened store to choose how the check ends. Animations
 * and delays move when the test advances the scheduler, so states in between can be examined.
 * Other tests open and lock the session directly and follow what the window clears, keeps or reads
 * again. view() is null while the vault is open, so the helpers built on it need a locked window.
 */
#include "locked/locked_view.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QPointer>
#include <QString>
#include <QTest>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../design/design_fixture.h"
#include "base/actions/actions.h"
#include "base/actions/bindings.h"
#include "base/globals/globals.h"
#include "base/i18n/translate.h"
#include "command/details/details_page.h"
#include "command/entries/testing/plain_entries.h"
#include "command/list/list_globals.h"
#include "command/window/command_window_view.h"
#include "design/kit/theme_set.h"
#include "design/palette.h"
#include "design/text_style.h"
#include "locked/lock_screen.h"
#include "session/session.h"
#include "tests/layout/layout_expect.h"
#include "vault/store/items.h"
#include "vault/testing/store_fixture.h"
#include "window/frameless_window.h"
#include "window/testing/fake_window_system.h"
#include "window/window_animation.h"

namespace vorlamen::locked {
namespace {

using namespace std::chrono_literals;
using Kind = PasswordState::Kind;

// Holds every unlock until the test answers it.
class HeldUnlocker final : public Unlocker {
  public:
    // Both lists grow together, so the same index in each belongs to the same attempt. A callback
    // stays in the list after it is called: a second attempt in one test is found at index 1
    // unless the list is cleared.
    void unlock_with_password(
        vault::SecretString password,
        std::move_only_function<void(PasswordUnlockResult)> deliver) override {
        passwords.emplace_back(password.view());
        pending.push_back(std::move(deliver));
    }
    // Held like the password checks, so a quick unlock that was started does not finish by itself.
    void quick_unlock(std::string,
                      std::move_only_function<void(QuickUnlockResult)> deliver) override {
        quick.push_back(std::move(deliver));
    }
    bool quick_unlock_allowed() override { return allowed; }
    void forget_unlock_key() override { ++forgotten; }

    bool allowed = false;
    int forgotten = 0;
    std::vector<std::string> passwords;
    std::vector<std::move_only_function<void(PasswordUnlockResult)>> pending;
    std::vector<std::move_only_function<void(QuickUnlockResult)>> quick;
};

// A view in place of the list whose re-read after an unlock works or not.
class ReloadingView final : public command::ChildView {
  public:
    ReloadingView(command::ChildViewKind kind, bool reloads)
        : kind_(kind), reloads_(reloads), widget_(new QWidget) {}
    // The QPointer turns null if a parent widget has already deleted the widget, and deleting null
    // does nothing, so either side may go first.
    ~ReloadingView() override { delete widget_.data(); }
    command::ChildViewKind kind() const override { return kind_; }
    QWidget* widget() override { return widget_; }
    void focus() override { widget_->setFocus(); }
    bool reload_after_unlock() override { return reloads_; }

  private:
    command::ChildViewKind kind_;
    bool reloads_;
    QPointer<QWidget> widget_;
};

class LockedViewTest : public design::testing::DesignTest {
  protected:
    // The globals and the session are in place before the window opens. Animations are off by
    // default; a test that wants them sets AnimationSetting again and calls open_window, so that
    // the new window starts with them.
    void SetUp() override {
        DesignTest::SetUp();
        context_.globals().set(window::WindowSystemChoice{windows_});
        context_.globals().set(window::AnimationSetting{[] { return false; }});
        install_start_up_globals(context_);
        install_session(context_);
        // The callback stands in for starting a recovery and just counts how often the lock screen
        // asks for one.
        port_ =
            std::make_unique<LockScreen>(context_, unlocker_, session_, [this] { ++recoveries_; });
        open_window();
    }
    // The window goes while the port it was opened with still exists. The locale outlives the
    // fixture, so it is put back to English for the next test.
    void TearDown() override {
        window_.reset();
        i18n::set_current_locale("en");
    }

    // The first reset destroys the old window before the new one is created. With the second
    // alone, open would run first and two windows would exist for a moment on the same port.
    void open_window() {
        window_.reset();
        window_.reset(command::CommandWindow::open(context_, port_.get()));
        window_->show();
    }
    // Looked up on each call because unlocking, locking and open_window replace the view; a kept
    // pointer could dangle. The result is null when no lock screen is shown.
    LockedView* view() const {
        return dynamic_cast<LockedView*>(window_->record().lock_view.get());
    }
    // Dereferences view() without a check, so it may be called on a locked window only.
    const Locked& r() const { return view()->controller().record(); }
    // Lists the visible buttons whose direct parent is the bar's button group, in child order.
    // Buttons of the help panel have another parent and stay out, even while the panel is open.
    std::vector<QString> button_ids() const {
        std::vector<QString> ids;
        for (auto* button : view()->findChildren<design::kit::Button*>()) {
            if (button->isVisibleTo(view()) &&
                button->parentWidget()->objectName() == "locked-buttons") {
                ids.push_back(button->objectName());
            }
        }
        return ids;
    }
    // Searches the whole view by object name, hidden widgets included, and returns null for an
    // unknown name.
    QAbstractButton* button(const char* id) const {
        return view()->findChild<QAbstractButton*>(QString::fromUtf8(id));
    }
    std::shared_ptr<window::testing::FakeWindowSystem> windows_ =
        std::make_shared<window::testing::FakeWindowSystem>();

    // Key presses carrying each character, as the keyboard sends them (non-ASCII included).
    void type(const QString& text) {
        // One event is sent per QChar, that is per UTF-16 unit, so a character outside the basic
        // plane would arrive as two events.
        for (const QChar ch : text) {
            QTest::sendKeyEvent(QTest::Click, view()->input(), Qt::Key_unknown, QString(ch),
                                Qt::NoModifier);
        }
    }
    void enter() { QTest::keyClick(view()->input(), Qt::Key_Return); }
    // Writes a picture only when the variable names a directory. The result of save is ignored, so
    // a failed write does not fail the test.
    void save_screenshot(const char* name) {
        const char* dir = std::getenv("VORLAMEN_SCREENSHOT_DIR");
        if (dir != nullptr) {
            window_->grab().save(QString::fromUtf8(dir) + "/" + name);
        }
    }

    // Members are destroyed from the last to the first, so the window goes before the port, and
    // the port before the session and the unlocker it was given.
    HeldUnlocker unlocker_;
    AppLockedSession session_{context_};
    std::unique_ptr<LockScreen> port_;
    std::unique_ptr<command::CommandWindowView> window_;
    vault::testing::TempDir dir_;
    int recoveries_ = 0;
};

TEST_F(LockedViewTest, TheBarWithItsTwoButtons) {
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(window::content_size(*window_), QSize(560, 72));
    EXPECT_EQ(view()->findChild<QWidget*>("locked-bar")->height(), 72);
    const QWidget* key = view()->findChild<QWidget*>("key-mark");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->size(), QSize(24, 20));
    EXPECT_EQ(key->x(), 24);
    // The order counts as well as the set: the comparison fails if the two buttons change places.
    EXPECT_EQ(button_ids(), (std::vector<QString>{"show-password", "help"}));
    EXPECT_EQ(button("help")->size(), QSize(36, 36));
    EXPECT_EQ(view()->input()->echoMode(), QLineEdit::Password);
    // This is the font for hidden text. Revealing switches to a smaller monospaced one, which the
    // test of the wrong password checks.
    EXPECT_EQ(view()->input()->font().family(), "Rubik");
    EXPECT_EQ(view()->input()->font().pixelSize(), 30);
    EXPECT_EQ(view()->placeholder()->text(), "Master password to unlock");
    EXPECT_TRUE(view()->placeholder()->isVisibleTo(view()));
    save_screenshot("i31-locked.png");
}

// The bar's layout widens the password's box only after the view is built; the input, the
// placeholder and the overlay follow it at once, before anything is typed.
TEST_F(LockedViewTest, ThePasswordsPartsSpanTheBoxOnceItIsLaidOut) {
    // Layout requests are posted events, so the box gets its final width only once the event loop
    // has run.
    QCoreApplication::processEvents();
    const QWidget* box = view()->findChild<QWidget*>("field");
    ASSERT_NE(box, nullptr);
    // Shows that the layout has really taken place; without it, the comparisons with the box's
    // width could pass on a box that was not yet widened.
    ASSERT_GT(box->width(), 300);
    const QWidget* key = view()->findChild<QWidget*>("key-mark");
    EXPECT_EQ(view()->input()->geometry(), QRect(0, 0, box->width(), 28));
    // The placeholder starts 4 px in and is 4 px narrower, so its right edge still meets the
    // box's: 4 + (width - 4) = width.
    EXPECT_EQ(view()->placeholder()->geometry(), QRect(4, 0, box->width() - 4, 28));
    // Beside the key mark, on the bar's middle line.
    const QPoint mark = key->mapTo(view(), QPoint(0, key->height() / 2));
    // 14 is half the 28 px height of the text parts, so both points lie on the vertical middle of
    // their widgets.
    const QPoint text = view()->placeholder()->mapTo(view(), QPoint(0, 14));
    EXPECT_EQ(text.y(), mark.y());
    // 16 is the gap between the key mark and the field, and 4 is the placeholder's own indent
    // inside it.
    EXPECT_EQ(text.x(), mark.x() + key->width() + 16 + 4);
}

TEST_F(LockedViewTest, WrongPasswordShowsBulletsThenTheTextWhenRevealed) {
    type(QStringLiteral("pässwörd"));
    enter();
    EXPECT_EQ(r().state.kind, Kind::Checking);
    EXPECT_EQ(r().check_generation, 1u);
    // A second Enter during the check must be refused by the state machine. The next line would
    // otherwise find two recorded passwords.
    enter();
    ASSERT_EQ(unlocker_.passwords, std::vector<std::string>{"pässwörd"});
    // Answers the check by hand; the view has to change within this call, as no time is advanced
    // before the checks below.
    unlocker_.pending.at(0)(std::unexpected(sync::AccountErrorKind::WrongPassword{}));
    EXPECT_EQ(r().state.kind, Kind::Wrong);
    EXPECT_TRUE(view()->overlay()->isVisibleTo(view()));
    // One bullet per character: the word has eight characters although its UTF-8 form has ten
    // bytes.
    EXPECT_EQ(view()->overlay()->text(), QString(8, QChar(0x2022)));
    // The input keeps the real text, selected, beneath the overlay. That is why the next typed
    // character replaces all of it.
    EXPECT_EQ(view()->input()->selectedText(), QStringLiteral("pässwörd"));
    EXPECT_EQ(view()->input_opacity(), 0.0) << "the input is invisible under the overlay";
    EXPECT_EQ(window_->focusWidget(), view()->input()) << "it keeps the focus";
    save_screenshot("i31-wrong.png");

    button("show-password")->click();
    EXPECT_EQ(view()->overlay()->text(), QStringLiteral("pässwörd"));
    EXPECT_EQ(view()->input()->font().family(), "JetBrains Mono");
    EXPECT_EQ(view()->input()->font().pixelSize(), 18);
    // The icon widget is found by its asset path, which serves as its object name.
    EXPECT_NE(view()->findChild<QWidget*>("icons/eye-off.svg"), nullptr);

    type(QStringLiteral("x"));
    EXPECT_EQ(view()->input()->text(), QStringLiteral("x")) << "the selection was replaced";
    EXPECT_EQ(r().state.kind, Kind::Typing);
    EXPECT_FALSE(view()->overlay()->isVisibleTo(view()));
    EXPECT_EQ(view()->input_opacity(), 1.0);
    // Emptying the field turns revealing off, so the next password starts hidden again.
    QTest::keyClick(view()->input(), Qt::Key_Backspace);
    EXPECT_FALSE(r().revealed) << "emptied, the input hides again";
    EXPECT_EQ(view()->input()->echoMode(), QLineEdit::Password);
}

// The refused text is selected whole, the caret at its end, and the next edit is an undo step of
// its own: undoing it brings the refused text back, selected.
TEST_F(LockedViewTest, AnEditAfterAWrongPasswordUndoesBackToTheRefusedText) {
    // Revealing comes first because QLineEdit's undo in a password echo mode just clears the line.
    // Single undo steps exist only with normal echo.
    button("show-password")->click();
    type(QStringLiteral("pässwörd"));
    enter();
    unlocker_.pending.at(0)(std::unexpected(sync::AccountErrorKind::WrongPassword{}));
    ASSERT_EQ(r().state.kind, Kind::Wrong);
    EXPECT_EQ(view()->input()->selectedText(), QStringLiteral("pässwörd"));
    EXPECT_EQ(view()->input()->selectionStart(), 0);
    // With the anchor at 0 and the caret at 8, the selection runs forward over all eight
    // characters.
    EXPECT_EQ(view()->input()->cursorPosition(), 8);

    type(QStringLiteral("x"));
    ASSERT_EQ(view()->input()->text(), QStringLiteral("x"));
    // One undo must take back the replacement alone. If it were merged with the typing before it,
    // the refused text would not come back.
    QTest::keyClick(view()->input(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(view()->input()->text(), QStringLiteral("pässwörd"));
    EXPECT_EQ(view()->input()->selectedText(), QStringLiteral("pässwörd"));
}

TEST_F(LockedViewTest, AHeldCheckDimsTheFieldOnlyAfterHalfItsTime) {
    type(QStringLiteral("secret"));
    enter();
    // 150 ms of the 300 ms is t = 0.5, the last moment at full opacity.
    scheduler_.advance(150ms);
    EXPECT_DOUBLE_EQ(view()->field_opacity(), 1.0);
    // The total is now 310 ms, past the end of the easing, so the field rests at half.
    scheduler_.advance(160ms);
    EXPECT_NEAR(view()->field_opacity(), 0.5, 1e-9);
    // The answer restores full opacity at once; the scheduler is not advanced before the check.
    unlocker_.pending.at(0)(std::unexpected(sync::AccountErrorKind::Internal{}));
    EXPECT_DOUBLE_EQ(view()->field_opacity(), 1.0);
}

TEST_F(LockedViewTest, FailureShowsItsTextInPlaceOfThePlaceholder) {
    type(QStringLiteral("secret"));
    enter();
    unlocker_.pending.at(0)(
        std::unexpected(sync::AccountErrorKind::DeviceKeys{sync::DeviceKeyError::Failed}));
    // The failed password is cleared, which is what lets the placeholder show the message in its
    // place.
    EXPECT_EQ(view()->input()->text(), QString());
    EXPECT_EQ(view()->placeholder()->text(),
              "The system keyring couldn't protect this device's keys. Try again.");
    const auto& palette = design::palette::palette(context_.globals());
    EXPECT_EQ(view()->placeholder()->palette().color(QPalette::WindowText), palette.error);
    save_screenshot("i31-failed.png");
    // Typing one character leaves the failed state, and that drops the message. Deleting it again
    // shows the usual placeholder in its usual colour.
    type(QStringLiteral("a"));
    QTest::keyClick(view()->input(), Qt::Key_Backspace);
    EXPECT_EQ(view()->placeholder()->text(), "Master password to unlock");
    EXPECT_EQ(view()->placeholder()->palette().color(QPalette::WindowText),
              design::kit::kit_color(context_.globals(), "muted.foreground"));
}

TEST_F(LockedViewTest, RightPasswordOpensTheSessionAndLeavesTheLockScreen) {
    type(QStringLiteral("secret"));
    enter();
    const auto account = vault::testing::make_account();
    // The held callback receives an opened store instead of an error, and the session takes it
    // over within the call.
    unlocker_.pending.at(0)(vault::testing::create_store(dir_ / "vault.sqlite", account));
    EXPECT_NE(context_.globals().find<Session>()->vault, nullptr);
    EXPECT_EQ(window_->record().lock_view, nullptr);
    EXPECT_EQ(window::content_size(*window_), QSize(800, 540));
    EXPECT_EQ(window_->search_field()->text(), QString());
    // A right password must leave the quick unlock key alone.
    EXPECT_EQ(unlocker_.forgotten, 0);
}

TEST_F(LockedViewTest, UnlockingReloadsTheListOnce) {
    int reloads = 0;
    // The subscription is kept in a named variable because dropping it would end the observation
    // and leave the count at 0.
    const framework::Subscription counted =
        context_.globals().observe<command::ReviewContextGlobal>(
            [&reloads](const command::ReviewContextGlobal&) { ++reloads; });
    type(QStringLiteral("secret"));
    enter();
    const auto account = vault::testing::make_account();
    vault::VaultStore store = vault::testing::create_store(dir_ / "vault.sqlite", account);
    // The item is saved before the store is moved into the answer, so the first read after the
    // unlock already has to find it.
    ASSERT_TRUE(vault::save_item(store, vault::testing::note_item("Bank")).has_value());
    unlocker_.pending.at(0)(std::move(store));
    // Exactly one: 0 would mean a stale list, and 2 would mean the unlock reads the vault twice.
    EXPECT_EQ(reloads, 1);
    const command::CommandWindow& record = window_->record();
    ASSERT_NE(record.entries, nullptr);
    ASSERT_EQ(record.entries->size(), 1u);
    EXPECT_EQ((*record.entries)[0].title, "Bank");
    EXPECT_EQ(command::window_rows(record).size(), 3u);  // the actions and the item
}

// Escape typed as a person types it, through the application's key bindings: on the lock screen
// with its help closed, and in the unlocked window with nothing searched, it hides the window.
TEST_F(LockedViewTest, TypedEscapeHidesTheWindowLockedAndWithAnEmptySearch) {
    // Without the installed bindings the key press would not be turned into the action that hides
    // the window.
    ASSERT_TRUE(context_.keymap().install(default_key_bindings()));
    view()->input()->setFocus();
    QTest::keyClick(view()->input(), Qt::Key_Escape);
    // Advancing by nothing runs the work that is already due, so a hide queued by the key press
    // takes effect before the check.
    scheduler_.advance(0ms);
    EXPECT_FALSE(window_->isVisible()) << "locked";

    window_->show();
    type(QStringLiteral("secret"));
    enter();
    unlocker_.pending.at(0)(
        vault::testing::create_store(dir_ / "vault.sqlite", vault::testing::make_account()));
    ASSERT_EQ(window_->record().lock_view, nullptr);
    window_->search_field()->setFocus();
    window_->search_field()->setText(QStringLiteral("mail"));
    QTest::keyClick(window_->search_field(), Qt::Key_Escape);
    scheduler_.advance(0ms);
    EXPECT_TRUE(window_->isVisible()) << "unlocked, something searched";
    // The test empties the field itself, so the second Escape starts from an empty search whatever
    // the first one did to the text.
    window_->search_field()->clear();
    QTest::keyClick(window_->search_field(), Qt::Key_Escape);
    scheduler_.advance(0ms);
    EXPECT_FALSE(window_->isVisible()) << "unlocked, nothing searched";
}

// A left press on the bar's free parts moves the window; the field and the buttons keep theirs.
TEST_F(LockedViewTest, TheBarMovesTheWindowOutsideTheFieldAndTheButtons) {
    QWidget* bar = view()->findChild<QWidget*>(QStringLiteral("locked-bar"));
    QWidget* group = view()->findChild<QWidget*>(QStringLiteral("locked-buttons"));
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(group, nullptr);
    QWidget* key = view()->findChild<QWidget*>(QStringLiteral("key-mark"));
    // The fake system keeps a running total of move requests for this window, so each row compares
    // the total before and after its press.
    const auto moves = [this] { return windows_->calls(window_.get()).moves; };
    struct Row {
        const char* name;
        QWidget* widget;
        QPoint at;
        Qt::MouseButton button;
        int moves;
    };
    const Row rows[] = {
        {"the bar's padding", bar, QPoint(6, 36), Qt::LeftButton, 1},
        {"the key mark", key, QPoint(10, 10), Qt::LeftButton, 1},
        {"the bar, right button", bar, QPoint(6, 36), Qt::RightButton, 0},
        {"the field", view()->input(), QPoint(20, 14), Qt::LeftButton, 0},
        {"a button", button("help"), QPoint(8, 8), Qt::LeftButton, 0},
        {"between the buttons", group, QPoint(group->width() / 2, 1), Qt::LeftButton, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const int before = moves();
        // The position is relative to the row's widget and the event goes straight to that widget,
        // so each row names the part that is pressed.
        QTest::mousePress(row.widget, row.button, {}, row.at);
        QTest::mouseRelease(row.widget, row.button, {}, row.at);
        EXPECT_EQ(moves() - before, row.moves);
    }
}

TEST_F(LockedViewTest, HelpPanelOpensClosesAndEscapeFollowsIt) {
    button("help")->click();
    EXPECT_EQ(r().help_state, HelpState::Opening);
    // While the window grows the panel stays hidden, then it fades in once the state is Open.
    EXPECT_FALSE(view()->help_panel()->isVisibleTo(view())) << "not drawn while growing";
    scheduler_.advance(180ms);
    EXPECT_EQ(r().help_state, HelpState::Open);
    EXPECT_TRUE(view()->help_panel()->isVisibleTo(view()));
    scheduler_.advance(140ms);
    EXPECT_DOUBLE_EQ(view()->help_opacity(), 1.0) << "faded in within 120 ms and a frame";
    // The width stays at 560 and the height grows from 72 to 239, which leaves 167 px for the
    // help.
    EXPECT_EQ(window::content_size(*window_), QSize(560, 239));
    EXPECT_EQ(button_ids(), (std::vector<QString>{"show-password", "help"}));
    save_screenshot("i31-help.png");

    // Dispatches the action itself from the input, so this test needs no key bindings. A true
    // result means the lock screen handled it.
    EXPECT_TRUE(context_.keys().dispatch(locked::CloseHelp{}, view()->input()));
    EXPECT_EQ(r().help_state, HelpState::Closing);
    scheduler_.advance(230ms);
    EXPECT_EQ(r().help_state, HelpState::Closed);
    EXPECT_EQ(window::content_size(*window_), QSize(560, 72));

    // The panel is opened again to reach its own buttons. Recovering just calls the callback given
    // to the LockScreen, while the other button closes the panel.
    button("help")->click();
    scheduler_.advance(180ms);
    view()->help_panel()->findChild<QAbstractButton*>("recover")->click();
    EXPECT_EQ(recoveries_, 1);
    view()->help_panel()->remembered()->click();
    EXPECT_EQ(r().help_state, HelpState::Closing);
}

TEST_F(LockedViewTest, PortugueseShowsItsOwnTexts) {
    // The window is opened again after the change, so the view is built with the new language.
    i18n::set_current_locale("pt-BR");
    open_window();
    EXPECT_EQ(view()->placeholder()->text(), QStringLiteral("Senha mestra para desbloquear"));
}

// Each state of the lock screen fits the window, the bar alone and with its help, in both
// languages.
TEST_F(LockedViewTest, EveryStateFits) {
    struct Case {
        const char* name;
        std::function<void()> apply;
    };
    // Answers the callback at index 0, which is right only because the loop clears the pending
    // list for each case.
    const auto refuse = [this](sync::AccountErrorKind error) {
        type(QStringLiteral("pässwörd"));
        enter();
        unlocker_.pending.at(0)(std::unexpected(std::move(error)));
    };
    const std::vector<Case> cases = {
        {"nothing typed", [] {}},
        {"typed", [this] { type(QStringLiteral("secret")); }},
        {"wrong password", [&] { refuse(sync::AccountErrorKind::WrongPassword{}); }},
        {"wrong password shown",
         [&] {
             // Revealing has to come before the refusal so that the overlay shows the long text
             // itself and not the bullets.
             button("show-password")->click();
             refuse(sync::AccountErrorKind::WrongPassword{});
         }},
        {"keyring failed",
         [&] { refuse(sync::AccountErrorKind::DeviceKeys{sync::DeviceKeyError::Failed}); }},
        {"help open",
         [this] {
             button("help")->click();
             // 400 ms covers both the growing of the window and the fade of the panel, so the
             // layout is checked at rest.
             scheduler_.advance(400ms);
         }},
    };
    for (const char* language : {"en", "pt-BR"}) {
        i18n::set_current_locale(language);
        for (const Case& c : cases) {
            // A new window for each case keeps text, help and reveal state from leaking into the
            // next one. Two languages and six cases make twelve layouts.
            open_window();
            // Without this, index 0 would still be a callback from an earlier window, and the
            // refusal would not reach the one on show.
            unlocker_.pending.clear();
            c.apply();
            layout_testing::expect_layout_fits(*window_, std::string(language) + ", " + c.name);
        }
    }
}

TEST_F(LockedViewTest, BalancedParagraphKeepsItsLineCount) {
    for (const char* locale : {"en", "pt-BR"}) {
        SCOPED_TRACE(locale);
        i18n::set_current_locale(locale);
        const QString text = QString::fromStdString(i18n::translate("locked.forgotDescription"));
        const int width = balanced_paragraph_width(text);
        // A fresh layout, not the function under test, counts the lines.
        auto lines_at = [&text](int w) {
            // The font has to match the one the function measures with, or the two line counts
            // would not be comparable.
            QTextLayout layout(text,
                               design::design_font({QStringLiteral("Rubik"), 14, 400, 20, {}}));
            layout.beginLayout();
            int n = 0;
            while (true) {
                QTextLine line = layout.createLine();
                if (!line.isValid()) {
                    break;
                }
                // Setting the width is what breaks the line; the next createLine continues where
                // this one ended and is invalid once the text is used up.
                line.setLineWidth(w);
                ++n;
            }
            layout.endLayout();
            return n;
        };
        // Two lines here and three at one pixel less show that this is the narrowest width with
        // the same line count, not just a narrower one.
        EXPECT_EQ(lines_at(width), 2);
        EXPECT_EQ(lines_at(width - 1), 3);
    }
    // Text that fits on one line keeps the full 430 px.
    EXPECT_EQ(balanced_paragraph_width(QStringLiteral("Short.")), 430);
}

TEST_F(LockedViewTest, OpeningOnALockedVaultWavesOnlyWithAnimationsOn) {
    // Quick unlock stays allowed for the whole test, so whether it is offered depends on how the
    // lock screen came up.
    unlocker_.allowed = true;
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "animations on" : "animations off");
        context_.globals().set(window::AnimationSetting{[on] { return on; }});
        open_window();
        // The generation counts waves, so 1 means one was started and 0 means none. The window
        // must have played the same generation.
        EXPECT_EQ(view()->wave_generation(), on ? 1U : 0U);
        EXPECT_EQ(window_->played_wave(), on ? 1U : 0U);
        EXPECT_EQ(window_->pop_effect() != nullptr, on);
        // The offer must not depend on animations: it is expected in both rounds.
        EXPECT_TRUE(r().hello_task.active()) << "the quick unlock is offered at once";
    }

    // Locked from inside the open window: no wave and no immediate offer.
    context_.globals().set(window::AnimationSetting{[] { return true; }});
    const auto account = vault::testing::make_account();
    // Opens the session directly, without the unlocker, and the window has to follow by dropping
    // its lock screen.
    open_session(context_, vault::testing::create_store(dir_ / "vault.sqlite", account));
    ASSERT_EQ(window_->record().lock_view, nullptr);
    lock_vault(context_);
    ASSERT_NE(view(), nullptr);
    // Animations are on again at this point, so the missing wave comes from locking in place and
    // not from the setting.
    EXPECT_EQ(view()->wave_generation(), 0U);
    EXPECT_EQ(window_->played_wave(), 0U);
    EXPECT_FALSE(r().hello_task.active());
}

// Painter warnings Qt writes while the test draws, kept apart from every other message.
std::vector<QString>* painter_warnings = nullptr;

// A Qt message handler is a plain function and cannot capture, so it reaches the test's list
// through the global pointer. While that pointer is null, messages are ignored.
void keep_painter_warnings(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (painter_warnings != nullptr && message.contains(QStringLiteral("Painter"))) {
        painter_warnings->push_back(message);
    }
}

TEST_F(LockedViewTest, AtRestNoOpacityEffectSitsInsideAnother) {
    // Qt cannot draw an effect inside another one: each repaint of such a pair warns.
    context_.globals().set(window::AnimationSetting{[] { return true; }});
    open_window();
    // Two seconds let the opening animations finish, so effects still present afterwards would be
    // permanent ones.
    scheduler_.advance(std::chrono::seconds(2));
    std::vector<QWidget*> with_effect;
    // The search is stricter than the test's name: no widget below the window may keep an effect,
    // which rules out a nested pair among them.
    for (QWidget* widget : window_->findChildren<QWidget*>()) {
        if (widget->graphicsEffect() != nullptr) {
            with_effect.push_back(widget);
        }
    }
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(with_effect.empty()) << with_effect.front()->objectName().toStdString();

    std::vector<QString> warnings;
    // The pointer is set before the handler is installed and cleared after the old one is back, so
    // it does not outlive the local list it points to.
    painter_warnings = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler(keep_painter_warnings);
    // Draws in two ways: the update goes through a normal repaint of the input, and the grab
    // renders the whole window.
    view()->input()->update();
    QCoreApplication::processEvents();
    (void)window_->grab();
    qInstallMessageHandler(previous);
    painter_warnings = nullptr;
    EXPECT_TRUE(warnings.empty()) << warnings.front().toStdString();
}

TEST_F(LockedViewTest, LockingClearsTheListAndARepeatedNoticeKeepsTheLockScreen) {
    const auto account = vault::testing::make_account();
    open_session(context_, vault::testing::create_store(dir_ / "vault.sqlite", account));
    command::CommandWindow& record = window_->record();
    ASSERT_EQ(record.lock_view, nullptr);
    EXPECT_EQ(window::content_size(*window_), QSize(800, 540));
    // The record is filled with an entry, a prompt, a filter, a child view and a search text, so
    // the checks after the lock show that each was really cleared.
    record.entries =
        command::testing::entry_list_of(std::vector{command::testing::plain_entry("Bank")});
    record.trash_prompt = command::TrashPrompt{{vault::ItemId{}}, QStringLiteral("Bank")};
    record.kind_filter = 1;
    (void)command::push_child_view(
        record, std::make_unique<ReloadingView>(command::ChildViewKind::Details, true));
    window_->search_field()->setText(QStringLiteral("bank"));

    lock_vault(context_);
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(record.entries, nullptr);
    EXPECT_TRUE(record.child_views.empty());
    EXPECT_FALSE(record.trash_prompt.has_value());
    EXPECT_FALSE(record.kind_filter.has_value());
    EXPECT_TRUE(window_->search_field()->text().isEmpty());
    EXPECT_EQ(window::content_size(*window_), QSize(560, 72));

    // Typed text and an opening help panel are state that a rebuilt view would lose. The checks
    // below compare them as well as the view's address.
    type(QStringLiteral("abc"));
    button("help")->click();
    const LockedView* before = view();
    port_->update_lock_screen(false);  // what a further notice of the session runs
    EXPECT_EQ(view(), before);
    EXPECT_EQ(view()->input()->text(), QStringLiteral("abc"));
    EXPECT_EQ(r().help_state, HelpState::Opening);
}

TEST_F(LockedViewTest, UnlockingDropsTheViewsOverAnItemThatCannotBeReadAgain) {
    using command::ChildViewKind;
    struct Case {
        const char* name;
        bool reloads;
        std::vector<ChildViewKind> left;
    };
    // When the details page cannot be read again, it goes together with the item history and the
    // move view. The security list under it and the generator on top stay.
    const Case cases[] = {
        {"read again",
         true,
         {ChildViewKind::SecurityList, ChildViewKind::Details, ChildViewKind::ItemHistory,
          ChildViewKind::MoveToSpace, ChildViewKind::Generator}},
        {"gone", false, {ChildViewKind::SecurityList, ChildViewKind::Generator}},
    };
    const auto account = vault::testing::make_account();
    open_session(context_, vault::testing::create_store(dir_ / "vault.sqlite", account));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        command::CommandWindow& record = window_->record();
        // Details alone gives the case's answer; the other views report success in both cases. In
        // the second case the history and the move view therefore go because of the page, not
        // because of their own answers.
        for (const auto kind :
             {ChildViewKind::SecurityList, ChildViewKind::Details, ChildViewKind::ItemHistory,
              ChildViewKind::MoveToSpace, ChildViewKind::Generator}) {
            (void)command::push_child_view(
                record,
                std::make_unique<ReloadingView>(kind, kind != ChildViewKind::Details || c.reloads));
        }
        port_->update_lock_screen(false);  // a noticed change of the open vault
        std::vector<ChildViewKind> left;
        for (const auto& child : record.child_views) {
            left.push_back(child->kind());
        }
        EXPECT_EQ(left, c.left);
        // Empties the stack, as the views left from the first case would otherwise lie under those
        // of the second.
        record.child_views.clear();
    }
}

// The real details page through a lock and an unlock: it goes with the lock, its revealed value
// with it; after the unlock a page opens again, reads its item again after each noticed change,
// and an item deleted meanwhile takes it and the views over it away.
TEST_F(LockedViewTest, TheDetailsPageThroughALockAndAnUnlock) {
    using command::ChildViewKind;
    const auto account = vault::testing::make_account();
    const std::filesystem::path path = dir_ / "vault.sqlite";
    vault::Item login = vault::testing::login_item("Bank", "correct horse battery staple 9!");
    {
        vault::VaultStore store = vault::testing::create_store(path, account);
        // The login is saved before the store moves into the session, because the page is later
        // opened by this item's id.
        ASSERT_TRUE(vault::save_item(store, login).has_value());
        open_session(context_, std::move(store));
    }
    command::CommandWindow& record = window_->record();
    // Finds the page anew on each call, since a lock destroys it. It gives null when the view on
    // show is something else, such as the history laid over the page.
    const auto page = [&record]() -> command::details::DetailsView* {
        auto* shown = dynamic_cast<command::details::DetailsPage*>(shown_child_view(record));
        return shown != nullptr ? shown->view() : nullptr;
    };
    ASSERT_TRUE(command::details::open_details_page(*window_, context_, login.id));
    ASSERT_EQ(page()->press(command::details::DetailsKey::ToggleReveal),
              command::details::KeyAnswer::Handled);
    // Makes sure a value is revealed before the lock; otherwise the test would not show that a
    // page with a revealed value goes away.
    ASSERT_FALSE(page()->controller().state().revealed.empty());

    lock_vault(context_);
    ASSERT_NE(view(), nullptr);
    EXPECT_TRUE(record.child_views.empty());

    type(QStringLiteral("secret"));
    enter();
    // Opens the same database file again, so the saved login keeps its id and the page can be
    // opened for it once more.
    unlocker_.pending.at(0)(vault::testing::open_unlocked(path, account));
    ASSERT_EQ(record.lock_view, nullptr);
    ASSERT_TRUE(command::details::open_details_page(*window_, context_, login.id));
    (void)command::push_child_view(
        record, std::make_unique<ReloadingView>(ChildViewKind::ItemHistory, true));

    // Saved elsewhere: the page shows the new title after the next notice.
    const auto with_store = [this](auto step) {
        auto guard = context_.globals().find<Session>()->vault->lock();
        ASSERT_TRUE(guard.has_value());
        step(guard->store());
    };
    login.title = vault::SecretString("Bank of Ana");
    with_store(
        [&](vault::VaultStore& store) { ASSERT_TRUE(vault::save_item(store, login).has_value()); });
    port_->update_lock_screen(false);
    ASSERT_EQ(record.child_views.size(), 2u);
    // The page is taken by index because the history view lies over it, so page() would return
    // null here.
    auto* details = dynamic_cast<command::details::DetailsPage*>(record.child_views[0].get());
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->view()->controller().state().model.title.view(), "Bank of Ana");

    with_store([&](vault::VaultStore& store) {
        ASSERT_TRUE(vault::delete_item_everywhere(store, login.id).has_value());
    });
    ::testing::internal::CaptureStderr();
    // The deletion is an expected outcome, so the views must go without a message under the
    // program's prefix on stderr.
    port_->update_lock_screen(false);
    EXPECT_EQ(::testing::internal::GetCapturedStderr().find("vorlamen:"), std::string::npos);
    // The history view reports a successful reload, yet it goes too because it lies over the page
    // whose item is gone.
    EXPECT_TRUE(record.child_views.empty());
}

TEST_F(LockedViewTest, UnlockingBringsAnInactiveWindowForward) {
    // The session is opened while the window is hidden, so becoming visible again has to come from
    // the unlock itself.
    window_->hide();
    const auto account = vault::testing::make_account();
    open_session(context_, vault::testing::create_store(dir_ / "vault.sqlite", account));
    EXPECT_EQ(window_->record().lock_view, nullptr);
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(window::content_size(*window_), QSize(800, 540));
}

}  // namespace
}  // namespace vorlamen::locked
