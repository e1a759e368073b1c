#pragma once

// Locking by itself: on idle, after the chosen time without input anywhere on the desktop, and
// with the computer (session locked, screen saver on, suspend), as the `LockPolicy` global says.

#include <chrono>

#include "base/globals/system_lock.h"
#include "framework/app_context.h"
#include "framework/channel.h"
#include "framework/foreground_task.h"
#include "framework/subscription.h"
#include "platform/idle_time.h"

namespace vorlamen {

// Set after every system-lock event, whether or not it locked the vault, so that its observers
// run. Carries nothing.
struct ComputerLocked {};

// How often the idle time is checked.
inline constexpr std::chrono::seconds idle_check_period{15};

// Every 15 s: when `LockPolicy` has an idle timeout, the vault is open and the desktop has been
// idle at least that long, locks the vault. Idle time comes from `idle` when it answers, else it
// is the time since `LastActivity` (0 when that lies ahead). `idle` must outlive the task.
[[nodiscard]] framework::ForegroundTask watch_idle(framework::AppContext& context,
                                                   platform::IdleSource& idle);

// For each event: locks an open vault when `lock_with_computer` is on, then sets
// `ComputerLocked`. Ends when the channel closes.
[[nodiscard]] framework::ForegroundTask watch_computer_lock(
    framework::AppContext& context, framework::Receiver<SystemLockEvent> events);

// The body of the "system-lock" thread (for `start_system_lock_watch`): watches logind and the
// screen savers over D-Bus until neither bus can be reached.
void system_lock_thread(const std::function<void()>& report);

// A keystroke observer: every key press in any of the application's windows sets `LastActivity`
// to now. Stays registered while the subscription lives.
[[nodiscard]] framework::Subscription record_keystroke_activity(framework::AppContext& context);

}  // namespace vorlamen
