#include "window/geometry/shadow.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "window/geometry/outline.h"
#include "window/geometry/saturate.h"

namespace vorlamen::window {

namespace {

// Abramowitz and Stegun, Handbook of Mathematical Functions, formula 7.1.26, with the
// coefficients at their published nine digits: shortened to seven, the error of a table entry
// stored as a float grows past the formula's 1.5e-7.
double erfc_approx(double z) noexcept {
    const double a = std::abs(z);
    const double t = 1.0 / (1.0 + 0.3275911 * a);
    const double poly =
        t * (0.254829592 +
             t * (-0.284496736 + t * (1.421413741 + t * (-1.453152027 + t * 1.061405429))));
    const double positive = poly * std::exp(-a * a);
    return z < 0 ? 2.0 - positive : positive;
}

std::array<float, shadow_profile_entries> build_profile() noexcept {
    std::array<float, shadow_profile_entries> table{};
    for (std::size_t i = 0; i + 1 < shadow_profile_entries; ++i) {
        const double z = (8.0 * static_cast<double>(i) / 1024.0 - 4.0) / std::numbers::sqrt2;
        table[i] = static_cast<float>(0.5 * erfc_approx(z));
    }
    table[shadow_profile_entries - 1] = 3.1686053e-5F;
    return table;
}

// The positive-part corner norm: circular or exponent 4.
double corner_norm(double a, double b, bool superellipse) noexcept {
    const double ap = std::max(a, 0.0);
    const double bp = std::max(b, 0.0);
    if (superellipse) {
        const double a2 = ap * ap;
        const double b2 = bp * bp;
        return std::sqrt(std::sqrt(a2 * a2 + b2 * b2));
    }
    return std::hypot(ap, bp);
}

}  // namespace

std::int32_t shadow_margin(double scale) noexcept {
    return std::max(saturating_ceil(shadow_margin_dips * window_scale(scale)), 0);
}

ShadowGeometry shadow_geometry(std::int32_t width, std::int32_t height, double scale) noexcept {
    const double s = window_scale(scale);
    const CornerShape shape = corner_shape(width / s, height / s);
    const double half_w = std::max(width, 0) / 2.0;
    const double half_h = std::max(height, 0) / 2.0;
    ShadowGeometry geometry;
    geometry.margin = shadow_margin(s);
    geometry.offset = shadow_offset_dips * s;
    geometry.sigma = std::max(shadow_sigma_dips * s, shadow_min_sigma);
    geometry.radius = std::min({shape.radius * s, half_w, half_h});
    geometry.superellipse = shape.superellipse;
    return geometry;
}

const std::array<float, shadow_profile_entries>& shadow_profile_table() noexcept {
    static const std::array<float, shadow_profile_entries> table = build_profile();
    return table;
}

ShadowRaster render_shadow(std::int32_t width, std::int32_t height, double scale) {
    if (width < 1 || height < 1) {
        return {};
    }
    const ShadowGeometry g = shadow_geometry(width, height, scale);
    const std::int64_t raster_w = std::int64_t{width} + 2 * std::int64_t{g.margin};
    const std::int64_t raster_h = std::int64_t{height} + 2 * std::int64_t{g.margin};
    if (raster_w > max_shadow_pixels / raster_h) {
        return {};
    }
    ShadowRaster raster;
    raster.x = -g.margin;
    raster.y = -g.margin;
    raster.width = static_cast<std::int32_t>(raster_w);
    raster.height = static_cast<std::int32_t>(raster_h);
    raster.alpha.assign(static_cast<std::size_t>(raster_w * raster_h), 0);

    const auto& table = shadow_profile_table();
    const double hw = width / 2.0;
    const double hh = height / 2.0;
    const double r = g.radius;
    const double m = g.margin;
    // The column terms once per raster, not once per pixel.
    std::vector<double> column_q(static_cast<std::size_t>(raster_w));
    for (std::int64_t j = 0; j < raster_w; ++j) {
        column_q[static_cast<std::size_t>(j)] =
            std::abs(static_cast<double>(j) + 0.5 - m - hw) + r - hw;
    }
    std::uint8_t* out = raster.alpha.data();
    for (std::int64_t i = 0; i < raster_h; ++i) {
        const double y = static_cast<double>(i) + 0.5 - m;
        const double q1 = std::abs(y - hh) + r - hh;
        const double q2 = std::abs(y - g.offset - hh) + r - hh;
        for (const double qx : column_q) {
            std::uint8_t* pixel = out++;
            // With both terms at or below 0 the corner norm is 0: the same distance, without
            // the roots, for the many pixels well inside the window.
            const double d1 = qx <= 0 && q1 <= 0 ? std::max(qx, q1) - r
                                                 : std::min(std::max(qx, q1), 0.0) +
                                                       corner_norm(qx, q1, g.superellipse) - r;
            if (d1 < 0) {
                continue;
            }
            const double d2 =
                std::min(std::max(qx, q2), 0.0) + corner_norm(qx, q2, g.superellipse) - r;
            const double t = d2 / g.sigma;
            if (t <= -4) {
                *pixel = shadow_peak_alpha;
            } else if (t < 4) {
                const auto index = static_cast<std::size_t>(
                    std::clamp(std::round((t + 4) / 8 * 1024), 0.0, 1024.0));
                const double alpha = std::round(255 * shadow_peak_opacity * table[index]);
                *pixel = static_cast<std::uint8_t>(std::clamp(alpha, 0.0, 255.0));
            }
        }
    }
    return raster;
}

}  // namespace vorlamen::window
