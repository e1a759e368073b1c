/*
 * Checks the polygon that shapes a window, the choice of its corners and the scale applied to
 * them. A rounded outline has 100 points, 25 for each corner, and the straight sides are simply
 * the gaps between one corner's last point and the next one's first. A square outline has 4
 * points. Tests cover point order, the curve equation, degenerate sizes and the conversion from
 * pixels to DIPs.
 */
#include "window/geometry/outline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string_view>

namespace vorlamen::window {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Twice the signed area; positive for a clockwise polygon on a y-down screen.
double twice_area(const std::vector<OutlinePoint>& points) {
    double sum = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const OutlinePoint& a = points[i];
        const OutlinePoint& b = points[(i + 1) % points.size()];
        sum += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    return sum;
}

TEST(WindowOutline, RoundedOutlinesGoClockwiseFromTheTopLeftCorner) {
    const auto points = window_outline(48, true, 400, 300);
    ASSERT_EQ(points.size(), 100U);
    EXPECT_EQ(points.front(), (OutlinePoint{0, 48}));
    // Indices 24 and 25 are the end of the top-left corner and the start of the top-right one, so
    // the top side runs between them from x = 48 to 400 - 48 = 352.
    EXPECT_EQ(points[24], (OutlinePoint{48, 0}));
    EXPECT_EQ(points[25], (OutlinePoint{352, 0}));
    EXPECT_EQ(points[49], (OutlinePoint{400, 48}));
    EXPECT_EQ(points[50], (OutlinePoint{400, 252}));
    EXPECT_EQ(points[74], (OutlinePoint{352, 300}));
    EXPECT_EQ(points[75], (OutlinePoint{48, 300}));
    EXPECT_EQ(points.back(), (OutlinePoint{0, 252}));
    EXPECT_GT(twice_area(points), 0);
}

TEST(WindowOutline, CornerPointsLieOnTheirCurve) {
    for (const bool superellipse : {false, true}) {
        SCOPED_TRACE(superellipse ? "superellipse" : "arcs");
        // Small coordinates, so that a float's rounding stays well under the tolerance.
        const float r = 16;
        const float w = 40;
        const float h = 36;
        const auto points = window_outline(r, superellipse, w, h);
        ASSERT_EQ(points.size(), 100U);
        // The centre of each corner, in the order the corners are walked.
        const OutlinePoint centres[] = {{r, r}, {w - r, r}, {w - r, h - r}, {r, h - r}};
        for (std::size_t i = 0; i < points.size(); ++i) {
            const OutlinePoint centre = centres[i / 25];
            // Offsets are divided by the radius and taken as absolute values, so one equation
            // serves all four corners: u² + v² = 1 for arcs and u⁴ + v⁴ = 1 for the superellipse.
            const double u = std::abs(points[i].x - centre.x) / r;
            const double v = std::abs(points[i].y - centre.y) / r;
            const double norm = superellipse ? u * u * u * u + v * v * v * v : u * u + v * v;
            EXPECT_NEAR(norm, 1.0, 1e-6) << "point " << i;
        }
    }
}

TEST(WindowOutline, SquareWhenTheRadiusIsNotPositive) {
    const std::vector<OutlinePoint> corners = {{0, 0}, {30, 0}, {30, 20}, {0, 20}};
    for (const double radius : {0.0, -5.0, nan}) {
        EXPECT_EQ(window_outline(static_cast<float>(radius), true, 30, 20), corners);
    }
    // A side of 0 clamps every radius to 0.
    EXPECT_EQ(window_outline(48, false, 0, 20).size(), 4U);
}

TEST(WindowOutline, PointsStayInsideTheBoxForAnySize) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Row {
        std::string_view name;
        float radius, width, height;
    };
    const Row rows[] = {
        {"radius beyond the half sides", 1000, 100, 60},
        {"tiny", 0.25F, 0.5F, 0.5F},
        {"negative size", 10, -50, 40},
        {"NaN size", 10, static_cast<float>(nan), 40},
        {"infinite radius", inf, 100, 100},
        {"huge", 3e38F, 3e38F, 3e38F},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const bool superellipse : {false, true}) {
            const auto points = window_outline(row.radius, superellipse, row.width, row.height);
            // A negative or NaN side counts as 0, so the points must then all have 0 for that
            // coordinate.
            const float w = std::isnan(row.width) || row.width < 0 ? 0 : row.width;
            const float h = std::isnan(row.height) || row.height < 0 ? 0 : row.height;
            for (const OutlinePoint& p : points) {
                // The huge row is close to the largest float, about 3.4e38, so doubling a side on
                // the way would overflow to infinity and fail here.
                ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
                EXPECT_GE(p.x, 0);
                EXPECT_LE(p.x, w);
                EXPECT_GE(p.y, 0);
                EXPECT_LE(p.y, h);
            }
        }
    }
}

// The smaller side decides: from 96 up the corner is a 48 superellipse, below that a 32 circular
// arc. So 560 × 72 gets arcs despite its width, and a NaN side falls to the arcs as well.
TEST(CornerShape, FollowsTheSmallerSide) {
    struct Row {
        std::string_view name;
        double width, height;
        CornerShape shape;
    };
    const Row rows[] = {
        {"95 wide", 95, 400, {32, false}},  {"96 wide", 96, 400, {48, true}},
        {"80 x 300", 80, 300, {32, false}}, {"800 x 540", 800, 540, {48, true}},
        {"560 x 72", 560, 72, {32, false}}, {"NaN", nan, 400, {32, false}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(corner_shape(row.width, row.height), row.shape);
    }
}

TEST(CornerShape, ARadiusClampsToHalfTheSide) {
    // 50 DIPs tall: a 32 DIP arc clamps to 25.
    const auto points = window_outline_for(80, 50, 1);
    ASSERT_EQ(points.size(), 100U);
    EXPECT_EQ(points.front(), (OutlinePoint{0, 25}));
    EXPECT_EQ(points[24], (OutlinePoint{25, 0}));
    // At scale 1.5, 400 x 300 DIPs are 600 x 450 pixels with a 72 pixel radius.
    EXPECT_EQ(window_outline_for(600, 450, 1.5).front(), (OutlinePoint{0, 72}));
}

// The DPI is divided by 96, so 72 gives 0.75, which is raised to 1, and 144 gives 1.5. NaN and
// infinite scales fall back to 1 too.
TEST(WindowScale, NeverBelowOne) {
    EXPECT_EQ(dpi_scale(72), 1);
    EXPECT_EQ(dpi_scale(96), 1);
    EXPECT_EQ(dpi_scale(144), 1.5);
    EXPECT_EQ(dpi_scale(nan), 1);
    EXPECT_EQ(window_scale(0.5), 1);
    EXPECT_EQ(window_scale(2), 2);
    EXPECT_EQ(window_scale(nan), 1);
    EXPECT_EQ(window_scale(std::numeric_limits<double>::infinity()), 1);
}

}  // namespace
}  // namespace vorlamen::window
