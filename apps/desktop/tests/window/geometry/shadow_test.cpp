/*
 * Checks the drop shadow from its scaled measurements, through the table of its falloff, to the
 * finished alpha raster. The raster covers the window plus a margin on every side, so window pixel
 * (0, 0) sits at (margin, margin) in it, and its x and y give its place relative to the window.
 * The area under the window stays at alpha 0, and the last tests compare that hole with the
 * polygon from window_outline().
 */
#include "window/geometry/shadow.h"

#include <QPolygonF>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "window/geometry/outline.h"

namespace vorlamen::window {
namespace {

TEST(ShadowGeometry, FollowsTheScale) {
    EXPECT_EQ(shadow_geometry(400, 300, 1), (ShadowGeometry{58, 18, 20, 48, true}));
    // 400 x 300 DIPs at 144 DPI.
    EXPECT_EQ(shadow_geometry(600, 450, 1.5), (ShadowGeometry{87, 27, 30, 72, true}));
    // 80 DIPs wide: circular corners; 50 tall: the radius clamps to half the height.
    EXPECT_EQ(shadow_geometry(80, 300, 1).superellipse, false);
    EXPECT_EQ(shadow_geometry(80, 300, 1).radius, 32);
    EXPECT_EQ(shadow_geometry(300, 50, 1).radius, 25);
    // A scale that is not a number, or below 1, counts as 1.
    EXPECT_EQ(shadow_margin(std::numeric_limits<double>::quiet_NaN()), 58);
    EXPECT_EQ(shadow_margin(0.25), 58);
    // 58 × 1.01 = 58.58 becomes a whole 59, and a product too large for the integer type stops at
    // its maximum instead of overflowing.
    EXPECT_EQ(shadow_margin(1.01), 59);
    EXPECT_EQ(shadow_margin(1e300), std::numeric_limits<std::int32_t>::max());
}

TEST(ShadowProfile, MatchesTheNormalTail) {
    const auto& table = shadow_profile_table();
    EXPECT_EQ(table[1024], 3.1686053e-5F);
    for (std::size_t i = 0; i < 1024; ++i) {
        // Entry i stands for a distance of 8i / 1024 - 4 standard deviations, from -4 up to 4.
        // Dividing by √2 turns erfc into the normal tail, so entry 512, at distance 0, is 0.5.
        const double z = (8.0 * static_cast<double>(i) / 1024.0 - 4.0) / std::numbers::sqrt2;
        EXPECT_NEAR(table[i], 0.5 * std::erfc(z), 1.5e-7) << "entry " << i;
    }
    // Sorted when read from the back means that the table never rises from front to back.
    EXPECT_TRUE(std::is_sorted(table.rbegin(), table.rend()));
}

TEST(ShadowRaster, CoversTheMarginAndFallsBelowTheWindow) {
    const ShadowRaster raster = render_shadow(400, 300, 1);
    ASSERT_EQ(raster.width, 516);
    ASSERT_EQ(raster.height, 416);
    EXPECT_EQ(raster.x, -58);
    EXPECT_EQ(raster.y, -58);
    ASSERT_EQ(raster.alpha.size(), 516U * 416U);
    // The same distance from the window above and below, in the middle column.
    for (const int gap : {2, 10, 30}) {
        SCOPED_TRACE(gap);
        // Both pixels have gap rows between them and the window, so only the downward shift can
        // make the lower one darker.
        EXPECT_GT(raster.at(258, 58 + 300 + gap), raster.at(258, 58 - 1 - gap));
    }
    EXPECT_EQ(raster.at(258, 58 + 150), 0);  // inside the window
    EXPECT_EQ(raster.at(0, 0), 0);           // the far corner of the margin
    EXPECT_LE(*std::max_element(raster.alpha.begin(), raster.alpha.end()), shadow_peak_alpha);
}

// Distance from p to the closed polygon's edges.
double distance_to_outline(const QPolygonF& polygon, QPointF p) {
    double best = std::numeric_limits<double>::max();
    for (qsizetype i = 0; i < polygon.size(); ++i) {
        const QPointF a = polygon[i];
        const QPointF b = polygon[(i + 1) % polygon.size()];
        const QPointF ab = b - a;
        const double length = QPointF::dotProduct(ab, ab);
        // The projection is clamped so that the nearest point stays on the edge: from (0,0) to
        // (10,0), p = (13,4) gives 130 / 100, clamped to 1, and a distance of 5. An edge of zero
        // length uses its start point and avoids a division by zero.
        const double t =
            length > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / length, 0.0, 1.0) : 0.0;
        const QPointF d = p - (a + t * ab);
        best = std::min(best, std::hypot(d.x(), d.y()));
    }
    return best;
}

TEST(ShadowRaster, LeavesExactlyTheWindowsOutlineClear) {
    struct Row {
        int width, height;
        double scale;
    };
    // The rows cover a superellipse, circular corners and a scale other than 1.
    for (const Row row : {Row{400, 300, 1}, Row{80, 300, 1}, Row{600, 450, 1.5}}) {
        SCOPED_TRACE(testing::Message() << row.width << "x" << row.height << " at " << row.scale);
        const ShadowRaster raster = render_shadow(row.width, row.height, row.scale);
        const ShadowGeometry g = shadow_geometry(row.width, row.height, row.scale);
        QPolygonF polygon;
        for (const OutlinePoint& p :
             window_outline(static_cast<float>(g.radius), g.superellipse,
                            static_cast<float>(row.width), static_cast<float>(row.height))) {
            polygon << QPointF(p.x, p.y);
        }
        // Only the corner squares are curved; elsewhere inside is plain.
        const int r = static_cast<int>(std::ceil(g.radius)) + 2;
        for (int y = 0; y < row.height; ++y) {
            for (int x = 0; x < row.width; ++x) {
                const bool in_corner =
                    (x < r || x >= row.width - r) && (y < r || y >= row.height - r);
                if (!in_corner) {
                    continue;
                }
                const QPointF centre(x + 0.5, y + 0.5);
                // Pixels within one pixel of the outline may be partly covered, so neither answer
                // is required of them.
                if (distance_to_outline(polygon, centre) <= 1) {
                    continue;
                }
                const bool inside = polygon.containsPoint(centre, Qt::OddEvenFill);
                // Window coordinates are shifted by the margin to index the raster.
                const std::uint8_t alpha = raster.at(x + g.margin, y + g.margin);
                ASSERT_EQ(alpha == 0, inside) << "pixel " << x << ", " << y;
            }
        }
    }
}

TEST(ShadowRaster, DrawsNothingWhenTooSmallOrTooLarge) {
    EXPECT_TRUE(render_shadow(0, 300, 1).empty());
    EXPECT_TRUE(render_shadow(300, -4, 1).empty());
    EXPECT_TRUE(render_shadow(8192, 8192, 1).empty());
    // The size is tiny, but at this scale the margin alone makes the raster far too large. At
    // scale 1 the same window needs just 1 + 2 × 58 = 117 pixels a side.
    EXPECT_TRUE(render_shadow(1, 1, 1e9).empty());
    EXPECT_FALSE(render_shadow(1, 1, 1).empty());
}

}  // namespace
}  // namespace vorlamen::window
