#pragma once

#include <QFocusEvent>
#include <QHideEvent>
#include <QKeyEvent>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "framework/app_context.h"
#include "framework/subscription.h"
#include "shared/shortcut/shortcuts.h"

// Recording a new global shortcut from the keys the user presses. The hosts (the settings'
// shortcut row, the onboarding's shortcut step) draw it and its status with their own texts.
namespace vorlamen::shell::shortcut {

// The modifiers held with a key-down. `platform` is the Super (Windows) key.
struct RecorderModifiers {
    bool control = false;
    bool alt = false;
    bool shift = false;
    bool platform = false;
};

// The recorder's state and its answers to keys, focus and the hosts, without widgets. While it
// records, the shortcut is not grabbed, so the keys being recorded reach the window.
class RecorderController {
  public:
    explicit RecorderController(framework::AppContext& context) noexcept : context_(context) {}
    RecorderController(const RecorderController&) = delete;
    RecorderController& operator=(const RecorderController&) = delete;
    // Released while recording, it ends the recording and grabs the shortcut again.
    ~RecorderController();

    [[nodiscard]] bool recording() const noexcept { return recording_; }
    // The outcome of the last attempt; `Saved` also before any and once a recording starts.
    [[nodiscard]] SetShortcutOutcome status() const noexcept { return status_; }

    // Called after every change of `recording` or `status`, and for each key taken.
    void set_on_change(std::function<void()> on_change) { on_change_ = std::move(on_change); }

    // Not recording: ungrabs the shortcut, sets `status` to `Saved` and records.
    void start_recording();

    // One key-down while recording, by the recorder's lower-case key name ("control", "k",
    // "f5", "§") and the modifiers held. A modifier alone changes nothing; "escape" with no
    // modifier cancels; a key the table names with Ctrl, Alt or Super held ends the recording
    // and becomes the shortcut (`status` its outcome); any other key sets `NotRegistered` and
    // recording goes on. Nothing happens when not recording.
    void key_down(std::string_view name, RecorderModifiers modifiers);

    // Ends a recording, grabbing the old shortcut again; `status` keeps its value. What losing
    // the focus does, and what the hosts call when they move away.
    void cancel_recording();

    // Ends a recording, then sets the default shortcut; `status` is the outcome.
    void reset_shortcut();

  private:
    void changed() const;

    framework::AppContext& context_;
    bool recording_ = false;
    SetShortcutOutcome status_ = SetShortcutOutcome::Saved;
    std::function<void()> on_change_;
};

// The recorder's key name of a press, from `key()` and never `text()` (a control character
// under Ctrl): "control", "alt", "shift", "platform" (Meta and Super), "escape", "enter"
// (Return and the keypad's Enter), "tab" (Backtab too), "f1"…, "up" and the other named keys,
// a letter in lower case, and otherwise the Latin-1 character of `key()` as UTF-8 ("§"). Empty
// for keys without a name (dead keys, unknown keys).
[[nodiscard]] std::string recorder_key_name(const QKeyEvent& event);

// The recorder as a focusable widget. While recording it takes every key press that reaches its
// window before the key bindings (so "ctrl-w" is recorded, not run); losing the focus, being
// hidden or deleted ends the recording and grabs the old shortcut again.
class Recorder : public QWidget {
    Q_OBJECT

  public:
    explicit Recorder(framework::AppContext& context, QWidget* parent = nullptr);
    ~Recorder() override;

    [[nodiscard]] bool recording() const noexcept { return controller_.recording(); }
    [[nodiscard]] SetShortcutOutcome status() const noexcept { return controller_.status(); }

    // Takes the keyboard focus and records.
    void start_recording();
    void cancel_recording();
    void reset_shortcut();

  signals:
    // `recording` or `status` changed, or a key was taken: the host redraws.
    void changed();

  protected:
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    bool intercept(const QKeyEvent& event);
    // Drops the key capture once the controller stopped recording.
    void follow_controller();

    framework::AppContext& context_;
    RecorderController controller_;
    framework::Subscription capture_;
};

}  // namespace vorlamen::shell::shortcut
