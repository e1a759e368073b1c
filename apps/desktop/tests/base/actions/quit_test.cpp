/*
 * Checks what ctrl-q does, with the real bindings installed and the quit handler given replaceable
 * hide and quit operations. Most of these tests tell the outcomes apart by the event loop's exit
 * status and a count of hides: 0 means that quit ran, 7 that the loop was still running after the
 * key. The last one runs the real hide operation on several windows.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "base/actions/bindings.h"
#include "base/globals/globals.h"
#include "framework/app_context.h"

namespace vorlamen {
namespace {

// Presses ctrl-q from inside the loop; a loop still running afterwards ends with 7.
int run_loop_pressing_ctrl_q(QWidget& target) {
    // Both the timer and the queued call are tied to this object. If the key ends the loop first,
    // destroying the guard discards the pending exit(7), so it can't end a later run in the same
    // test.
    QObject guard;
    QTimer::singleShot(0, &guard, [&target, &guard] {
        QTest::keyClick(&target, Qt::Key_Q, Qt::ControlModifier);
        // Queued and not called directly, because a direct exit(7) would overwrite the status that
        // a quit had just set.
        QMetaObject::invokeMethod(
            &guard, [] { QCoreApplication::exit(7); }, Qt::QueuedConnection);
    });
    return QCoreApplication::exec();
}

class QuitTest : public ::testing::Test {
  protected:
    QuitTest() {
        EXPECT_TRUE(context_.keymap().install(default_key_bindings()));
        framework::set_key_context(&window_, "CommandWindow");
    }

    framework::AppContext context_{*framework::Application::instance()};
    QWidget window_;
    int hides_ = 0;
};

TEST_F(QuitTest, PinnedHidesAndTheLoopRunsOn) {
    // The first operation hides and the second quits. Were quit called while pinned, the loop
    // would end with 0 instead of 7.
    auto handler =
        install_quit_handler(context_, {[this] { ++hides_; }, [] { QCoreApplication::exit(0); }});
    context_.globals().set(Pinned{true});
    EXPECT_EQ(run_loop_pressing_ctrl_q(window_), 7);
    EXPECT_EQ(hides_, 1);
}

TEST_F(QuitTest, NotPinnedOrAbsentEndsTheLoopWithStatusZero) {
    auto operations = hide_windows_or_quit();
    // Hiding is replaced by a counter while quit is the real operation. The first run has no
    // Pinned value at all and the second has false; both must quit.
    auto handler = install_quit_handler(context_, {[this] { ++hides_; }, operations.quit});
    EXPECT_EQ(run_loop_pressing_ctrl_q(window_), 0);
    context_.globals().set(Pinned{false});
    EXPECT_EQ(run_loop_pressing_ctrl_q(window_), 0);
    EXPECT_EQ(hides_, 0);
}

TEST_F(QuitTest, AViewOnTheChainTakesQuitFirst) {
    int quits = 0;
    auto handler = install_quit_handler(context_, {[this] { ++hides_; }, [&quits] { ++quits; }});
    // The handler on the window takes the action, so the app-level one must run neither operation.
    // With no quit to observe, no event loop is needed.
    context_.keys().on_action<Quit>(&window_,
                                    [](const Quit&) { return framework::Handling::Handled; });
    QTest::keyClick(&window_, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(hides_, 0);
}

TEST(HideWindowsOrQuit, HidesEveryVisibleTopLevelWindowButTheTrayIcon) {
    QWidget first;
    QWidget second;
    QWidget never_shown;
    // Flagged as Qt makes the tray icon it docks in an XEmbed tray.
    QWidget tray_icon(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
    first.show();
    second.show();
    tray_icon.show();
    hide_windows_or_quit().hide();
    EXPECT_FALSE(first.isVisible());
    EXPECT_FALSE(second.isVisible());
    EXPECT_FALSE(never_shown.isVisible());
    EXPECT_TRUE(tray_icon.isVisible());
}

}  // namespace
}  // namespace vorlamen
