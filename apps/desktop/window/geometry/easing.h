#pragma once

#include <chrono>

namespace vorlamen::window {

// The timing curves of the window animations.

// The frame an animation step shows is this far ahead of the clock.
inline constexpr std::chrono::milliseconds animation_frame{16};

// Progress of the frame about to be shown: (elapsed + 16 ms) / duration; a duration of 0 or
// less gives 1 (done at the first frame), and the result is never below 0.
[[nodiscard]] double animation_progress(std::chrono::nanoseconds elapsed,
                                        std::chrono::nanoseconds duration) noexcept;

// 1 − (1 − p)³ for p in [0, 1] (clamped; NaN gives 0): fast at first, slow at the end.
[[nodiscard]] double ease_out_cubic(double p) noexcept;

// start + (target − start) × e.
[[nodiscard]] double interpolate(double start, double target, double e) noexcept;

// A CSS cubic-bezier timing curve through (0,0), (x1,y1), (x2,y2), (1,1).
struct CubicBezier {
    double x1 = 0;
    double y1 = 0;
    double x2 = 1;
    double y2 = 1;

    // Halvings of the bisection over the curve parameter, and the x error it stops at.
    static constexpr int max_halvings = 24;
    static constexpr double tolerance = 0.00001;

    // The curve's y where its x equals `x` (clamped to [0, 1]; NaN counts as 0): the parameter
    // is found by bisection, at most `max_halvings` times, until x is within `tolerance`.
    [[nodiscard]] double solve(double x) const noexcept;
};

}  // namespace vorlamen::window
