/*
 * Pins the pixel arithmetic that sizes and places windows: saturation to 32-bit integers, the
 * clamp on requested extents, the left edge after a resize, the threshold for a height change and
 * the position on a work area. The tests mix everyday sizes with NaN, 1e300 and the integer
 * limits, because rounding and overflow are where such sums go wrong. They share the three
 * constants below and no state.
 */
#include "window/geometry/sizing.h"

#include <gtest/gtest.h>

#include <limits>
#include <string_view>

#include "window/geometry/saturate.h"

namespace vorlamen::window {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr std::int32_t int_max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t int_min = std::numeric_limits<std::int32_t>::min();

TEST(Saturate, NeverLeavesTheIntRange) {
    EXPECT_EQ(saturate_to_int32(nan), 0);
    EXPECT_EQ(saturate_to_int32(1e300), int_max);
    EXPECT_EQ(saturate_to_int32(-1e300), int_min);
    // Halves go away from zero on both sides, so -2.5 gives -3 and not -2.
    EXPECT_EQ(saturating_round(2.5), 3);
    EXPECT_EQ(saturating_round(-2.5), -3);
    // 58 * 1.5 is exactly 87, so rounding up must not add a pixel.
    EXPECT_EQ(saturating_ceil(58 * 1.5), 87);
}

// The new left edge is old.x + (old.width - width) / 2 with the half cut toward zero: growing 100
// to 103 gives 100 + (-3 / 2) = 99, where rounding down would give 98. In the last row int_min -
// 495 can't be represented, so x stays at int_min.
TEST(ResizeKeepingTopCentre, MovesTheLeftEdgeByHalfTowardZero) {
    struct Row {
        std::string_view name;
        PixelRect old;
        std::int32_t width, height;
        std::int32_t x;
    };
    const Row rows[] = {
        {"grow by 200", {100, 50, 560, 72}, 760, 540, 0},
        {"shrink by 240", {100, 50, 800, 540}, 560, 72, 220},
        {"shrink by 1", {100, 50, 101, 72}, 100, 72, 100},
        {"shrink by 3", {100, 50, 103, 72}, 100, 72, 101},
        {"grow by 3", {100, 50, 100, 72}, 103, 72, 99},
        {"far left", {int_min, 0, 10, 10}, 1000, 10, int_min},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(resized_keeping_top_centre(row.old, row.width, row.height),
                  (PixelRect{row.x, row.old.y, row.width, row.height}));
    }
}

// Size times scale is rounded, then held between 1 and max_window_extent, so a zero, negative or
// NaN size still gives one pixel. A NaN scale counts as 1, which leaves 300 at 300.
TEST(ExtentPixels, ClampsCallerSizes) {
    struct Row {
        std::string_view name;
        double dips, scale;
        std::int32_t pixels;
    };
    const Row rows[] = {
        {"plain", 560, 1, 560},       {"scaled", 400, 1.5, 600},
        {"rounded", 100.4, 1, 100},   {"half up", 100.5, 1, 101},
        {"NaN", nan, 1, 1},           {"zero", 0, 1, 1},
        {"negative", -30, 1, 1},      {"huge", 1e300, 2, max_window_extent},
        {"NaN scale", 300, nan, 300},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(extent_pixels(row.dips, row.scale), row.pixels);
    }
}

// 315.5 lies exactly 0.5 from 316 and still counts as unchanged. NaN is no change either, while a
// missing old height is one.
TEST(HeightChanged, IgnoresChangesOfHalfAPixel) {
    EXPECT_TRUE(height_changed(316, std::nullopt));
    EXPECT_FALSE(height_changed(316.4, 316));
    EXPECT_FALSE(height_changed(315.5, 316));
    EXPECT_TRUE(height_changed(316.6, 316));
    EXPECT_TRUE(height_changed(315.4, 316));
    EXPECT_FALSE(height_changed(nan, 316));
    // A framed window's content of 300 asks for a client of 316.
    EXPECT_EQ(300 + title_strip_height, 316);
}

TEST(PlaceOnWorkArea, CentresForTheContentHeight) {
    const PixelRect work{0, 0, 1920, 1040};
    // The unlocked command window with its 58 px margins.
    const PixelRect unlocked{0, 0, 916, 656};
    // The left edge is (1920 - 916) / 2 = 502. The top isn't plain centring of the 656 px window,
    // which would give 192: with these margins it lies one pixel higher.
    EXPECT_EQ(place_on_work_area(work, unlocked, 540, 58, 58, 1), (PixelPoint{502, 191}));
    // The locked one is placed for the same height, so both share the top edge.
    const PixelRect locked{0, 0, 676, 188};
    EXPECT_EQ(place_on_work_area(work, locked, 540, 58, 58, 1), (PixelPoint{622, 191}));
    // No margin: only the content counts.
    EXPECT_EQ(place_on_work_area(work, {0, 0, 800, 540}, 540, 0, 0, 1), (PixelPoint{560, 250}));
    // A window taller than the work area starts at its top.
    EXPECT_EQ(place_on_work_area({0, 40, 1920, 500}, unlocked, 540, 58, 58, 1),
              (PixelPoint{502, 40}));
    // A second monitor to the left, at scale 2.
    EXPECT_EQ(place_on_work_area({-2560, 0, 2560, 1440}, {0, 0, 1832, 1312}, 540, 58, 58, 2),
              (PixelPoint{-2196, 62}));
}

// A work area with a zero or negative side gives no position at all. With a usable area, NaN
// arguments and sums past the integer range must still end in a point, here int_max on both axes.
TEST(PlaceOnWorkArea, RefusesEmptyWorkAreasAndSaturates) {
    EXPECT_EQ(place_on_work_area({0, 0, 0, 1040}, {0, 0, 800, 540}, 540, 0, 0, 1), std::nullopt);
    EXPECT_EQ(place_on_work_area({0, 0, 1920, -5}, {0, 0, 800, 540}, 540, 0, 0, 1), std::nullopt);
    const auto far = place_on_work_area({int_max, int_max, int_max, int_max}, {0, 0, int_min, 10},
                                        nan, nan, 1e300, nan);
    ASSERT_TRUE(far.has_value());
    EXPECT_EQ(far->x, int_max);
    EXPECT_EQ(far->y, int_max);
}

}  // namespace
}  // namespace vorlamen::window
