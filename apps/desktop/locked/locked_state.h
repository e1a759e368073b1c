#pragma once

// The lock screen's small state machines and the pure arithmetic of what it draws.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace vorlamen::locked {

// Where the password check stands. Failed carries the message shown in place of the
// placeholder; none until the caller stores one.
struct PasswordState {
    enum class Kind : std::uint8_t { Typing, Checking, Wrong, Failed };
    Kind kind = Kind::Typing;
    std::optional<std::string> message;  // only in Failed

    [[nodiscard]] bool is(Kind k) const noexcept { return kind == k; }
    friend bool operator==(const PasswordState&, const PasswordState&) = default;
};

enum class PasswordEvent : std::uint8_t { Submit, Accept, Refuse, Fail, Edit, ForgetFailure };

// "Typing", "Checking", "Wrong", "Failed".
[[nodiscard]] std::string_view password_state_name(PasswordState::Kind kind) noexcept;
// "submit", "accept", "refuse", "fail", "edit", "forget_failure".
[[nodiscard]] std::string_view password_event_name(PasswordEvent event) noexcept;

// A pair the machine has no transition for; the state is left as it was.
struct TransitionRefused {
    std::string_view state;
    std::string_view event;
    // "<state> does not take <event>".
    [[nodiscard]] std::string text() const;
};

// Applies `event`: Typing, Wrong and Failed take submit (to Checking); Checking takes accept (to
// Typing), refuse (to Wrong) and fail (to Failed with no message yet); Wrong and Failed take edit,
// and Failed takes forget_failure (to Typing). Leaving Failed drops its message.
[[nodiscard]] std::expected<void, TransitionRefused> apply(PasswordState& state,
                                                           PasswordEvent event);

// The quick-unlock request. Stored as one byte; never renumber.
enum class HelloState : std::uint8_t { NotAsked = 0, Asking = 1, Asked = 2 };

// The help panel under the bar. Stored as one byte; never renumber.
enum class HelpState : std::uint8_t { Closed = 0, Opening = 1, Open = 2, Closing = 3 };

// The password field's opacity at progress `t` (0 to 1) of its 300 ms dimming: full through the
// first half, then easing out to 0.5.
[[nodiscard]] double checking_opacity(double t) noexcept;

// The number of Unicode scalar values in `text`, a lone surrogate counting as one.
[[nodiscard]] std::size_t scalar_count(std::u16string_view text) noexcept;

// One "•" per scalar value of `text`, in UTF-8.
[[nodiscard]] std::string bullets_for(std::u16string_view text);

// The narrowest whole-pixel width at which a paragraph needs no more lines than at `max_width`:
// `measure(width)` gives the line count at that width, or nothing when shaping failed. A failed
// first measurement or a single line gives `max_width`. The search halves whole pixels, so it
// measures at most 1 + ceil(log2(max_width)) times.
template <class Measure>
[[nodiscard]] int balanced_width(int max_width, Measure&& measure) {
    const std::optional<int> lines = measure(max_width);
    if (!lines || *lines < 2) {
        return max_width;
    }
    int lo = 0;          // too narrow (or unmeasured)
    int hi = max_width;  // known to need `lines` lines
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        const std::optional<int> at_mid = measure(mid);
        if (at_mid && *at_mid == *lines) {
            hi = mid;
        } else {
            lo = mid;
        }
    }
    return hi;
}

}  // namespace vorlamen::locked
