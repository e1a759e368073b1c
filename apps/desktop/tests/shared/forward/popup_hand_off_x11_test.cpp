// The toggle's hand-off to a browser in front, on a real X server under openbox: an independent
// X client (python3-xlib) owns the window in front with a chosen `_NET_WM_PID` and
// `WM_CLIENT_MACHINE`, and a stand-in takes the popup requests.

#include <gtest/gtest.h>

#include <unistd.h>
#include <QApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/globals/standard_frame.h"
#include "base/globals/window_globals.h"
#include "design/start_up.h"
#include "framework/channel.h"
#include "framework/testing/fake_scheduler.h"
#include "platform/foreground_window.h"
#include "platform/host_name.h"
#include "platform/testing/child_process.h"
#include "platform/testing/x11_wait.h"
#include "shared/forward/forward.h"
#include "shared/forward/hide_app.h"
#include "window/toast.h"

namespace vorlamen::shell {
namespace {

using platform::testing::ChildProcess;

// Waits for `done` while the event loop runs.
template <class Done>
bool wait_until(Done done) {
    return QTest::qWaitFor(done, platform::testing::x11_wait_bound_ms);
}

// Activates the window `id` through openbox: true once it is the active window.
bool activate(const std::string& id) {
    const std::string command = std::string(VORLAMEN_SYSTEM_PYTHON) + " " + VORLAMEN_X11_CLIENT +
                                " activate " + id + " >/dev/null";
    return std::system(command.c_str()) == 0;
}

class RecordingPopups final : public PopupRequester {
  public:
    bool request_popup(pid_t browser_process) override {
        asked.push_back(browser_process);
        return answer;
    }
    std::vector<pid_t> asked;
    bool answer = true;
};

// Each suite runs under an openbox of its own.
class UnderOpenbox : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        window_manager_ = new ChildProcess({VORLAMEN_SYSTEM_PYTHON, VORLAMEN_WINDOW_MANAGER},
                                           {.read_output = true, .terminate = true});
        ASSERT_EQ(window_manager_->line(), "ready");
    }
    static void TearDownTestSuite() {
        delete window_manager_;
        window_manager_ = nullptr;
    }

    framework::testing::FakeScheduler scheduler_;
    framework::AppContext context_{*framework::Application::instance(), scheduler_};

  private:
    static ChildProcess* window_manager_;
};

ChildProcess* UnderOpenbox::window_manager_ = nullptr;

class PopupHandOffX11 : public UnderOpenbox {
  protected:
    void SetUp() override {
        command_.resize(560, 72);
        note_app_window(&command_);
        set_command_window_handle(context_, &command_);
        context_.globals().set(ForegroundWindowGlobal{foreground_});
        context_.globals().set(PopupRequesterGlobal{popups_});
    }

    // Maps the client's window and makes it the active one; null when it does not come up.
    std::unique_ptr<ChildProcess> window_in_front(const std::string& pid,
                                                  const std::string& machine) {
        auto client = std::make_unique<ChildProcess>(
            std::vector<std::string>{VORLAMEN_SYSTEM_PYTHON, VORLAMEN_X11_CLIENT, "window", pid,
                                     machine},
            ChildProcess::Options{.read_output = true});
        const std::string ready = client->line();
        if (ready.rfind("ready ", 0) != 0) {
            ADD_FAILURE() << "the X client did not come up: " << ready;
            return nullptr;
        }
        const std::string id = ready.substr(6);
        if (!activate(id)) {
            ADD_FAILURE() << "could not activate the client's window";
        }
        return client;
    }

    void set_page() {
        auto url = vault::parse_url("https://bank.example/login");
        ASSERT_TRUE(url);
        command::details::set_foreground_context(context_, *url);
    }

    std::shared_ptr<platform::ForegroundWindow> foreground_ = platform::open_foreground_window();
    std::shared_ptr<RecordingPopups> popups_ = std::make_shared<RecordingPopups>();
    QWidget command_;
};

