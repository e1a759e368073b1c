#include "window/geometry/outline.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vorlamen::window {

double window_scale(double device_pixel_ratio) noexcept {
    if (!std::isfinite(device_pixel_ratio) || device_pixel_ratio < 1) {
        return 1;
    }
    return device_pixel_ratio;
}

double dpi_scale(double dpi) noexcept {
    if (!std::isfinite(dpi)) {
        return 1;
    }
    return std::max(dpi, 96.0) / 96.0;
}

CornerShape corner_shape(double width_dips, double height_dips) noexcept {
    const double smaller = std::min(width_dips, height_dips);
    // The comparison is false for NaN, which so takes the small corners.
    if (smaller >= large_corner_min_side) {
        return {large_corner_radius, true};
    }
    return {small_corner_radius, false};
}

std::vector<OutlinePoint> window_outline(float radius, bool superellipse, float width,
                                         float height) {
    const float w = std::isfinite(width) && width > 0 ? width : 0.0F;
    const float h = std::isfinite(height) && height > 0 ? height : 0.0F;
    const float r_float = std::isnan(radius) ? 0.0F : std::min({radius, w / 2, h / 2});
    if (!(r_float > 0) || !std::isfinite(r_float)) {
        return {{0, 0}, {w, 0}, {w, h}, {0, h}};
    }
    constexpr int last = outline_points_per_corner - 1;
    // Offsets from a corner's centre for step k: (c, n) on the unit circle or superellipse.
    const auto step = [superellipse](int k) {
        const double theta = static_cast<double>(k) / last * (std::numbers::pi / 2);
        double c = std::clamp(std::cos(theta), 0.0, 1.0);
        double n = std::clamp(std::sin(theta), 0.0, 1.0);
        if (superellipse) {
            c = std::sqrt(c);
            n = std::sqrt(n);
        }
        return std::pair{c, n};
    };
    // Computed in double and rounded once; the clamp keeps rounding from pushing a point a hair
    // outside the box.
    const auto point = [w, h](double x, double y) {
        return OutlinePoint{std::clamp(static_cast<float>(x), 0.0F, w),
                            std::clamp(static_cast<float>(y), 0.0F, h)};
    };
    const double r = r_float;
    const double wd = w;
    const double hd = h;
    std::vector<OutlinePoint> points;
    points.reserve(4 * outline_points_per_corner);
    for (int k = 0; k <= last; ++k) {
        const auto [c, n] = step(k);
        points.push_back(point(r - r * c, r - r * n));
    }
    for (int k = last; k >= 0; --k) {
        const auto [c, n] = step(k);
        points.push_back(point(wd - r + r * c, r - r * n));
    }
    for (int k = 0; k <= last; ++k) {
        const auto [c, n] = step(k);
        points.push_back(point(wd - r + r * c, hd - r + r * n));
    }
    for (int k = last; k >= 0; --k) {
        const auto [c, n] = step(k);
        points.push_back(point(r - r * c, hd - r + r * n));
    }
    return points;
}

std::vector<OutlinePoint> window_outline_for(int width, int height, double scale) {
    const double s = window_scale(scale);
    const CornerShape shape = corner_shape(width / s, height / s);
    return window_outline(static_cast<float>(shape.radius * s), shape.superellipse,
                          static_cast<float>(width), static_cast<float>(height));
}

}  // namespace vorlamen::window
