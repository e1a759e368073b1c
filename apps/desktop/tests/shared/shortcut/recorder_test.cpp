// The recorder offscreen, in a window with the application's key bindings, over `FakeHotKeys`.

#include "shared/shortcut/recorder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <string>
#include <vector>

#include "base/actions/actions.h"
#include "base/actions/bindings.h"
#include "framework/key_context.h"
#include "shortcut_fixture.h"

namespace vorlamen::shell::shortcut {
namespace {

using platform::HotKeyGrab;

// Drives a `Recorder` widget with synthetic key events and checks where a recording shows: in the
// recorder's state and status, in the `Shortcuts` global and its file, and in the grabs the fake
// service holds. The widget tests begin with `start_recording`, which sets the shortcut up,
// activates the host window and leaves no grab in place; `press` then sends keys to whatever has
// the focus. Counters on the host's two actions tell whether a key stayed with the recorder or
// reached the window's bindings. The key name test needs no window and passes events straight to
// `recorder_key_name`.
struct Press {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

class RecorderTest : public testing::ShortcutTest {
  protected:
    // The bindings and the host's key context together let Ctrl+W and Escape reach the two
    // counting handlers. Without them a test could not tell a key the recorder took from one that
    // is bound to nothing.
    RecorderTest() {
        EXPECT_TRUE(context_.keymap().install(default_key_bindings()));
        framework::set_key_context(host_.get(), "SettingsWindow");
        auto* layout = new QVBoxLayout(host_.get());
        // Made without a parent: `addWidget` hands both widgets to `host_`, which deletes them
        // with itself.
        recorder_ = new Recorder(context_);
        // A second widget that accepts the focus, so that the recorder can lose it inside the same
        // window.
        elsewhere_ = new QLineEdit;
        layout->addWidget(recorder_);
        layout->addWidget(elsewhere_);
        host_->resize(300, 200);
        context_.keys().on_action<settings_window::Dismiss>(host_.get(), [this](const auto&) {
            dismissed_ += 1;
            return framework::Handling::Handled;
        });
        context_.keys().on_action<settings_window::CloseWindow>(host_.get(), [this](const auto&) {
            closed_ += 1;
            return framework::Handling::Handled;
        });
        QObject::connect(recorder_, &Recorder::changed, [this] { changes_ += 1; });
    }

    // Starts the shortcut from `file` (none: the default), shows the window and records.
    void start_recording(std::optional<std::string_view> file = std::nullopt) {
        // Has to come before the recording: it creates the fake service and grabs the current
        // shortcut, the grab that recording then gives up.
        start(file);
        host_->show();
        host_->activateWindow();
        // Keys go to the focus widget, and a widget gets the focus only in an active window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(host_.get()));
        recorder_->start_recording();
        ASSERT_EQ(QApplication::focusWidget(), recorder_);
        ASSERT_TRUE(recorder_->recording());
        // While recording nothing is grabbed, so pressing the current shortcut can be recorded
        // too.
        EXPECT_TRUE(hot_keys_->grabs().empty());
    }

    // Presses and releases each key as the platform delivers it, to the focus window; by key
    // alone, as the recorder reads it (QTest has no text for every key).
    void press(const std::vector<Press>& presses) {
        for (const Press& p : presses) {
            // With a null widget QTest looks the receiver up again for each event, so a change of
            // focus between two keys is followed.
            QTest::sendKeyEvent(QTest::Press, static_cast<QWidget*>(nullptr), p.key, QString(),
                                p.modifiers);
        }
        // Released in reverse, as fingers leave a chord: Ctrl, Shift, K down gives K, Shift, Ctrl
        // up. A release carries the modifiers of its own press.
        for (auto it = presses.rbegin(); it != presses.rend(); ++it) {
            QTest::sendKeyEvent(QTest::Release, static_cast<QWidget*>(nullptr), it->key, QString(),
                                it->modifiers);
        }
    }

