/*
 * Opens windows through a separate X client and checks which process id is reported for the one in
 * front. Each table row starts its own client, waits for its "ready" line and asks the same
 * foreground object, so that object must follow the changes. A last test checks the answer without
 * a display.
 */
#include "platform/foreground_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host_name.h"
#include "x11_test_support.h"

namespace vorlamen::platform {
namespace {

using x11_testing::Client;

TEST(ForegroundWindowX11, ThePidOfTheWindowInFront) {
    const std::string host = host_name().value_or("");
    ASSERT_FALSE(host.empty());
    const auto foreground = open_foreground_window();
    struct Row {
        const char* name;
        std::vector<std::string> arguments;
        std::optional<pid_t> process;
    };
    // A pid counts only when the window also names this host: 4242 is reported, 4244 from another
    // machine is not.
    const std::vector<Row> rows{
        {"focus, this host", {"window", "4242", host}, 4242},
        {"active window, this host", {"window", "4243", host, "active"}, 4243},
        {"another host", {"window", "4244", "elsewhere.example"}, std::nullopt},
        {"no machine", {"window", "4245", "-"}, std::nullopt},
        {"no pid", {"window", "-", host}, std::nullopt},
        {"pid 0", {"window", "0", host}, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Client window(row.arguments);
        ASSERT_EQ(window.first_line().substr(0, 5), "ready");
        EXPECT_EQ(foreground->foreground_process(), row.process);
    }
}

TEST(ForegroundWindowX11, NoDisplayIsUnknown) {
    const char* saved = std::getenv("DISPLAY");
    const std::string display = saved != nullptr ? saved : "";
    ::unsetenv("DISPLAY");
    EXPECT_EQ(open_foreground_window()->foreground_process(), std::nullopt);
    ::setenv("DISPLAY", display.c_str(), 1);
}

}  // namespace
}  // namespace vorlamen::platform
