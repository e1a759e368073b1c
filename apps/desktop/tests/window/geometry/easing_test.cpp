/*
 * Checks the timing functions of window animations: progress from elapsed time, a cubic ease-out,
 * and a Bézier solver that gives y for x, including NaN and out-of-range input.
 */
#include "window/geometry/easing.h"

#include <gtest/gtest.h>

#include <limits>

namespace vorlamen::window {
namespace {

using std::chrono::milliseconds;

TEST(AnimationProgress, LooksOneFrameAhead) {
    // A frame counts as 16 ms: (0 + 16) / 160 = 0.1, and 144 + 16 reaches the end early.
    EXPECT_DOUBLE_EQ(animation_progress(milliseconds(0), milliseconds(160)), 0.1);
    EXPECT_DOUBLE_EQ(animation_progress(milliseconds(144), milliseconds(160)), 1.0);
    EXPECT_EQ(animation_progress(milliseconds(0), milliseconds(0)), 1);
    EXPECT_EQ(animation_progress(milliseconds(5), milliseconds(-3)), 1);
    EXPECT_EQ(animation_progress(milliseconds(-100), milliseconds(50)), 0);
}

TEST(EaseOutCubic, RisesFastThenSlowly) {
    EXPECT_EQ(ease_out_cubic(0), 0);
    EXPECT_EQ(ease_out_cubic(1), 1);
    // 1 - (1 - 0.5)³ = 0.875.
    EXPECT_DOUBLE_EQ(ease_out_cubic(0.5), 0.875);
    EXPECT_EQ(ease_out_cubic(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(ease_out_cubic(7), 1);
    // Each step must be smaller than the last; the first is 1 - 0.9³ = 0.271.
    double previous_step = 1;
    for (int i = 1; i <= 10; ++i) {
        const double step = ease_out_cubic(i / 10.0) - ease_out_cubic((i - 1) / 10.0);
        EXPECT_GT(step, 0);
        EXPECT_LT(step, previous_step);
        previous_step = step;
    }
}

TEST(CubicBezier, SolvesTheCurve) {
    const CubicBezier linear{0, 0, 1, 1};
    for (const double x : {0.1, 0.25, 0.5, 0.9}) {
        EXPECT_NEAR(linear.solve(x), x, 1e-4);
    }
    const CubicBezier pop{0.34, 1.3, 0.64, 1};
    EXPECT_EQ(pop.solve(0), 0);
    EXPECT_EQ(pop.solve(1), 1);
    EXPECT_EQ(pop.solve(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(pop.solve(-4), 0);
    // This curve overshoots its end before settling.
    EXPECT_GT(pop.solve(0.7), 1);
}

}  // namespace
}  // namespace vorlamen::window
