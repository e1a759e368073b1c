/*
 * Checks where a list's overlay scrollbar sits and how it stays in step with the list's scroll
 * area. The first test covers the track arithmetic alone, on plain rectangles. The fixture then
 * shows a real window holding a scroll area and a bar from list_scrollbar; its tests change the
 * area, its content or the bar and read the other side back without running an event loop in
 * between.
 */
#include "command/list/list_scrollbar.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace vorlamen::command {
namespace {

TEST(ListScrollbarTrack, RunsBetweenTheInsetsAtTheRightEdge) {
    struct Case {
        const char* name;
        QRect list;
        double top, bottom, extra;
        QRect track;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // For the window list, x is 800 - 10 = 790, y is 40 + 68 = 108 and the height is 500 - 68 - 64
    // = 368. The extra is in rem too: 300 - 16 - 16 + 32 = 300. The huge extra stops at 16'777'215
    // px, on top of the list's own 300.
    const Case cases[] = {
        // 4.25 rem = 68 px, 4 rem = 64 px.
        {"window list", QRect(0, 40, 800, 500), 4.25, 4, 0, QRect(790, 108, 10, 368)},
        {"banner below", QRect(0, 40, 800, 500), 4.25, 8.75, 0, QRect(790, 108, 10, 292)},
        {"extra lengthens", QRect(0, 0, 100, 300), 1, 1, 2, QRect(90, 16, 10, 300)},
        {"never negative", QRect(0, 0, 100, 50), 4.25, 4, 0, QRect(90, 68, 10, 0)},
        {"NaN counts as 0", QRect(0, 0, 100, 300), nan, nan, nan, QRect(90, 0, 10, 300)},
        {"huge saturates", QRect(0, 0, 100, 300), 0, 0, 1e300, QRect(90, 0, 10, 16'777'515)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(list_scrollbar_track(c.list, 10, c.top, c.bottom, c.extra), c.track);
    }
}

class ListScrollbarTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window_.resize(400, 600);
        area_ = new QScrollArea(&window_);
        area_->setGeometry(0, 20, 400, 500);
        // The area's own bar is hidden but still holds the range and value that bar_ mirrors.
        area_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* rows = new QWidget;
        rows->setFixedSize(380, 2000);
        area_->setWidget(rows);
        window_.show();
        bar_ = list_scrollbar(*area_->verticalScrollBar(), *area_, 4.25, 4, 0);
    }

    QWidget window_;
    QScrollArea* area_ = nullptr;
    QScrollBar* bar_ = nullptr;
};

TEST_F(ListScrollbarTest, FollowsAndMovesTheListsScroll) {
    QScrollBar* scroll = area_->verticalScrollBar();
    ASSERT_GT(scroll->maximum(), 0);
    EXPECT_EQ(bar_->parentWidget(), &window_);
    EXPECT_EQ(bar_->maximum(), scroll->maximum());
    EXPECT_TRUE(bar_->isVisible());
    EXPECT_EQ(window_.children().last(), bar_);  // drawn above the list
    EXPECT_EQ(bar_->geometry().top(), 20 + 68);
    // QRect::bottom() is top + height - 1, hence the last - 1.
    EXPECT_EQ(bar_->geometry().bottom(), 20 + 500 - 64 - 1);

    scroll->setValue(300);
    EXPECT_EQ(bar_->value(), 300);
    bar_->setValue(120);  // dragged
    EXPECT_EQ(scroll->value(), 120);

    area_->setGeometry(0, 0, 400, 300);
    EXPECT_EQ(bar_->geometry().top(), 68);
    EXPECT_EQ(bar_->geometry().height(), 300 - 68 - 64);
}

TEST_F(ListScrollbarTest, ItsBottomMovesAndKeepsAsTheListResizes) {
    set_list_scrollbar_bottom(*bar_, 8.75);
    EXPECT_EQ(bar_->geometry().top(), 20 + 68);
    EXPECT_EQ(bar_->geometry().bottom(), 20 + 500 - 140 - 1);
    area_->setGeometry(0, 0, 400, 300);
    EXPECT_EQ(bar_->geometry().height(), 300 - 68 - 140);
    set_list_scrollbar_bottom(*bar_, 4);
    EXPECT_EQ(bar_->geometry().height(), 300 - 68 - 64);

    // A bar made elsewhere keeps its place.
    QScrollBar other(Qt::Vertical, &window_);
    other.setGeometry(1, 2, 10, 50);
    set_list_scrollbar_bottom(other, 8.75);
    EXPECT_EQ(other.geometry(), QRect(1, 2, 10, 50));
}

TEST_F(ListScrollbarTest, HidesWithNothingToScrollOrWithTheList) {
    area_->widget()->setFixedSize(380, 100);
    EXPECT_FALSE(bar_->isVisible());
    area_->widget()->setFixedSize(380, 2000);
    EXPECT_TRUE(bar_->isVisible());
    area_->hide();
    EXPECT_FALSE(bar_->isVisible());
    QPointer<QScrollBar> bar = bar_;
    // The bar is a child of window_, so Qt's parent ownership does not delete it with the area. A
    // deletion posted by deleteLater takes effect once the next line delivers it.
    delete area_;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(bar.isNull());  // goes with the list
}

}  // namespace
}  // namespace vorlamen::command
