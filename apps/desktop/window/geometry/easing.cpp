#include "window/geometry/easing.h"

#include <algorithm>
#include <cmath>

namespace vorlamen::window {

namespace {

// One coordinate of the curve at parameter t, with control values a and b.
double bezier(double t, double a, double b) noexcept {
    const double u = 1 - t;
    return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
}

}  // namespace

double animation_progress(std::chrono::nanoseconds elapsed,
                          std::chrono::nanoseconds duration) noexcept {
    if (duration.count() <= 0) {
        return 1;
    }
    const auto ahead =
        std::chrono::duration<double>(elapsed) + std::chrono::duration<double>(animation_frame);
    return std::max(ahead / std::chrono::duration<double>(duration), 0.0);
}

double ease_out_cubic(double p) noexcept {
    const double clamped = std::isnan(p) ? 0.0 : std::clamp(p, 0.0, 1.0);
    const double rest = 1 - clamped;
    return 1 - rest * rest * rest;
}

double interpolate(double start, double target, double e) noexcept {
    return start + (target - start) * e;
}

double CubicBezier::solve(double x) const noexcept {
    const double goal = std::isnan(x) ? 0.0 : std::clamp(x, 0.0, 1.0);
    // The curve's ends are fixed; bisection would only come near them.
    if (goal <= 0) {
        return 0;
    }
    if (goal >= 1) {
        return 1;
    }
    double low = 0;
    double high = 1;
    double t = goal;
    for (int i = 0; i < max_halvings; ++i) {
        t = (low + high) / 2;
        const double at = bezier(t, x1, x2);
        if (std::abs(at - goal) < tolerance) {
            break;
        }
        if (at < goal) {
            low = t;
        } else {
            high = t;
        }
    }
    return bezier(t, y1, y2);
}

}  // namespace vorlamen::window
