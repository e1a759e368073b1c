/*
 * Locks the vault without the user asking, from two sources: a periodic idle check and a channel
 * of system-lock events. Both read `LockPolicy` afresh each time, so a changed setting counts from
 * the next check or event, and both go through `lock_vault`. Keystrokes feed `LastActivity`, which
 * the idle check falls back on when the desktop gives no idle time.
 */
#include "session/locking.h"

#include "base/globals/globals.h"
#include "platform/system_lock.h"
#include "session/session.h"

namespace vorlamen {
namespace {

bool vault_open(const framework::AppGlobals& globals) {
    const Session* session = globals.find<Session>();
    return session != nullptr && session->vault != nullptr;
}

// Without the desktop's answer: the time since the last activity this application saw.
std::chrono::nanoseconds idle_since_last_activity(framework::AppContext& context) {
    const LastActivity* last = context.globals().find<LastActivity>();
    const auto now = context.scheduler().now();
    // With no activity recorded, or one ahead of the clock, the answer is zero, which reads as
    // active and can't reach a positive timeout.
    if (last == nullptr || last->at > now) {
        return std::chrono::nanoseconds(0);
    }
    return now - last->at;
}

}  // namespace

framework::ForegroundTask watch_idle(framework::AppContext& context, platform::IdleSource& idle) {
    return context.scheduler().every(idle_check_period, context.root(), [&context, &idle] {
        const LockPolicy* policy = context.globals().find<LockPolicy>();
        if (policy == nullptr || !policy->idle_timeout) {
            return;
        }
        std::chrono::nanoseconds idle_time;
        if (auto desktop = idle.idle_time()) {
            idle_time = *desktop;
        } else {
            idle_time = idle_since_last_activity(context);
        }
        // With a timeout of 300 s the first check that sees 300 s or more locks, so up to about 15
        // s late. The open test keeps later checks from locking again.
        if (vault_open(context.globals()) && idle_time >= *policy->idle_timeout) {
            lock_vault(context);
        }
    });
}

framework::ForegroundTask watch_computer_lock(framework::AppContext& context,
                                              framework::Receiver<SystemLockEvent> events) {
    return framework::receive(std::move(events), context.root(), [&context](SystemLockEvent) {
        const LockPolicy* policy = context.globals().find<LockPolicy>();
        if (policy != nullptr && policy->lock_with_computer && vault_open(context.globals())) {
            lock_vault(context);
        }
        // Set after the locking, so that observers find the vault already closed when the policy
        // asked for that.
        context.globals().set(ComputerLocked{});
    });
}

void system_lock_thread(const std::function<void()>& report) {
    platform::run_system_lock_watch(report);
}

framework::Subscription record_keystroke_activity(framework::AppContext& context) {
    return context.keys().add_keystroke_observer(
        [&context](const QKeyEvent&) { set_last_activity(context, context.scheduler().now()); });
}

}  // namespace vorlamen
