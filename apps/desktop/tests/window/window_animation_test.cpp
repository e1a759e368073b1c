/*
 * Checks the animated resize of a frameless window: animate_window shows a first frame at once and
 * returns a task, and the fixture's scheduler then drives the rest. The window's shadow is
 * suppressed meanwhile and comes back when the animation ends or the task is dropped, so a caller
 * must keep the task to see the animation through. With animations off, a hidden window or no
 * duration, the size is set at once and no task is returned.
 */
#include "window/window_animation.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "../design/design_fixture.h"
#include "window/frameless_window.h"
#include "window/testing/fake_window_system.h"

namespace vorlamen::window {
namespace {

using namespace std::chrono_literals;

class WindowAnimationTest : public design::testing::DesignTest {
  protected:
    void SetUp() override {
        DesignTest::SetUp();
        // Set before the calls that take the context, so that they can find the fake there.
        context_.globals().set(WindowSystemChoice{std::make_shared<testing::FakeWindowSystem>()});
        // The setting is a function that reads the member when called, so a test can switch
        // animations off after SetUp.
        context_.globals().set(AnimationSetting{[this] { return animations_; }});
        make_window_frameless(window_, context_);
        decorate_new_window(window_, context_, false);
        ASSERT_TRUE(set_window_size(&window_, 560, 72));
        window_.move(300, 100);
        window_.show();
    }

    const WindowChrome& chrome() const { return *WindowChrome::of(&window_); }

