/*
 * Checks which windows count as the application's own, and when a show or toggle request opens,
 * shows or hides one or goes to a browser instead. Each test gets a fresh context, whose globals
 * hold what the calls read and change: the noted windows, the toast, the foreground query, the
 * popup requester and the show generation. The toggle tests set the process in front, call
 * `toggle_app`, then advance the fake scheduler so that a pending hide takes effect. Requests sent
 * through the channel lead to the same showing and hiding, but only once the event loop has run.
 */
#include "shared/forward/forward.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <unistd.h>

#include <memory>
#include <optional>
#include <vector>

#include "base/globals/standard_frame.h"
#include "base/globals/window_globals.h"
#include "framework/channel.h"
#include "framework/testing/fake_scheduler.h"
#include "platform/testing/fixed_foreground.h"
#include "shared/forward/hide_app.h"
#include "window/ordered_out.h"
#include "window/toast.h"

namespace vorlamen::shell {
namespace {

class ForwardTest : public ::testing::Test {
  protected:
    // A window of the application, as an opener makes it.
    std::unique_ptr<QWidget> app_window() {
        // The caller owns the window and only its pointer is noted, so a test can destroy it early
        // to get a noted window that is gone.
        auto window = std::make_unique<QWidget>();
        window->resize(300, 200);
        note_app_window(window.get());
        return window;
    }

    void set_toast(QWidget* window) {
        // `set` puts this state in place of an earlier one, so one window at a time is the toast.
        window::ToastState state;
        state.window = window;
        context_.globals().set(std::move(state));
    }

    framework::testing::FakeScheduler scheduler_;
    // Built from `scheduler_`, so it must be declared after it; it is then also destroyed before
    // it.
    framework::AppContext context_{*framework::Application::instance(), scheduler_};
};

TEST_F(ForwardTest, AppWindowsAreTheNotedOnesOldestFirstWithoutTheToast) {
    auto first = app_window();
    auto toast = app_window();
    auto framed = std::make_unique<QWidget>();
    // Registering a standard frame also notes the window: `framed` is expected in the list without
    // a `note_app_window` call.
    register_standard_frame_window(framed.get());
    auto gone = app_window();
    QWidget stray;  // never noted: a menu or tooltip of Qt's own
    set_toast(toast.get());
    gone.reset();

    // The order of noting is first, toast, framed, gone. The toast is skipped and the destroyed
    // window drops out, which leaves first and framed, compared in that order.
    EXPECT_EQ(app_windows(context_.globals()), (std::vector<QWidget*>{first.get(), framed.get()}));
}

TEST_F(ForwardTest, WithoutWindowsShowAppOpensTheFirstWindowOnce) {
    show_app(context_);  // nothing installed: nothing happens
    int opened = 0;
    set_open_first_window(context_, [&](framework::AppContext&) { opened += 1; });
    show_app(context_);
    EXPECT_EQ(opened, 1);
    // The generation counts call-ups of the command window. Opening the first window, or showing
    // another one as below, leaves it at 0.
    EXPECT_EQ(show_generation(context_.globals()), 0U);

    // A noted window, though still hidden, is enough for `show_app` to show it rather than call
    // the opener again.
    auto other = app_window();
    show_app(context_);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(other->isVisible());
    EXPECT_EQ(show_generation(context_.globals()), 0U);
}

TEST_F(ForwardTest, TheCommandWindowComesBackFromOrderedOutAndCounts) {
    int opened = 0;
    set_open_first_window(context_, [&](framework::AppContext&) { opened += 1; });
    // Noted before the command window, yet it must stay hidden: age decides only when there is no
    // command window.
    auto other = app_window();
    auto command = app_window();
    set_command_window_handle(context_, command.get());
    command->show();
    // Ordering out both hides the window and records it, and `show_app` has to undo the two
    // together.
    window::order_out_window(*command, context_);
    ASSERT_FALSE(command->isVisible());

    show_app(context_);
    EXPECT_TRUE(command->isVisible());
    EXPECT_FALSE(other->isVisible());
    EXPECT_FALSE(window::ordered_out_contains(*command, context_));
    EXPECT_EQ(show_generation(context_.globals()), 1U);
    // The window is already visible here and the call still counts, so the generation follows
    // requests and not changes of visibility.
    show_app(context_);
    EXPECT_EQ(show_generation(context_.globals()), 2U);
    EXPECT_EQ(opened, 0);
}

TEST_F(ForwardTest, AlertWindowPrefersTheActiveThenTheCommandThenTheFirst) {
    EXPECT_EQ(alert_window(context_.globals()), nullptr);
    auto first = app_window();
    EXPECT_EQ(alert_window(context_.globals()), first.get());
    // Noted second, so it can win over `first` only by being the command window.
    auto command = app_window();
    set_command_window_handle(context_, command.get());
    EXPECT_EQ(alert_window(context_.globals()), command.get());

    auto active = app_window();
    active->show();
    active->activateWindow();
    // Activation arrives through the event loop, so the preference for the active window can be
    // checked only after this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(active.get()));
    EXPECT_EQ(alert_window(context_.globals()), active.get());

    // An active window that is not the application's (the toast) is passed over.
    set_toast(active.get());
    EXPECT_EQ(alert_window(context_.globals()), command.get());
}

// A stand-in for the browser bridge: records whom it was asked for and answers as told.
class RecordingPopups final : public PopupRequester {
  public:
    explicit RecordingPopups(bool answer) : answer_(answer) {}
    bool request_popup(pid_t browser_process) override {
        asked.push_back(browser_process);
        return answer_;
    }
    std::vector<pid_t> asked;