    // Members of this class are destroyed before those of the base, so the recorder goes while
    // `context_` and the service behind it still exist.
    std::unique_ptr<QWidget> host_ = std::make_unique<QWidget>();
    // Owned by `host_`. A test may delete it early, as a deleted child removes itself from its
    // parent.
    Recorder* recorder_ = nullptr;
    QLineEdit* elsewhere_ = nullptr;
    int dismissed_ = 0;
    int closed_ = 0;
    // Counts `changed` signals. Tests compare it only for growth, so the number of signals per
    // step is left open.
    int changes_ = 0;
};

// These are Qt's modifiers, for key events. The fixture's `ctrl` and `ctrl_shift` are hot key
// masks, for grabs.
const Qt::KeyboardModifiers no_mods = Qt::NoModifier;
const Qt::KeyboardModifiers qt_ctrl = Qt::ControlModifier;
const Qt::KeyboardModifiers qt_ctrl_shift = Qt::ControlModifier | Qt::ShiftModifier;
const Qt::KeyboardModifiers qt_ctrl_alt = Qt::ControlModifier | Qt::AltModifier;

// The rows share one window and recorder, but each sets the shortcut up again without a file, so
// each starts from the default.
TEST_F(RecorderTest, KeystrokesBecomeTheShortcutOrAreRefused) {
    struct Row {
        const char* name;
        std::vector<Press> presses;
        // None: refused, still recording with `NotRegistered`.
        std::optional<KeyCombo> recorded;
        // The XKB name of the key that must be grabbed. It is read only when `recorded` is set, so
        // the two are given or left out together.
        std::optional<std::string_view> grabbed_key;
    };
    // The rows mark the limits of what is accepted: F20 records but F21 does not, and K records
    // with Ctrl+Shift but not with Shift alone. Shifted symbols lead back to their key, so
    // Ctrl+Shift+Bar is stored as `Backslash` with shift, and Backtab as `Tab`.
    const Row rows[] = {
        {"ctrl, then shift, then k",
         {{Qt::Key_Control, qt_ctrl}, {Qt::Key_Shift, qt_ctrl_shift}, {Qt::Key_K, qt_ctrl_shift}},
         combo("KeyK", false, true, false, true),
         "AC08"},
        {"shift k",
         {{Qt::Key_Shift, Qt::ShiftModifier}, {Qt::Key_K, Qt::ShiftModifier}},
         std::nullopt,
         std::nullopt},
        {"ctrl alt insert", {{Qt::Key_Insert, qt_ctrl_alt}}, std::nullopt, std::nullopt},
        {"ctrl escape", {{Qt::Key_Escape, qt_ctrl}}, std::nullopt, std::nullopt},
        {"ctrl f21", {{Qt::Key_F21, qt_ctrl}}, std::nullopt, std::nullopt},
        {"ctrl f20", {{Qt::Key_F20, qt_ctrl}}, combo("F20", false, false, false, true), "FK20"},
        {"ctrl section",
         {{Qt::Key_section, qt_ctrl}},
         combo("IntlBackslash", false, false, false, true),
         "LSGT"},
        {"ctrl w records instead of closing",
         {{Qt::Key_W, qt_ctrl}},
         combo("KeyW", false, false, false, true),
         "AD02"},
        {"ctrl shift bar",
         {{Qt::Key_Bar, qt_ctrl_shift}},
         combo("Backslash", false, true, false, true),
         "BKSL"},
        {"alt meta backtab",
         {{Qt::Key_Backtab, Qt::AltModifier | Qt::MetaModifier}},
         combo("Tab", true, false, true, false),
         "TAB"},
        {"a dead key", {{Qt::Key_Dead_Acute, qt_ctrl}}, std::nullopt, std::nullopt},
        {"ctrl alone", {{Qt::Key_Control, qt_ctrl}}, std::nullopt, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // `start` without contents leaves an existing file alone, so the shortcut saved by an
        // earlier row would be loaded in place of the default.
        std::filesystem::remove(file_);
        start_recording();
        press(row.presses);
        // Ctrl+W is bound in this window, yet neither action may run while the recorder takes the
        // keys.
        EXPECT_EQ(dismissed_ + closed_, 0);
        const bool modifier_alone =
            row.presses.size() == 1 && row.presses.front().key == Qt::Key_Control;
        if (row.recorded) {
            EXPECT_FALSE(recorder_->recording());
            EXPECT_EQ(recorder_->status(), SetShortcutOutcome::Saved);
            EXPECT_EQ(shortcuts().combination, row.recorded);
            EXPECT_EQ(load_preferences(file_).shortcut, row.recorded);
            // Comparing the whole list also shows that the default's grab was not taken again
            // beside the new one.
            EXPECT_EQ(hot_keys_->grabs(),
                      std::vector<HotKeyGrab>{
                          grab(*row.grabbed_key, hot_key_from_combo(*row.recorded)->modifiers)});
        } else {
            EXPECT_TRUE(recorder_->recording());
            // A modifier by itself may be the beginning of a combination, so it does not count as
            // refused and the status is not `NotRegistered`.
            EXPECT_EQ(recorder_->status(), modifier_alone ? SetShortcutOutcome::Saved
                                                          : SetShortcutOutcome::NotRegistered);
            EXPECT_TRUE(hot_keys_->grabs().empty());
            EXPECT_FALSE(std::filesystem::exists(file_));
            // A refusal leaves the recording running, so it is ended here; otherwise the Ctrl+W
            // below would be recorded instead of closing the window.
            recorder_->cancel_recording();
            EXPECT_EQ(hot_keys_->grabs(), std::vector<HotKeyGrab>{grab("BKSL", ctrl_shift)});
        }
        // The press that ended the recording was the last it took: the next ones are the
        // window's again.
        press({{Qt::Key_W, qt_ctrl}});
        EXPECT_EQ(closed_, 1);
        // Back to zero, because the next row checks that the sum of both counters is zero after
        // its own presses.
        closed_ = 0;
    }
}

TEST_F(RecorderTest, EscapeCancelsKeepingTheStatusAndNeverDismisses) {
    start_recording();
    // A refused combination comes first, so that escape has a status other than `Saved` to keep.
    press({{Qt::Key_K, Qt::ShiftModifier}});
    EXPECT_EQ(recorder_->status(), SetShortcutOutcome::NotRegistered);
    const int changes = changes_;
    press({{Qt::Key_Escape, no_mods}});
    EXPECT_FALSE(recorder_->recording());
    EXPECT_EQ(recorder_->status(), SetShortcutOutcome::NotRegistered);
    EXPECT_EQ(dismissed_, 0);
    // Cancelling must signal a change even though the status stays the same, since the recording
    // state did change.
    EXPECT_GT(changes_, changes);
    EXPECT_EQ(hot_keys_->grabs(), std::vector<HotKeyGrab>{grab("BKSL", ctrl_shift)});
    EXPECT_FALSE(std::filesystem::exists(file_));

    // Not recording, escape is the window's.
    press({{Qt::Key_Escape, no_mods}});
    EXPECT_EQ(dismissed_, 1);
}

TEST_F(RecorderTest, AGrabRefusedWhileRecordingKeepsTheOldShortcut) {
    // The array holds key, command, shift, option and control in that order, so this is Ctrl+J.
    start_recording(R"({"shortcut":["KeyJ",false,false,false,true]})");
    // Only the new combination is refused, so the grab of Ctrl+J can still be taken again.
    hot_keys_->refuse(grab("AC08", ctrl_shift));
    ::testing::internal::CaptureStderr();
    press({{Qt::Key_K, qt_ctrl_shift}});
    (void)::testing::internal::GetCapturedStderr();
    // A failed grab ends the recording, unlike a combination the recorder itself refuses, which
    // leaves it running.
    EXPECT_FALSE(recorder_->recording());
    EXPECT_EQ(recorder_->status(), SetShortcutOutcome::NotRegistered);
    EXPECT_EQ(hot_keys_->grabs(), std::vector<HotKeyGrab>{grab("AC07", ctrl)});
    EXPECT_EQ(shortcuts().combination, combo("KeyJ", false, false, false, true));
}

TEST_F(RecorderTest, LosingTheRecorderGrabsTheOldShortcutAgain) {
    // `grab` cannot be called yet, because it asks the fake that `start_recording` creates. 51 is
    // the code of `BKSL`, the default's key, in the `us` map.
    const std::vector<HotKeyGrab> old{{.key_code = 51, .modifiers = ctrl_shift}};
    // Clicking elsewhere.
    start_recording();
    elsewhere_->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(recorder_->recording());
    EXPECT_EQ(hot_keys_->grabs(), old);

    // Hiding the window.
    recorder_->start_recording();
    // Started on the recorder directly, not through the helper, so the same service and its grabs
    // carry on.
    ASSERT_TRUE(recorder_->recording());
    host_->hide();
    EXPECT_FALSE(recorder_->recording());
    EXPECT_EQ(hot_keys_->grabs(), old);

    // Deleting the recorder while its window stays: nothing but its own release can tell.
    host_->show();
    host_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host_.get()));
    recorder_->start_recording();
    // Empty before the deletion, so the grab found afterwards can only come from the recorder's
    // destruction.
    ASSERT_TRUE(hot_keys_->grabs().empty());
    delete recorder_;
    EXPECT_EQ(hot_keys_->grabs(), old);
    EXPECT_TRUE(shortcuts().registered);
    // Its key capture went with it.
    press({{Qt::Key_W, qt_ctrl}});
    EXPECT_EQ(closed_, 1);
}

TEST_F(RecorderTest, ResetGivesTheDefaultAndItsOutcome) {
    start_recording(R"({"shortcut":["KeyJ",false,false,false,true]})");
    // Called in the middle of a recording, it has to end that as well as replace Ctrl+J.
    recorder_->reset_shortcut();
    EXPECT_FALSE(recorder_->recording());
    EXPECT_EQ(recorder_->status(), SetShortcutOutcome::Saved);
    // The file began in the array form; saving writes the object form with named fields.
    EXPECT_EQ(file_text(),
              R"({"shortcut":{"key":"Backslash","command":false,"shift":true,"option":false,)"
              R"("control":true}})");
    EXPECT_EQ(hot_keys_->grabs(), std::vector<HotKeyGrab>{grab("BKSL", ctrl_shift)});
    press({{Qt::Key_W, qt_ctrl}});
    EXPECT_EQ(closed_, 1);

    // The shortcut is already the default here, yet a second reset must still report that its grab
    // failed.
    hot_keys_->fail_every_grab(platform::HotKeyError::ConnectionLost);
    ::testing::internal::CaptureStderr();
    recorder_->reset_shortcut();
    (void)::testing::internal::GetCapturedStderr();
    EXPECT_EQ(recorder_->status(), SetShortcutOutcome::NotRegistered);
}

TEST(RecorderKeyName, NamesKeysByKeyNeverByText) {
    struct Row {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // The text a keyboard would send along. It is filled in to show that the name does not
        // depend on it.
        QString text;
        std::string name;
    };
    // An empty name means the key has none. Text is no fallback: `Key_unknown` with the text "x"
    // still gives an empty name. Shift does not change a letter's name, so K with the text "K"
    // gives "k", and Meta and both Super keys share the name "platform".
    const Row rows[] = {
        {Qt::Key_Control, qt_ctrl, "", "control"},
        {Qt::Key_Alt, Qt::AltModifier, "", "alt"},
        {Qt::Key_Shift, Qt::ShiftModifier, "", "shift"},
        {Qt::Key_Meta, Qt::MetaModifier, "", "platform"},
        {Qt::Key_Super_L, Qt::MetaModifier, "", "platform"},
        {Qt::Key_Super_R, Qt::MetaModifier, "", "platform"},
        {Qt::Key_F1, no_mods, "", "f1"},
        {Qt::Key_F13, no_mods, "", "f13"},
        {Qt::Key_F35, no_mods, "", "f35"},
        {Qt::Key_Return, no_mods, "\r", "enter"},
        {Qt::Key_Enter, Qt::KeypadModifier, "\r", "enter"},
        {Qt::Key_Backtab, Qt::ShiftModifier, "", "tab"},
        {Qt::Key_Escape, no_mods, "\x1b", "escape"},
        {Qt::Key_Insert, no_mods, "", "insert"},
        {Qt::Key_PageDown, no_mods, "", "pagedown"},
        {Qt::Key_Space, no_mods, " ", "space"},
        // Under Ctrl the text is a control character; the key names the letter.
        {Qt::Key_W, qt_ctrl, "\x17", "w"},
        {Qt::Key_K, Qt::ShiftModifier, "K", "k"},
        {Qt::Key_Exclam, Qt::ShiftModifier, "!", "!"},
        {Qt::Key_section, no_mods, "\u00a7", "\u00a7"},
        {Qt::Key_Dead_Acute, no_mods, "", ""},
        {Qt::Key_unknown, no_mods, "x", ""},
        {Qt::Key_CapsLock, no_mods, "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QKeyEvent event(QEvent::KeyPress, row.key, row.modifiers, row.text);
        EXPECT_EQ(recorder_key_name(event), row.name);
    }
}

}  // namespace
}  // namespace vorlamen::shell::shortcut
