/*
 * Records a new global shortcut in two layers: a controller that holds the state and decides what
 * each key means, and a widget that feeds it key presses and ends the recording on focus loss or
 * hiding. Starting releases the current grab, and each way out of a recording either sets a new
 * shortcut or grabs the old one again. The widget's key capture lives as long as the controller
 * records, so after each call that may end a recording the widget checks the controller and drops
 * the capture.
 */
#include "shared/shortcut/recorder.h"

#include <QString>

#include <array>
#include <utility>

#include "base/hot_key/recorder_keys.h"

namespace vorlamen::shell::shortcut {

RecorderController::~RecorderController() {
    if (recording_) {
        // Nobody is left to redraw: end quietly, but never leave the shortcut ungrabbed.
        recording_ = false;
        resume_shortcut(context_);
    }
}

void RecorderController::start_recording() {
    if (recording_) {
        return;
    }
    // While the old shortcut is grabbed, pressing it would go to the grab instead of the window,
    // and the user could not record the same combination again.
    unregister_shortcut(context_);
    status_ = SetShortcutOutcome::Saved;
    recording_ = true;
    changed();
}

void RecorderController::key_down(std::string_view name, RecorderModifiers modifiers) {
    if (!recording_) {
        return;
    }
    // On the way to ctrl-k the press of Ctrl arrives first as "control". It must not count as a
    // failed attempt, so the status stays and the host is merely told to redraw.
    if (is_recorder_modifier_name(name)) {
        changed();
        return;
    }
    const bool any_modifier =
        modifiers.control || modifiers.alt || modifiers.shift || modifiers.platform;
    // Escape with a modifier held does not cancel; it goes on to the lookup below like other keys.
    if (name == "escape" && !any_modifier) {
        cancel_recording();
        return;
    }
    auto key = recorder_key_code(name);
    if (!key) {
        status_ = SetShortcutOutcome::NotRegistered;
        changed();
        return;
    }
    KeyCombo combo{.key = std::move(*key),
                   .command = modifiers.platform,
                   .shift = modifiers.shift,
                   .option = modifiers.alt,
                   .control = modifiers.control};
    // The key is known but the combination makes no hot key. Recording stays on, so the user can
    // try another one without starting over.
    if (!hot_key_from_combo(combo)) {
        status_ = SetShortcutOutcome::NotRegistered;
        changed();
        return;
    }
    // No `resume_shortcut` is needed on this path: when the new combination is refused,
    // `set_shortcut` tries to grab the previous one again itself.
    recording_ = false;
    status_ = set_shortcut(context_, std::move(combo));
    changed();
}

void RecorderController::cancel_recording() {
    if (!recording_) {
        return;
    }
    recording_ = false;
    resume_shortcut(context_);
    changed();
}

void RecorderController::reset_shortcut() {
    if (recording_) {
        recording_ = false;
        resume_shortcut(context_);
    }
    status_ = set_shortcut(context_, default_key_combo());
    changed();
}

void RecorderController::changed() const {
    if (on_change_) {
        on_change_();
    }
}

std::string recorder_key_name(const QKeyEvent& event) {
    const int key = event.key();
    struct Named {
        int key;
        std::string_view name;
    };
    static constexpr std::array<Named, 23> named = {{
        {Qt::Key_Control, "control"},
        {Qt::Key_Alt, "alt"},
        {Qt::Key_AltGr, "alt"},
        {Qt::Key_Shift, "shift"},
        {Qt::Key_Meta, "platform"},
        {Qt::Key_Super_L, "platform"},
        {Qt::Key_Super_R, "platform"},
        {Qt::Key_Escape, "escape"},
        {Qt::Key_Return, "enter"},
        {Qt::Key_Enter, "enter"},
        {Qt::Key_Tab, "tab"},
        {Qt::Key_Backtab, "tab"},
        {Qt::Key_End, "end"},
        {Qt::Key_Home, "home"},
        {Qt::Key_Up, "up"},
        {Qt::Key_Down, "down"},
        {Qt::Key_Left, "left"},
        {Qt::Key_Right, "right"},
        {Qt::Key_Space, "space"},
        {Qt::Key_Delete, "delete"},
        {Qt::Key_PageUp, "pageup"},
        {Qt::Key_PageDown, "pagedown"},
        {Qt::Key_Backspace, "backspace"},
    }};
    for (const Named& entry : named) {
        if (entry.key == key) {
            return std::string(entry.name);
        }
    }
    if (key == Qt::Key_Insert) {
        return "insert";
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35) {
        // Qt numbers the function keys consecutively, so Key_F5 - Key_F1 + 1 = 5 gives "f5".
        return "f" + std::to_string(key - Qt::Key_F1 + 1);
    }
    // Space (0x20) is left out because the table above already names it. As an example, 0x4b is
    // "K" and becomes "k", while 0xa7 gives "§" as two UTF-8 bytes.
    if (key > 0x20 && key <= 0xff) {
        // Qt names a printable key by its Latin-1 character, letters in upper case.
        const QChar character = QChar(key).toLower();
        return QString(character).toStdString();
    }
    return {};
}

Recorder::Recorder(framework::AppContext& context, QWidget* parent)
    : QWidget(parent), context_(context), controller_(context) {
    setFocusPolicy(Qt::StrongFocus);
    controller_.set_on_change([this] { emit changed(); });
}

Recorder::~Recorder() {
    // The interceptor calls back into this widget, so it goes before the rest is torn down.
    capture_.reset();
    // The controller, going next, grabs the old shortcut again when a recording was running.
    controller_.set_on_change({});
}

void Recorder::start_recording() {
    if (recording()) {
        return;
    }
    // Holding the focus is what makes a later `focusOutEvent` arrive here and end the recording
    // when the user moves elsewhere.
    setFocus(Qt::OtherFocusReason);
    // The capture may be in place before the controller records, because `intercept` lets keys
    // pass until then.
    capture_ = context_.keys().add_key_interceptor(
        window(), [this](const QKeyEvent& event) { return intercept(event); });
    controller_.start_recording();
}

void Recorder::cancel_recording() {
    controller_.cancel_recording();
    follow_controller();
}

void Recorder::reset_shortcut() {
    controller_.reset_shortcut();
    follow_controller();
}

void Recorder::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // A menu or popup of the window takes the focus only for a while.
    if (event->reason() != Qt::PopupFocusReason) {
        // This runs on ordinary focus losses as well; without a recording the controller ignores
        // it.
        cancel_recording();
    }
}

void Recorder::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    cancel_recording();
}

bool Recorder::intercept(const QKeyEvent& event) {
    if (!recording()) {
        return false;
    }
    const Qt::KeyboardModifiers held = event.modifiers();
    controller_.key_down(recorder_key_name(event),
                         RecorderModifiers{.control = held.testFlag(Qt::ControlModifier),
                                           .alt = held.testFlag(Qt::AltModifier),
                                           .shift = held.testFlag(Qt::ShiftModifier),
                                           .platform = held.testFlag(Qt::MetaModifier)});
    follow_controller();
    // Taken while recording, so no binding of the window runs.
    return true;
}

void Recorder::follow_controller() {
    if (!recording()) {
        capture_.reset();
    }
}

}  // namespace vorlamen::shell::shortcut
