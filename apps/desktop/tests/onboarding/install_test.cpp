// Install on the Extension step over the program's ports: a detected browser is started with the
// store address as its only argument, a placeholder row goes to xdg-open.

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QObject>
#include <QThread>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "framework/app_context.h"
#include "framework/testing/fake_scheduler.h"
#include "onboarding/onboarding.h"
#include "platform/testing/stub_programs.h"

namespace vorlamen::onboarding {
namespace {

namespace fs = std::filesystem;

constexpr shell::store_page::StorePage page{"https://store.example/detail/",
                                            "abcdefghijklmnopabcdefghijklmnop"};
// The two parts of page joined with nothing between them, which is why the first part ends in a
// slash.
constexpr std::string_view address =
    "https://store.example/detail/abcdefghijklmnopabcdefghijklmnop";

// Writes its arguments, one a line, to "<its name>.args" beside it once it ran.
constexpr std::string_view recorder =
    "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args.tmp\"\nmv \"$0.args.tmp\" "
    "\"$0.args\"";

class InstallTest : public ::testing::Test {
  protected:
    // The stubs go to the front of PATH, so a lookup by name meets them before a real browser or
    // xdg-open. The old PATH stays behind them because the recorder script needs mv.
    InstallTest() {
        stubs_.script("microsoft-edge", recorder);
        stubs_.script("google-chrome", recorder);
        stubs_.script("xdg-open", recorder);
        // Copied into a string at once, since the pointer from getenv may not survive the setenv
        // below.
        if (const char* path = std::getenv("PATH")) {
            old_path_ = path;
        }
        ::setenv("PATH", (stubs_.path().string() + ":" + old_path_).c_str(), 1);
    }
    // Puts the old value back for later tests in the same process.
    ~InstallTest() override { ::setenv("PATH", old_path_.c_str(), 1); }

    // The arguments `name` was started with, once it wrote them (a few seconds at most).
    [[nodiscard]] std::vector<std::string> arguments_of(const std::string& name) const {
        // The recorder moves its finished file to this name, so once the file exists it is
        // complete.
        const fs::path file = stubs_.path() / (name + ".args");
        const QDeadlineTimer deadline(5000);
        // The stub runs as a process of its own, so this looks every 10 ms for up to 5000 ms.
        // After that the file cannot be opened and the result is empty, which fails the caller's
        // comparison instead of hanging the test.
        while (!fs::exists(file) && !deadline.hasExpired()) {
            QThread::msleep(10);
        }
        std::ifstream in(file);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    // Puts a controller on a list holding just the Extension step, with `browsers` as its rows, so
    // install(n) means entry n. A second call would replace the controller behind an earlier
    // reference.
    OnboardingController& make(std::vector<BrowserEntry> browsers) {
        Onboarding state;
        state.steps = {OnboardingStep::Extension};
        state.step = OnboardingStep::Extension;
        state.browsers = std::move(browsers);
        view_.emplace(std::move(state), program_ports(context_, page), scheduler_, &owner_);
        return *view_;
    }

    platform::testing::StubFolder stubs_;
    std::string old_path_;
    framework::testing::FakeScheduler scheduler_;
    framework::AppContext context_{*framework::Application::instance(), scheduler_};
    QObject owner_;
    // Declared last, so the controller is destroyed before the owner, context and scheduler it was
    // built with.
    std::optional<OnboardingController> view_;
};

TEST_F(InstallTest, EdgeStartsWithTheStoreAddressAsItsOnlyArgument) {
    // Searches the stub folder alone, so browsers installed on the machine cannot add rows.
    const BrowserSearch search{{stubs_.path()},
                               [] { return std::optional<std::string>("microsoft-edge.desktop"); }};
    OnboardingController& view = make(detect_browsers(search));
    // std::get throws if another kind of page was drawn. The rows are copied out, as the drawing
    // is a temporary.
    const auto rows = std::get<ExtensionBody>(
                          std::get<StepPageDrawing>(render_page(view.state(), std::nullopt)).body)
                          .rows;
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(rows[0].name, "Microsoft Edge");
    EXPECT_EQ(rows[0].note, "Your default browser");
    EXPECT_EQ(rows[1].name, "Google Chrome");

    view.install(0);
    EXPECT_EQ(arguments_of("microsoft-edge"), std::vector<std::string>{std::string(address)});
    // Checked after Edge's arguments have arrived; right after install() no stub might have had
    // time to write.
    EXPECT_FALSE(fs::exists(stubs_.path() / "xdg-open.args"));
    EXPECT_FALSE(fs::exists(stubs_.path() / "google-chrome.args"));
}

TEST_F(InstallTest, APlaceholderRowGoesToTheDesktopsLinkHandler) {
    OnboardingController& view = make(placeholder_browsers());
    // The row has no path, so the microsoft-edge stub is not started although it is on PATH.
    view.install(2);  // Microsoft Edge, not found on this computer
    EXPECT_EQ(arguments_of("xdg-open"), std::vector<std::string>{std::string(address)});
    EXPECT_FALSE(fs::exists(stubs_.path() / "microsoft-edge.args"));
}

}  // namespace
}  // namespace vorlamen::onboarding
