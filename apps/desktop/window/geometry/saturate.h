#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace vorlamen::window {

// The largest width or height Qt accepts for a window, in pixels.
inline constexpr std::int32_t max_window_extent = 16'777'215;

// `value` as a 32-bit integer, clamped to the type's range; NaN gives 0. A plain cast of an
// out-of-range double is undefined behaviour, so every double-to-int step of the window code
// goes through here.
[[nodiscard]] constexpr std::int32_t saturate_to_int32(double value) noexcept {
    if (std::isnan(value)) {
        return 0;
    }
    if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
        return std::numeric_limits<std::int32_t>::min();
    }
    if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(value);
}

// `value` as a 64-bit position clamped to the 32-bit range.
[[nodiscard]] constexpr std::int32_t clamp_to_int32(std::int64_t value) noexcept {
    if (value < std::numeric_limits<std::int32_t>::min()) {
        return std::numeric_limits<std::int32_t>::min();
    }
    if (value > std::numeric_limits<std::int32_t>::max()) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(value);
}

// Rounded to the nearest integer, halves away from zero, saturating.
[[nodiscard]] inline std::int32_t saturating_round(double value) noexcept {
    return saturate_to_int32(std::round(value));
}

// Rounded up, saturating.
[[nodiscard]] inline std::int32_t saturating_ceil(double value) noexcept {
    return saturate_to_int32(std::ceil(value));
}

}  // namespace vorlamen::window
