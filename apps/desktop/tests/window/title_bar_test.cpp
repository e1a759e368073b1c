/*
 * Drives a window with a title strip above its content and checks two effects: the window's height
 * follows the content's height plus the 16 px strip, and a left press in the frame stamps
 * LastActivity with the scheduler's time. The fixture builds the window hidden. A test shows it
 * and calls settle() after the show and after a change of content, since the resize waits for
 * posted layout requests and scheduled tasks.
 */
#include "window/title_bar.h"

#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "../design/design_fixture.h"
#include "base/globals/globals.h"
#include "base/globals/standard_frame.h"
#include "window/frameless_window.h"

namespace vorlamen::window {
namespace {

using namespace std::chrono_literals;

class TitleBarTest : public design::testing::DesignTest {
  protected:
    void SetUp() override {
        DesignTest::SetUp();
        register_standard_frame_window(&window_);
        // Starts at a height other than the 316 px that the content needs (300 + 16), so a window
        // that doesn't follow its content fails the test.
        content_->setFixedHeight(300);
        frame_ = render_title_bar(window_, context_, content_, cell_);
        set_window_size(&window_, 600, 200);
    }

    // Falls back to the clock's epoch while no activity is recorded, so callers can compare times
    // without looking for the global.
    [[nodiscard]] std::chrono::steady_clock::time_point last_activity() const {
        const LastActivity* found = context_.globals().find<LastActivity>();
        return found != nullptr ? found->at : std::chrono::steady_clock::time_point{};
    }

    // Runs the pending layout passes (and nothing else of the event queue), then the resize
    // tasks they scheduled.
    void settle() {
        // Each pass may ask for one more level up the tree.
        for (int level = 0; level < 4; ++level) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        }
        // Runs the tasks that are due now without moving the clock.
        scheduler_.advance(0ms);
    }

    QWidget window_;
    QWidget* content_ = new QWidget;
    HeightCell cell_;
    TitleBarFrame* frame_ = nullptr;
};

TEST_F(TitleBarTest, TheWindowFollowsItsContentPlusTheStrip) {
    window_.show();
    settle();
    EXPECT_EQ(window_.size(), QSize(600, 316));
    EXPECT_EQ(cell_.height.value_or(0), 316);
    EXPECT_EQ(frame_->strip()->height(), 16);
    EXPECT_EQ(frame_->body()->objectName(), QStringLiteral("task-body"));
    EXPECT_EQ(frame_->body()->geometry().top(), 16);

    content_->setFixedHeight(120);
    settle();
    EXPECT_EQ(window_.size(), QSize(600, 136));
}

TEST_F(TitleBarTest, OnlyALeftPressCountsAsActivity) {
    window_.show();
    settle();
    const auto before = last_activity();
    // Moves the clock on, so that a right press recorded by mistake would show as a different
    // time.
    scheduler_.advance(5s);
    QTest::mousePress(frame_->strip(), Qt::RightButton);
    EXPECT_EQ(last_activity(), before);
    QTest::mousePress(frame_->strip(), Qt::LeftButton);
    EXPECT_EQ(last_activity(), scheduler_.now());
    scheduler_.advance(5s);
    // Anywhere in the frame, not only on the strip.
    QTest::mousePress(content_, Qt::LeftButton);
    EXPECT_EQ(last_activity(), scheduler_.now());
}

TEST(WindowTitle, IsTheApplicationsName) {
    QWidget window;
    set_window_title(window);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Vorlamen"));
}

}  // namespace
}  // namespace vorlamen::window
