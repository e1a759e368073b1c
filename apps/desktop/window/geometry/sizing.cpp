#include "window/geometry/sizing.h"

#include <algorithm>
#include <cmath>

#include "window/geometry/outline.h"
#include "window/geometry/saturate.h"

namespace vorlamen::window {

double clamp_extent_dips(double dips) noexcept {
    if (std::isnan(dips) || dips <= 0) {
        return 1;
    }
    return std::min(dips, static_cast<double>(max_window_extent));
}

std::int32_t extent_pixels(double dips, double scale) noexcept {
    const double pixels = std::round(clamp_extent_dips(dips) * window_scale(scale));
    return std::clamp(saturate_to_int32(pixels), 1, max_window_extent);
}

PixelRect resized_keeping_top_centre(const PixelRect& old, std::int32_t width,
                                     std::int32_t height) noexcept {
    // C++ integer division rounds toward zero, as the left edge must.
    const std::int64_t x =
        std::int64_t{old.x} + (std::int64_t{old.width} - std::int64_t{width}) / 2;
    return {clamp_to_int32(x), old.y, width, height};
}

bool height_changed(double wanted, std::optional<double> applied) noexcept {
    if (std::isnan(wanted)) {
        return false;
    }
    return !applied || std::abs(wanted - *applied) > height_change_threshold;
}

std::optional<PixelPoint> place_on_work_area(const PixelRect& work, const PixelRect& window,
                                             double content_height, double top_inset,
                                             double bottom_inset, double scale) noexcept {
    if (work.width <= 0 || work.height <= 0) {
        return std::nullopt;
    }
    const auto inset = [](double value) {
        return std::isfinite(value) && value != 0 ? value + 1 : 0.0;
    };
    const double s = window_scale(scale);
    double centred =
        (clamp_extent_dips(content_height) + inset(top_inset) + inset(bottom_inset)) * s;
    centred = std::max(centred, static_cast<double>(window.height));
    centred = std::min(centred, static_cast<double>(work.height));
    const double x = static_cast<double>(work.x) +
                     (static_cast<double>(work.width) - static_cast<double>(window.width)) / 2;
    const double y = static_cast<double>(work.y) + (static_cast<double>(work.height) - centred) / 2;
    return PixelPoint{saturating_round(x), saturating_round(y)};
}

}  // namespace vorlamen::window
