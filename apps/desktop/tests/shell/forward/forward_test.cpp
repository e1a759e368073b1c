/*
 * Checks which windows count as the application's, which one is brought forward and which one an
 * alert goes to. The tests note windows in the context's globals, may name one as command window
 * or toast, and then ask app_windows, show_app or alert_window. GoogleTest builds the fixture anew
 * for each test, so no windows or counts carry over.
 */
#include "shell/forward/forward.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <memory>

#include "framework/testing/fake_scheduler.h"
#include "shell/globals/standard_frame.h"
#include "shell/globals/window_globals.h"
#include "window/ordered_out.h"
#include "window/toast.h"

namespace vorlamen::shell {
namespace {

class ForwardTest : public ::testing::Test {
  protected:
    // A window of the application, as an opener makes it.
    std::unique_ptr<QWidget> app_window() {
        auto window = std::make_unique<QWidget>();
        window->resize(300, 200);
        note_app_window(window.get());
        return window;
    }

    void set_toast(QWidget* window) {
        window::ToastState state;
        state.window = window;
        context_.globals().set(std::move(state));
    }

    // Declared before context_, which is built from it and so has to be destroyed first.
    framework::testing::FakeScheduler scheduler_;
    framework::AppContext context_{*framework::Application::instance(), scheduler_};
};

TEST_F(ForwardTest, AppWindowsAreTheNotedOnesOldestFirstWithoutTheToast) {
    auto first = app_window();
    auto toast = app_window();
    auto framed = std::make_unique<QWidget>();
    // Registering a standard frame also notes the window, so framed is listed without a call of
    // note_app_window.
    register_standard_frame_window(framed.get());
    auto gone = app_window();
    QWidget stray;  // never noted: a menu or tooltip of Qt's own
    set_toast(toast.get());
    // A destroyed window has to drop out of the list by itself, as nothing here takes it off.
    gone.reset();

    EXPECT_EQ(app_windows(context_.globals()), (std::vector<QWidget*>{first.get(), framed.get()}));
}

TEST_F(ForwardTest, WithoutWindowsShowAppOpensTheFirstWindowOnce) {
    show_app(context_);  // nothing installed: nothing happens
    int opened = 0;
    set_open_first_window(context_, [&](framework::AppContext&) { opened += 1; });
    show_app(context_);
    EXPECT_EQ(opened, 1);
    // The generation counts showings of the command window, so opening the first window or showing
    // another one leaves it at 0.
    EXPECT_EQ(show_generation(context_.globals()), 0U);

    auto other = app_window();
    show_app(context_);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(other->isVisible());
    EXPECT_EQ(show_generation(context_.globals()), 0U);
}

TEST_F(ForwardTest, TheCommandWindowComesBackFromOrderedOutAndCounts) {
    int opened = 0;
    set_open_first_window(context_, [&](framework::AppContext&) { opened += 1; });
    auto other = app_window();
    auto command = app_window();
    set_command_window_handle(context_, command.get());
    command->show();
    // Ordering out hides the window and keeps a record of it; show_app has to undo both.
    window::order_out_window(*command, context_);
    ASSERT_FALSE(command->isVisible());

    show_app(context_);
    EXPECT_TRUE(command->isVisible());
    EXPECT_FALSE(other->isVisible());
    EXPECT_FALSE(window::ordered_out_contains(*command, context_));
    EXPECT_EQ(show_generation(context_.globals()), 1U);
    // The window is visible already, but the call counts all the same: 1 becomes 2.
    show_app(context_);
    EXPECT_EQ(show_generation(context_.globals()), 2U);
    EXPECT_EQ(opened, 0);
}

TEST_F(ForwardTest, AlertWindowPrefersTheActiveThenTheCommandThenTheFirst) {
    EXPECT_EQ(alert_window(context_.globals()), nullptr);
    auto first = app_window();
    EXPECT_EQ(alert_window(context_.globals()), first.get());
    auto command = app_window();
    set_command_window_handle(context_, command.get());
    EXPECT_EQ(alert_window(context_.globals()), command.get());

    auto active = app_window();
    active->show();
    active->activateWindow();
    // Activation arrives through the event loop, so the test waits for it before asking again.
    ASSERT_TRUE(QTest::qWaitForWindowActive(active.get()));
    EXPECT_EQ(alert_window(context_.globals()), active.get());

    // An active window that is not the application's (the toast) is passed over.
    set_toast(active.get());
    EXPECT_EQ(alert_window(context_.globals()), command.get());
}

}  // namespace
}  // namespace vorlamen::shell