  private:
    bool answer_;
};

// Adds a hidden command window and a foreground query with a settable answer. The test keeps its
// own hold on `foreground_`, so setting it later changes what the next toggle sees.
class ToggleTest : public ForwardTest {
  protected:
    void SetUp() override {
        command_ = app_window();
        set_command_window_handle(context_, command_.get());
        context_.globals().set(ForegroundWindowGlobal{foreground_});
    }

    // Leaves the command window shown and active, the state in which a toggle hides it. A failed
    // assert ends this helper, not the test that called it.
    void make_ours_active() {
        command_->show();
        command_->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor(
            [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }));
        // The offscreen platform keeps a hidden window as its focus window, so activating it
        // again changes nothing there: the application is told directly.
        QApplication::setActiveWindow(command_.get());
        ASSERT_EQ(QApplication::activeWindow(), command_.get());
    }

    // Remembers a page, so that a test can tell whether the toggle kept or forgot it.
    void set_page() {
        auto url = vault::parse_url("https://bank.example/login");
        ASSERT_TRUE(url);
        command::details::set_foreground_context(context_, *url);
    }

    // Lets `hide_app` finish: it takes the windows away once the caller has returned.
    void settle() { scheduler_.advance(std::chrono::milliseconds(1)); }

    std::shared_ptr<platform::testing::FixedForeground> foreground_ =
        std::make_shared<platform::testing::FixedForeground>();
    std::unique_ptr<QWidget> command_;
};

// A toggle hides only when a window of ours is active and the process in front is this one or
// unknown. A different process is offered the popup first, and the command window shows if that is
// declined or there is no requester.
TEST_F(ToggleTest, TheProcessInFrontDecides) {
    constexpr pid_t browser = 4242;
    enum class Requester { Absent, Takes, Declines };
    enum class Outcome { Hidden, Shown, HandedOver };
    struct Row {
        const char* name;
        std::optional<pid_t> front;  // -1: this process
        bool ours_active;
        Requester requester;
        Outcome outcome;
        std::vector<pid_t> asked;
    };
    const std::vector<Row> rows{
        {"ours in front", -1, true, Requester::Takes, Outcome::Hidden, {}},
        // Wayland and desktops that do not tell: an active window of ours is in front.
        {"unknown, ours active", std::nullopt, true, Requester::Takes, Outcome::Hidden, {}},
        {"unknown, nothing of ours", std::nullopt, false, Requester::Takes, Outcome::Shown, {}},
        {"this process without an active window", -1, false, Requester::Takes, Outcome::Shown, {}},
        {"a browser that takes it",
         browser,
         false,
         Requester::Takes,
         Outcome::HandedOver,
         {browser}},
        {"a browser that does not", browser, false, Requester::Declines, Outcome::Shown, {browser}},
        {"no bridge", browser, false, Requester::Absent, Outcome::Shown, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one fixture, so each starts with the window hidden and no hide left
        // pending from the row before.
        command_->hide();
        settle();
        if (row.ours_active) {
            make_ours_active();
        }
        // An empty optional never equals -1, so the unknown rows pass `nullopt` on. -1 becomes
        // this process's id, and 4242 goes through unchanged.
        foreground_->set(row.front == -1 ? std::optional<pid_t>(::getpid()) : row.front);
        // Made for the `Absent` row too, where it is not installed, so that `asked` can be
        // compared in each row; there it stays empty.
        auto popups = std::make_shared<RecordingPopups>(row.requester == Requester::Takes);
        context_.globals().set(
            PopupRequesterGlobal{row.requester == Requester::Absent ? nullptr : popups});
        set_page();
        // Rows that show the window raise the count for those after them, so each row is measured
        // from its own start.
        const auto generation = show_generation(context_.globals());

        toggle_app(context_, 1234);
        settle();

        EXPECT_EQ(popups->asked, row.asked);
        switch (row.outcome) {
            case Outcome::Hidden:
                EXPECT_FALSE(command_->isVisible());
                EXPECT_EQ(show_generation(context_.globals()), generation);
                break;
            case Outcome::Shown:
                EXPECT_TRUE(command_->isVisible());
                EXPECT_EQ(show_generation(context_.globals()), generation + 1);
                // The page the previous call-up was for no longer holds.
                EXPECT_FALSE(command::details::foreground_context(context_.globals()));
                break;
            case Outcome::HandedOver:
                EXPECT_FALSE(command_->isVisible());
                EXPECT_EQ(show_generation(context_.globals()), generation);
                // The page survives a hand-over, whereas showing the command window forgets it.
                EXPECT_TRUE(command::details::foreground_context(context_.globals()));
                break;
        }
    }
}

TEST_F(ToggleTest, WithoutAForegroundQueryOnlyOurActiveWindowCounts) {
    // Replaces the query that `SetUp` installed with an empty one. The first toggle then finds no
    // active window and shows; the second finds ours active and hides.
    context_.globals().set(ForegroundWindowGlobal{});
    toggle_app(context_);
    settle();
    EXPECT_TRUE(command_->isVisible());
    make_ours_active();
    toggle_app(context_);
    settle();
    EXPECT_FALSE(command_->isVisible());
}

TEST_F(ToggleTest, InstanceRequestsAreAnsweredInOrderUntilTheChannelCloses) {
    // This process stays in front throughout, so the toggles below depend on whether a window of
    // ours is active.
    foreground_->set(::getpid());
    auto [sender, receiver] =
        framework::make_channel<InstanceRequest>(framework::ChannelCapacity::Unbounded);
    framework::ForegroundTask task =
        watch_instance_requests(context_, std::move(receiver), context_.root());

    // "--start-hidden" leaves everything as it is.
    ASSERT_TRUE(sender.send(InstanceRequest::Hidden));
    QCoreApplication::processEvents();
    EXPECT_FALSE(command_->isVisible());
    EXPECT_EQ(show_generation(context_.globals()), 0U);

    ASSERT_TRUE(sender.send(InstanceRequest::Show));
    QCoreApplication::processEvents();
    EXPECT_TRUE(command_->isVisible());
    EXPECT_EQ(show_generation(context_.globals()), 1U);
    // The next toggle hides only if this window is active; without the wait it could show it again
    // instead.
    ASSERT_TRUE(QTest::qWaitForWindowActive(command_.get()));

    // "--toggle" while in front hides; again shows.
    ASSERT_TRUE(sender.send(InstanceRequest::Toggle));
    QCoreApplication::processEvents();
    settle();
    EXPECT_FALSE(command_->isVisible());
    ASSERT_TRUE(sender.send(InstanceRequest::Toggle));
    QCoreApplication::processEvents();
    EXPECT_TRUE(command_->isVisible());
    // Two call-ups so far, the `Show` and the second `Toggle`; `Hidden` and the toggle that hid
    // the window add nothing.
    EXPECT_EQ(show_generation(context_.globals()), 2U);

    // Assigning an empty sender drops the last real one, which closes the channel; the task then
    // ends on the next run of the event loop.
    sender = framework::Sender<InstanceRequest>();
    QCoreApplication::processEvents();
    EXPECT_FALSE(task.active());
}

TEST_F(ToggleTest, BringWindowForwardNeitherMovesNorCounts) {
    auto other = app_window();
    other->move(40, 50);
    other->show();
    window::order_out_window(*other, context_);
    // Read after the window is ordered out, so a difference could only come from bringing it back.
    const QPoint where = other->pos();
    bring_window_forward(*other, context_);
    EXPECT_TRUE(other->isVisible());
    EXPECT_FALSE(window::ordered_out_contains(*other, context_));
    EXPECT_EQ(other->pos(), where);
    EXPECT_EQ(show_generation(context_.globals()), 0U);
}

}  // namespace
}  // namespace vorlamen::shell
