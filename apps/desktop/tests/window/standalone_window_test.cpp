/*
 * Checks how a window frame is moved back into a work area: a frame that fits moves by the
 * smallest distance, and one that is too large is aligned with the area's left or top edge.
 */
#include "window/standalone_window.h"

#include <gtest/gtest.h>

namespace vorlamen::window {
namespace {

TEST(PositionInside, MovesAFrameBackOnlyAsFarAsNeeded) {
    // A work area of 1280 × 860 below a 40 px panel.
    const QRect area(0, 40, 1280, 860);
    struct Row {
        const char* name;
        QRect frame;
        QPoint expected;
    };
    // The area ends at y = 40 + 860 = 900, so a height of 702 gives 900 - 702 = 198. A height of
    // 1000 would give -100, and there the top edge wins with 40.
    const Row rows[] = {
        {"inside stays", {400, 240, 480, 420}, {400, 240}},
        {"touching the bottom edge stays", {400, 480, 480, 420}, {400, 480}},
        {"grown past the bottom moves up", {400, 240, 480, 702}, {400, 198}},
        {"past the right edge moves left", {1000, 240, 480, 420}, {800, 240}},
        {"above the area moves down", {400, 0, 480, 420}, {400, 40}},
        {"taller than the area starts at its top", {400, 240, 480, 1000}, {400, 40}},
        {"wider than the area starts at its left", {400, 240, 1500, 420}, {0, 240}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(position_inside(row.frame, area), row.expected);
    }
}

}  // namespace
}  // namespace vorlamen::window
