#pragma once

#include <expected>
#include <functional>
#include <system_error>

#include "framework/channel.h"

namespace vorlamen {

// One event of the system: the session was locked, the computer suspended or the session
// disconnected.
struct SystemLockEvent {};

// The body of the "system-lock" thread: watches the system for the rest of the run and calls
// `report` once per event (from its own thread).
using SystemLockWatch = std::move_only_function<void(const std::function<void()>& report)>;

// Puts a callback that sends one `SystemLockEvent` into `sender` into the process-wide slot,
// which can be set once, and starts the detached thread "system-lock" running `watch` with a
// report that calls the callback in the slot.
//
// A second call in the same process finds the slot set: its sender is dropped at once, `watch`
// is destroyed unrun, no thread starts and the result is success. Returns the error when the
// thread cannot be created (the slot stays set); the caller logs "vorlamen: can't tell when the
// computer locks: " and its text, and runs on without the watch.
[[nodiscard]] std::expected<void, std::error_code> start_system_lock_watch(
    framework::Sender<SystemLockEvent> sender, SystemLockWatch watch);

}  // namespace vorlamen
