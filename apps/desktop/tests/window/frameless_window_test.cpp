/*
 * Checks frameless windows against a fake window system that records the calls made for each
 * window. The fixture puts the fake into the globals, and frameless() then makes, decorates and
 * sizes a window in that order. Tests set the fake's x11, compositor or blur flags before creating
 * a window, then compare the window's geometry, mask and drawn pixels with the recorded calls.
 * With a compositor the window is larger than its content by a shadow margin of 58 pixels on each
 * side, so many coordinates below start from 58.
 */
#include "window/frameless_window.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <string_view>
#include <vector>

#include "../design/design_fixture.h"
#include "base/globals/standard_frame.h"
#include "window/testing/fake_window_system.h"
#include "window/translucent_window.h"

namespace vorlamen::window {
namespace {

class ChromeTest : public design::testing::DesignTest {
  protected:
    void SetUp() override {
        DesignTest::SetUp();
        // The choice is in the globals before a test body creates its first window. The fixture
        // keeps a share of the same fake, so tests can change its flags and read its records.
        context_.globals().set(WindowSystemChoice{system_});
    }

    // A frameless window of `width` × `height` content pixels, decorated and shown.
    std::unique_ptr<QWidget> frameless(int width, int height, bool shows_in_taskbar = false) {
        // The order matters: the size is set last, when the margin is known, because the given
        // width and height are content pixels and the widget adds the margin around them.
        auto window = std::make_unique<QWidget>();
        make_window_frameless(*window, context_);
        decorate_new_window(*window, context_, shows_in_taskbar);
        EXPECT_TRUE(set_window_size(window.get(), width, height));
        return window;
    }

