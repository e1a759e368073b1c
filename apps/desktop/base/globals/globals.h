#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string_view>

#include "framework/app_context.h"

namespace vorlamen {

// How the vault locks by itself: after `idle_timeout` without activity (none: never on idle),
// and with the computer when `lock_with_computer`.
struct LockPolicy {
    std::optional<std::chrono::nanoseconds> idle_timeout;
    bool lock_with_computer = true;

    bool operator==(const LockPolicy&) const = default;
};

// The last user activity the application saw, on the monotonic clock.
struct LastActivity {
    std::chrono::steady_clock::time_point at;
};

// Whether a copy to the clipboard is cleared again later. An absent global counts as on.
struct ClearClipboard {
    bool on = true;
};

// Whether the command window is pinned, so that quitting only hides the application. An absent
// global counts as false.
struct Pinned {
    bool on = false;
};

// The settings' `lockAfter` choices and their idle timeouts; "never" has none (not zero).
struct LockAfterTimeout {
    std::string_view lock_after;
    std::optional<std::chrono::seconds> timeout;
};

inline constexpr std::array<LockAfterTimeout, 7> lock_after_timeouts = {{
    {"oneMinute", std::chrono::seconds(60)},
    {"fiveMinutes", std::chrono::seconds(300)},
    {"tenMinutes", std::chrono::seconds(600)},
    {"thirtyMinutes", std::chrono::seconds(1800)},
    {"oneHour", std::chrono::seconds(3600)},
    {"fourHours", std::chrono::seconds(14400)},
    {"never", std::nullopt},
}};

// The policy for a `lockAfter` text of the table above; none for any other text.
[[nodiscard]] std::optional<LockPolicy> lock_policy_for(std::string_view lock_after,
                                                        bool lock_with_computer);

// The policy before the settings are read: 3600 s, locking with the computer.
[[nodiscard]] LockPolicy start_up_lock_policy();

// Each replaces its global as a whole (creating it when missing), notifies the global's
// observers and drops the previous value.
void set_lock_policy(framework::AppContext& context, LockPolicy policy);
void set_last_activity(framework::AppContext& context,
                       std::chrono::steady_clock::time_point instant);
void set_clear_clipboard(framework::AppContext& context, bool on);

// `ClearClipboard`, absent counting as on.
[[nodiscard]] bool clears_clipboard(const framework::AppGlobals& globals);
// `Pinned`, absent counting as false.
[[nodiscard]] bool is_pinned(const framework::AppGlobals& globals);

// The first globals of a run: `LastActivity` at the scheduler's now and the start-up policy.
void install_start_up_globals(framework::AppContext& context);

}  // namespace vorlamen
