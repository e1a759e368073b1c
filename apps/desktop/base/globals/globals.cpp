/*
 * Writes and reads the globals behind locking, the clipboard and pinning. Each setter replaces a
 * whole value, while the readers answer a default for an absent one, so they work before anything
 * was set.
 */
#include "base/globals/globals.h"

namespace vorlamen {

std::optional<LockPolicy> lock_policy_for(std::string_view lock_after, bool lock_with_computer) {
    for (const LockAfterTimeout& entry : lock_after_timeouts) {
        if (entry.lock_after == lock_after) {
            LockPolicy policy;
            // "never" has no timeout in the table, so `idle_timeout` stays empty; "oneMinute"
            // gives 60 s, converted to nanoseconds.
            if (entry.timeout) {
                policy.idle_timeout = *entry.timeout;
            }
            policy.lock_with_computer = lock_with_computer;
            return policy;
        }
    }
    // Not the same as "never": an unknown text gives no policy at all, so the caller has to choose
    // one.
    return std::nullopt;
}

LockPolicy start_up_lock_policy() {
    return {std::chrono::seconds(3600), true};
}

void set_lock_policy(framework::AppContext& context, LockPolicy policy) {
    context.globals().set(std::move(policy));
}

void set_last_activity(framework::AppContext& context,
                       std::chrono::steady_clock::time_point instant) {
    context.globals().set(LastActivity{instant});
}

void set_clear_clipboard(framework::AppContext& context, bool on) {
    context.globals().set(ClearClipboard{on});
}

bool clears_clipboard(const framework::AppGlobals& globals) {
    const auto* value = globals.find<ClearClipboard>();
    return value == nullptr || value->on;
}

bool is_pinned(const framework::AppGlobals& globals) {
    const auto* value = globals.find<Pinned>();
    return value != nullptr && value->on;
}

void install_start_up_globals(framework::AppContext& context) {
    set_last_activity(context, context.scheduler().now());
    set_lock_policy(context, start_up_lock_policy());
}

}  // namespace vorlamen
