// The window geometry on arbitrary doubles and ints: the outline, the shadow's geometry and
// (small) raster, the resize and placement arithmetic and the easing curves. No undefined
// behaviour (the target runs under UBSan), every outline point finite and inside the window's
// box, every position and size within int32, every alpha 0 … 179.

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "window/geometry/easing.h"
#include "window/geometry/outline.h"
#include "window/geometry/saturate.h"
#include "window/geometry/shadow.h"
#include "window/geometry/sizing.h"

namespace {

using namespace vorlamen;
using namespace vorlamen::window;

// Reinterprets all 64 bits instead of converting the number, so NaN, infinities, negative zero and
// subnormals turn up; a numeric cast would give only whole, non-negative values.
double take_double(fuzz::FuzzInput& input) {
    return std::bit_cast<double>(input.u64());
}
// Keeps the low 32 bits, yet uses up a whole u64 of input.
float take_float(fuzz::FuzzInput& input) {
    return std::bit_cast<float>(static_cast<std::uint32_t>(input.u64()));
}
std::int32_t take_int(fuzz::FuzzInput& input) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(input.u64()));
}

void check_outline(fuzz::FuzzInput& input) {
    const float radius = take_float(input);
    const bool superellipse = (input.byte() & 1) != 0;
    const float width = take_float(input);
    const float height = take_float(input);
    const auto points = window_outline(radius, superellipse, width, height);
    fuzz::require(points.size() == 4 || points.size() == 100);
    // A NaN, infinite or non-positive side counts as 0, which collapses the box: with width -5,
    // each p.x must be exactly 0.
    const float w = std::isfinite(width) && width > 0 ? width : 0;
    const float h = std::isfinite(height) && height > 0 ? height : 0;
    for (const OutlinePoint& p : points) {
        fuzz::require(std::isfinite(p.x) && std::isfinite(p.y));
        fuzz::require(p.x >= 0 && p.x <= w && p.y >= 0 && p.y <= h);
    }
    // The scaled outline is held to finite points only; no box is checked here.
    const auto scaled = window_outline_for(take_int(input), take_int(input), take_double(input));
    for (const OutlinePoint& p : scaled) {
        fuzz::require(std::isfinite(p.x) && std::isfinite(p.y));
    }
}

void check_shadow(fuzz::FuzzInput& input) {
    const std::int32_t width = take_int(input);
    const std::int32_t height = take_int(input);
    const double scale = take_double(input);
    const ShadowGeometry g = shadow_geometry(width, height, scale);
    fuzz::require(g.margin >= 0);
    fuzz::require(g.sigma >= shadow_min_sigma);
    // A small raster only: the side and the scale are cut down so each run stays quick.
    const std::int32_t small_w = static_cast<std::int32_t>(input.byte()) - 8;
    // The subtraction lets sides fall below 1 and reach the empty case: byte 3 gives -5, byte 255
    // gives 247.
    const std::int32_t small_h = static_cast<std::int32_t>(input.byte()) - 8;
    // Quarter steps from 1 to 2.75: byte 13 leaves 5, hence 2.25.
    const double small_scale = 1 + (input.byte() % 8) / 4.0;
    const ShadowRaster raster = render_shadow(small_w, small_h, small_scale);
    // An empty raster is the right answer here, so the width rule below must not run.
    if (small_w < 1 || small_h < 1) {
        fuzz::require(raster.empty());
        return;
    }
    // The margin is added on both the left and the right: side 100 with margin 20 gives 140.
    fuzz::require(raster.width == small_w + 2 * shadow_margin(small_scale));
    for (const std::uint8_t alpha : raster.alpha) {
        fuzz::require(alpha <= shadow_peak_alpha);
    }
}

void check_sizes(fuzz::FuzzInput& input) {
    const std::int32_t pixels = extent_pixels(take_double(input), take_double(input));
    fuzz::require(pixels >= 1 && pixels <= max_window_extent);
    // Braces evaluate their reads left to right, so the four fields take their input in a fixed
    // order.
    const PixelRect old{take_int(input), take_int(input), take_int(input), take_int(input)};
    const PixelRect next = resized_keeping_top_centre(old, take_int(input), take_int(input));
    // Holds for zero and negative sizes too, as neither rectangle nor new size is filtered.
    fuzz::require(next.y == old.y);
    (void)height_changed(take_double(input), take_double(input));
    const PixelRect work{take_int(input), take_int(input), take_int(input), take_int(input)};
    const auto place = place_on_work_area(work, old, take_double(input), take_double(input),
                                          take_double(input), take_double(input));
    // The work area alone decides whether there is a place: 1920 by 0 must give none, whatever the
    // four doubles are, NaN included.
    fuzz::require(place.has_value() == (work.width > 0 && work.height > 0));
}

void check_easing(fuzz::FuzzInput& input) {
    // Dropping two bits keeps both times at or below 2^62 - 1, so neither is negative and their
    // sum still fits in 64 bits.
    const auto elapsed = std::chrono::nanoseconds(static_cast<std::int64_t>(input.u64() >> 2));
    const auto duration = std::chrono::nanoseconds(static_cast<std::int64_t>(input.u64() >> 2));
    const double p = animation_progress(elapsed, duration);
    // Progress has no upper limit here.
    fuzz::require(p >= 0 && !std::isnan(p));
    // Takes a fresh double rather than `p`, so inputs outside 0 to 1 are tried; a NaN result would
    // fail the comparisons below.
    const double e = ease_out_cubic(take_double(input));
    fuzz::require(e >= 0 && e <= 1);
    // Unrestricted control values promise nothing about the result, so it is dropped and only the
    // run itself is tested.
    const CubicBezier curve{take_double(input), take_double(input), take_double(input),
                            take_double(input)};
    (void)curve.solve(take_double(input));
    // The first and third values stay within 0 to 1 in hundredths: byte 150 gives 0.49.
    const CubicBezier bounded{(input.byte() % 101) / 100.0, take_double(input),
                              (input.byte() % 101) / 100.0, take_double(input)};
    (void)bounded.solve(take_double(input));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    // The first byte picks one check and the rest feeds it: 6 leaves 2, the sizes.
    switch (input.byte() % 4) {
        case 0:
            check_outline(input);
            break;
        case 1:
            check_shadow(input);
            break;
        case 2:
            check_sizes(input);
            break;
        default:
            check_easing(input);
            break;
    }
    return 0;
}