TEST_F(PopupHandOffX11, ABrowserInFrontGetsThePopupOnce) {
    const std::string host = platform::host_name().value_or("");
    const auto client = window_in_front("4242", host);
    ASSERT_TRUE(client);
    ASSERT_TRUE(wait_until([&] { return foreground_->foreground_process() == pid_t{4242}; }));

    toggle_app(context_);
    EXPECT_EQ(popups_->asked, std::vector<pid_t>{4242});
    EXPECT_FALSE(command_.isVisible());
}

TEST_F(PopupHandOffX11, ABrowserThatDoesNotTakeItShowsTheCommandWindow) {
    const std::string host = platform::host_name().value_or("");
    const auto client = window_in_front("4243", host);
    ASSERT_TRUE(client);
    ASSERT_TRUE(wait_until([&] { return foreground_->foreground_process() == pid_t{4243}; }));
    popups_->answer = false;
    set_page();

    toggle_app(context_);
    EXPECT_EQ(popups_->asked, std::vector<pid_t>{4243});
    EXPECT_TRUE(command_.isVisible());
    EXPECT_FALSE(command::details::foreground_context(context_.globals()));
    EXPECT_EQ(show_generation(context_.globals()), 1U);
    EXPECT_TRUE(wait_until([&] { return command_.isActiveWindow(); }));
    command_.hide();
}

TEST_F(PopupHandOffX11, WindowsThatNameNoProcessHereShowWithoutAsking) {
    struct Row {
        const char* name;
        std::string pid;
        std::string machine;
    };
    const std::vector<Row> rows{
        {"another host", "4244", "elsewhere.example"},
        {"no pid", "-", platform::host_name().value_or("")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto client = window_in_front(row.pid, row.machine);
        ASSERT_TRUE(client);
        ASSERT_FALSE(foreground_->foreground_process());

        toggle_app(context_);
        EXPECT_TRUE(popups_->asked.empty());
        EXPECT_TRUE(command_.isVisible());
        command_.hide();
    }
}

// A later copy's request while the toast is the one window on screen: the toast is no window of
// the application's, so the first window opens as on an empty screen.
TEST_F(UnderOpenbox, ARequestWithOnlyAToastOpenOpensTheFirstWindow) {
    design::start_design(context_);
    ASSERT_TRUE(window::show_toast(QStringLiteral("Copied"), std::nullopt, nullptr, context_));
    const QPointer<QWidget> toast = context_.globals().find<window::ToastState>()->window;
    ASSERT_TRUE(toast);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(toast.data(), platform::testing::x11_wait_bound_ms));

    std::vector<QPointer<QWidget>> opened;
    set_open_first_window(context_, [&opened](framework::AppContext& context) {
        auto* window = new QWidget();
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->resize(848, 672);
        note_app_window(window);
        opened.emplace_back(window);
        bring_window_forward(*window, context);
    });
    // Whatever the outcome, nothing stays open for the next test.
    const auto close_all = qScopeGuard([&] {
        for (const QPointer<QWidget>& window : opened) {
            if (window) {
                window->close();
            }
        }
        if (toast) {
            toast->close();
        }
    });
    auto [sender, receiver] =
        framework::make_channel<InstanceRequest>(framework::ChannelCapacity::Unbounded);
    framework::ForegroundTask task =
        watch_instance_requests(context_, std::move(receiver), context_.root());

    ASSERT_TRUE(sender.send(InstanceRequest::Show));
    ASSERT_TRUE(wait_until([&] { return opened.size() == 1 && opened[0]->isActiveWindow(); }));
    EXPECT_TRUE(toast->isVisible());
    EXPECT_FALSE(toast->isActiveWindow());

    // Once it is open, the next request brings that window back instead of opening another.
    opened[0]->hide();
    ASSERT_TRUE(sender.send(InstanceRequest::Show));
    ASSERT_TRUE(wait_until([&] { return opened[0]->isVisible() && opened[0]->isActiveWindow(); }));
    EXPECT_EQ(opened.size(), 1U);
}

}  // namespace
}  // namespace vorlamen::shell
