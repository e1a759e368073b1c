/*
 * Holds the non-template parts of main-thread tasks: the construction checks, cancellation, and
 * the event types that wake continuations and channel readers.
 */
#include "framework/foreground_task.h"

namespace vorlamen::framework::detail {

TaskObject::TaskObject(QObject* owner) : QObject(owner) {
    check_main_thread();
    if (owner == nullptr) {
        platform::fatal("a foreground task was started", "without an owner");
    }
}

void TaskObject::cancel() noexcept {
    // A step is still on the stack, so the object stays; `run_step` sees the flag and deletes it
    // once the step returns.
    if (in_step_) {
        cancelled_ = true;
        return;
    }
    delete this;
}

}  // namespace vorlamen::framework::detail

#include "framework/future.h"

namespace vorlamen::framework::detail {

QEvent::Type task_wake_event_type() noexcept {
    // Registered once, on first use; `customEvent` compares against this number, so it must stay
    // the same for the whole run.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

}  // namespace vorlamen::framework::detail

#include "framework/channel.h"

namespace vorlamen::framework::detail {

QEvent::Type channel_wake_event_type() noexcept {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

}  // namespace vorlamen::framework::detail