    std::shared_ptr<testing::FakeWindowSystem> system_ =
        std::make_shared<testing::FakeWindowSystem>();
};

TEST_F(ChromeTest, SurfaceFollowsTheWindowSystem) {
    struct Row {
        std::string_view name;
        bool x11, compositor;
        ChromeSurface surface;
        int margin;
    };
    const Row rows[] = {
        {"Wayland or offscreen", false, true, ChromeSurface::Painted, 0},
        {"X11 without a compositor", true, false, ChromeSurface::Region, 0},
        {"X11 with a compositor", true, true, ChromeSurface::Composited, 58},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        system_->x11 = row.x11;
        system_->compositor = row.compositor;
        const auto window = frameless(400, 300);
        const WindowChrome* chrome = WindowChrome::of(window.get());
        ASSERT_NE(chrome, nullptr);
        EXPECT_EQ(chrome->surface(), row.surface);
        EXPECT_EQ(chrome->margin(), row.margin);
        // For the composited row this is 400 + 2 × 58 = 516 by 300 + 2 × 58 = 416; the other rows
        // have no margin, so widget and content sizes agree.
        EXPECT_EQ(window->size(), QSize(400 + 2 * row.margin, 300 + 2 * row.margin));
        EXPECT_EQ(content_size(*window), QSize(400, 300));
        EXPECT_EQ(chrome->content_rect(), QRect(row.margin, row.margin, 400, 300));
        EXPECT_EQ(window->contentsMargins().top(), row.margin);
        // Only a window without a compositor is cut by its region.
        EXPECT_EQ(!window->mask().isEmpty(), row.surface == ChromeSurface::Region);
        EXPECT_EQ(system_->calls(window.get()).frame_extents, row.margin);
        // Only the composited surface sets an input region, since it alone has a margin that must
        // not catch clicks.
        EXPECT_EQ(system_->calls(window.get()).input_region.empty(),
                  row.surface != ChromeSurface::Composited);
    }
}

TEST_F(ChromeTest, InputAndWindowRegionsFollowTheOutline) {
    system_->compositor = true;
    const auto composited = frameless(400, 300);
    // The region is recorded as a list of rectangles, so they are united into one QRegion before
    // points are tested against it.
    const auto& rects = system_->calls(composited.get()).input_region;
    const QRegion input = std::accumulate(rects.begin(), rects.end(), QRegion(),
                                          [](QRegion r, const QRect& rect) { return r + rect; });
    EXPECT_EQ(input.boundingRect(), QRect(58, 58, 400, 300));
    EXPECT_TRUE(input.contains(QPoint(58 + 200, 58 + 150)));
    EXPECT_TRUE(input.contains(QPoint(58, 58 + 150)));
    // Corners and the margin let clicks through.
    EXPECT_FALSE(input.contains(QPoint(58 + 2, 58 + 2)));
    EXPECT_FALSE(input.contains(QPoint(20, 200)));

    system_->compositor = false;
    const auto cut = frameless(400, 300);
    // Without a margin the mask starts at the widget's origin, not at 58. The point (1, 1) falls
    // in the rounded corner that is cut away, while (200, 1) lies on the straight top edge.
    EXPECT_EQ(cut->mask().boundingRect(), QRect(0, 0, 400, 300));
    EXPECT_FALSE(cut->mask().contains(QPoint(1, 1)));
    EXPECT_TRUE(cut->mask().contains(QPoint(200, 1)));
}

TEST_F(ChromeTest, TaskBarPresence) {
    const auto floating = frameless(800, 540, false);
    EXPECT_EQ(floating->windowType(), Qt::Window);
    EXPECT_TRUE(floating->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(system_->calls(floating.get()).skip_taskbar, true);
    EXPECT_EQ(system_->calls(floating.get()).kept_above, std::vector<bool>{true});
    // Window managers forget the state of a hidden window: each show sets it again.
    floating->show();
    floating->hide();
    floating->show();
    // One call is on record before the first show, and each of the two shows adds another, which
    // makes three.
    EXPECT_EQ(system_->calls(floating.get()).kept_above, (std::vector<bool>{true, true, true}));

    const auto pinned = frameless(800, 540, true);
    EXPECT_EQ(pinned->windowType(), Qt::Window);
    EXPECT_TRUE(pinned->windowFlags().testFlag(Qt::FramelessWindowHint));
    // The record is an optional, so this tells a window that never asked about the task bar from
    // one that asked to be listed, as the next test's false does.
    EXPECT_FALSE(system_->calls(pinned.get()).skip_taskbar.has_value());
    EXPECT_TRUE(system_->calls(pinned.get()).kept_above.empty());
}

TEST_F(ChromeTest, AShownWindowChangesItsTaskBarPresenceInPlace) {
    const auto window = frameless(800, 540, false);
    window->show();
    // Changing window flags through QWidget hides a window and can recreate its native handle. An
    // unchanged id, with the window still visible, shows that the switch went through the window
    // system instead.
    const WId native = window->winId();
    set_shows_in_taskbar(*window, context_, true);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->winId(), native);
    EXPECT_EQ(system_->calls(window.get()).skip_taskbar, false);
    EXPECT_EQ(system_->calls(window.get()).kept_above.back(), false);
    // Since each show sets the state again, hiding and showing proves that the new choice is
    // applied, not the one the window was created with.
    window->hide();
    window->show();
    EXPECT_EQ(system_->calls(window.get()).kept_above.back(), false) << "an ordinary window";
    set_shows_in_taskbar(*window, context_, false);
    EXPECT_EQ(window->winId(), native);
    EXPECT_EQ(system_->calls(window.get()).skip_taskbar, true);
    EXPECT_EQ(system_->calls(window.get()).kept_above.back(), true);
}

TEST_F(ChromeTest, ResizesKeepTheTopEdgeAndCentre) {
    const auto window = frameless(800, 540);
    window->move(100, 40);
    ASSERT_TRUE(set_window_size(window.get(), 560, 72));
    // The widget shrinks from 916 to 676 pixels wide, and half of the 240 difference moves the
    // left edge from 100 to 220. The top edge stays at 40.
    EXPECT_EQ(window->geometry(), QRect(220, 40, 560 + 116, 72 + 116));
    // An odd shrink moves the left edge by half, rounded toward zero.
    ASSERT_TRUE(set_window_size(window.get(), 557, 72));
    // The width drops by 3, and half of that, 1.5, becomes 1: 220 + 1 = 221.
    EXPECT_EQ(window->x(), 221);
    // Caller sizes that make no sense clamp to one pixel.
    ASSERT_TRUE(set_window_size(window.get(), std::numeric_limits<double>::quiet_NaN(), -4));
    EXPECT_EQ(content_size(*window), QSize(1, 1));
    EXPECT_FALSE(set_window_size(nullptr, 10, 10));
}

TEST_F(ChromeTest, AStandardFrameWindowGetsItsClientSize) {
    QWidget framed;
    // Registration comes first, because make_window_frameless() must already find the window
    // registered to return null and leave its frame alone. The size then applies to the widget
    // itself, with no margin added.
    register_standard_frame_window(&framed);
    EXPECT_EQ(make_window_frameless(framed, context_), nullptr);
    decorate_new_window(framed, context_, true);
    ASSERT_TRUE(set_window_size(&framed, 600, 400));
    EXPECT_EQ(framed.size(), QSize(600, 400));
    EXPECT_FALSE(framed.windowFlags().testFlag(Qt::FramelessWindowHint));
}

// The window as drawn, with the shadow in its margin.
QImage drawn(QWidget& window) {
    // ARGB32 holds colours that are not multiplied by their alpha, so a translucent pixel can be
    // compared with the plain background colour and its alpha read directly.
    return window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST_F(ChromeTest, ShadowFallsBelowAndIsRedrawnOnlyForNewSizes) {
    const auto window = frameless(400, 300);
    const QImage image = drawn(*window);
    ASSERT_EQ(image.size(), QSize(516, 416));
    // The content's background, the frame border's pixel, and the shadow below and above.
    EXPECT_EQ(image.pixelColor(258, 208), QColor(0x19, 0x19, 0x19));
    // Rows 368 and 47 each have ten rows between them and the content, so the difference in alpha
    // comes from the shadow's downward shift and not from distance.
    EXPECT_GT(qAlpha(image.pixel(258, 58 + 300 + 10)), qAlpha(image.pixel(258, 58 - 11)));
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);

    const WindowChrome* chrome = WindowChrome::of(window.get());
    // The key identifies the raster's contents and is read after a first drawing. Each later check
    // draws again first, so that a shadow refreshed during painting has had its chance to change.
    const qint64 first = chrome->shadow().raster.cacheKey();
    window->move(window->pos() + QPoint(30, 20));
    (void)drawn(*window);
    EXPECT_EQ(chrome->shadow().raster.cacheKey(), first);
    ASSERT_TRUE(set_window_size(window.get(), 401, 300));
    (void)drawn(*window);
    EXPECT_NE(chrome->shadow().raster.cacheKey(), first);
    // The cache is keyed by the content size, without the margins.
    EXPECT_EQ(chrome->shadow().cached_size, QSize(401, 300));
}

TEST_F(ChromeTest, BackdropOnlyWhenTheCompositorBlurs) {
    for (const bool blur : {false, true}) {
        SCOPED_TRACE(blur ? "blur" : "no blur");
        system_->blur = blur;
        const auto window = frameless(800, 540);
        // Transparency counts as off exactly when the compositor cannot blur, and the background
        // is then opaque.
        EXPECT_EQ(transparency_off(context_), !blur);
        register_translucent_window(*window, context_);
        const WindowChrome* chrome = WindowChrome::of(window.get());
        EXPECT_EQ(chrome->background(),
                  blur ? QColor(0x19, 0x19, 0x19, 0xCC) : QColor(0x19, 0x19, 0x19));
        EXPECT_EQ(system_->calls(window.get()).blur_region.empty(), !blur);
        // The middle of the content: 58 + 400 across and 58 + 270 down.
        EXPECT_EQ(drawn(*window).pixelColor(458, 328).alpha(), blur ? 0xCC : 0xFF);
    }
}

TEST_F(ChromeTest, PlacedOnThePointersMonitor) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect work = screen->availableGeometry();
    const auto window = frameless(400, 300);
    place_on_cursor_monitor(*window, 540);
    // Centred as if 540 tall plus the margins, each counted one more.
    const int height = std::min(540 + 59 + 59, work.height());
    // On an 800 × 800 work area at the origin, x is (800 - 516) / 2 = 142 and y is (800 - 658) / 2
    // = 71. The window's real height of 416 would give 192, so the height passed in decides the
    // position.
    EXPECT_EQ(window->x(), work.x() + (work.width() - 516) / 2);
    EXPECT_EQ(window->y(), work.y() + (work.height() - height) / 2);
}

}  // namespace
}  // namespace vorlamen::window