    bool animations_ = true;
    QWidget window_;
};

TEST_F(WindowAnimationTest, GrowsFastThenSlowlyAndEndsExactly) {
    const int centre = window_.geometry().center().x();
    const int top = window_.y();
    auto task = animate_window(window_, context_, 560, 239, 180ms);
    ASSERT_TRUE(task.has_value());
    std::vector<int> heights = {content_size(window_).height()};
    while (task->active()) {
        EXPECT_TRUE(chrome().shadow().suppressed);
        scheduler_.advance(16ms);
        heights.push_back(content_size(window_).height());
        EXPECT_EQ(window_.y(), top);
        EXPECT_EQ(window_.geometry().center().x(), centre);
        // At 16 ms a frame, 180 ms take about 12 steps; the bound ends the loop if the task never
        // finishes.
        ASSERT_LT(heights.size(), 40U);
    }
    EXPECT_EQ(heights.back(), 239);
    EXPECT_EQ(content_size(window_).width(), 560);
    EXPECT_FALSE(chrome().shadow().suppressed);
    ASSERT_GE(heights.size(), 6U);
    EXPECT_GT(heights.front(), 72);  // the first frame is shown at once
    for (std::size_t i = 1; i < heights.size(); ++i) {
        EXPECT_GE(heights[i], heights[i - 1]);
        // From the third height on there are two steps to compare.
        if (i >= 2) {
            EXPECT_LE(heights[i] - heights[i - 1], heights[i - 1] - heights[i - 2]) << i;
        }
    }
    // The loop would also pass for equal steps, so this asks that the first step be truly larger
    // than the last.
    EXPECT_GT(heights[1] - heights[0], heights.back() - heights[heights.size() - 2]);
}

// Locking and unlocking, ten times over, with the X server's answers to each resize arriving a
// frame late (the window reads the geometry of the frame before the last): each animation's
// frames are placed from where it began, so no rounding piles up and the window ends where it
// started.
TEST_F(WindowAnimationTest, RoundTripsKeepTheCentreAndTheTop) {
    // Widening the content by 240 px should move the left edge 120 px to the left, and narrowing
    // should move it back. Ten trips must end on this very rectangle, not just near it.
    const QRect start = window_.geometry();
    for (int trip = 0; trip < 10; ++trip) {
        // The command window's unlock and lock.
        for (const auto& [size, duration] :
             {std::pair{QSize(800, 540), 180ms}, std::pair{QSize(560, 72), 150ms}}) {
            // Holds the geometry that the late answer reports. Each turn puts the previous frame's
            // geometry back before the next frame runs, so an animation that took its place from
            // the current geometry would drift.
            QRect answered = window_.geometry();
            auto task = animate_window(window_, context_, size.width(), size.height(), duration);
            ASSERT_TRUE(task.has_value());
            for (int frame = 0; task->active() && frame < 40; ++frame) {
                const QRect shown = window_.geometry();
                window_.setGeometry(answered);
                answered = shown;
                scheduler_.advance(16ms);
            }
            ASSERT_EQ(content_size(window_), size);
            // Twice the centre, so that half pixels count.
            EXPECT_EQ(2 * window_.x() + window_.width(), 2 * start.x() + start.width()) << trip;
            EXPECT_EQ(window_.y(), start.y());
        }
    }
    EXPECT_EQ(window_.geometry(), start);
}

TEST_F(WindowAnimationTest, ASecondAnimationCancelsTheFirst) {
    auto task = animate_window(window_, context_, 560, 239, 180ms);
    scheduler_.advance(32ms);
    // The new animation starts while task still holds the first one. The assignment drops the old
    // task only afterwards, and that must not disturb the new animation or its shadow.
    task = animate_window(window_, context_, 800, 540, 180ms);
    ASSERT_TRUE(task.has_value());
    while (task->active()) {
        scheduler_.advance(16ms);
    }
    // Leaves time for a leftover frame of the first animation, which would pull the height back
    // toward 239.
    scheduler_.advance(500ms);
    EXPECT_EQ(content_size(window_), QSize(800, 540));
    EXPECT_FALSE(chrome().shadow().suppressed);
}

TEST_F(WindowAnimationTest, AtOnceWhenOffHiddenOrWithoutDuration) {
    animations_ = false;
    EXPECT_FALSE(animate_window(window_, context_, 560, 239, 180ms).has_value());
    EXPECT_EQ(content_size(window_), QSize(560, 239));

    animations_ = true;
    window_.hide();
    EXPECT_FALSE(animate_window(window_, context_, 560, 72, 180ms).has_value());
    EXPECT_EQ(content_size(window_), QSize(560, 72));

    window_.show();
    EXPECT_FALSE(animate_window(window_, context_, 800, 540, 0ns).has_value());
    EXPECT_EQ(content_size(window_), QSize(800, 540));
    EXPECT_FALSE(chrome().shadow().suppressed);
    // None of the three calls may leave a frame in the scheduler, where it could resize the window
    // later.
    EXPECT_EQ(scheduler_.waiting(), 0U);
}

TEST_F(WindowAnimationTest, DroppedMidwayTheShadowReturns) {
    auto task = animate_window(window_, context_, 560, 239, 180ms);
    scheduler_.advance(48ms);
    const QSize midway = content_size(window_);
    EXPECT_TRUE(chrome().shadow().suppressed);
    task.reset();
    EXPECT_FALSE(chrome().shadow().suppressed);
    // Dropping the task stops the window at its current frame: it neither jumps to 560 × 239 nor
    // goes on growing.
    scheduler_.advance(500ms);
    EXPECT_EQ(content_size(window_), midway);
}

TEST_F(WindowAnimationTest, AWindowThatGoesEndsIt) {
    auto other = std::make_unique<QWidget>();
    make_window_frameless(*other, context_);
    other->show();
    auto task = animate_window(*other, context_, 560, 239, 180ms);
    ASSERT_TRUE(task.has_value());
    // The task outlives its window here. It must turn inactive at once, and the time that passes
    // afterwards must not run a frame on the destroyed widget.
    other.reset();
    EXPECT_FALSE(task->active());
    scheduler_.advance(500ms);
}

TEST(CompositionFrame, NoFrameWaitOnX11) {
    EXPECT_FALSE(wait_for_composition_frame());
}

}  // namespace
}  // namespace vorlamen::window
