/*
 * Checks how the default browser's desktop id is found, from the inside out. First come fixed
 * outputs given straight to the parser, then stub xdg-settings scripts run through the whole
 * lookup, and last the installed xdg-settings on a made-up home. In the first two stages an id of
 * nullopt means that no answer may be given, whether the output is unusable or the program failed.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop_settings.h"
#include "platform/testing/scoped_environment.h"
#include "platform/testing/stub_programs.h"

namespace vorlamen::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::StubFolder;

struct OutputCase {
    const char* name;
    std::string output;
    std::optional<std::string> id;
};

class DefaultBrowserOutputTest : public ::testing::TestWithParam<OutputCase> {};

TEST_P(DefaultBrowserOutputTest, ReadsTheFirstLine) {
    EXPECT_EQ(default_browser_id_from_output(GetParam().output), GetParam().id);
}

// The two rows with a NUL pass an explicit length, 12 and 11, because a plain literal would end at
// the NUL. The second has it after a good first line, which still voids the whole output. The row
// names become test names, so they may hold only letters, digits and underscores and must differ.
INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultBrowserOutputTest,
    ::testing::Values(OutputCase{"plain", "firefox-esr.desktop\n", "firefox-esr.desktop"},
                      OutputCase{"lower_cased_and_trimmed", "Com.Brave.Browser.desktop \t\r\n",
                                 "com.brave.browser.desktop"},
                      OutputCase{"first_line_only", "a.desktop\nb.desktop\n", "a.desktop"},
                      OutputCase{"no_line_feed", "x.desktop", "x.desktop"},
                      OutputCase{"empty", "", std::nullopt},
                      OutputCase{"blank_line", "  \n", std::nullopt},
                      OutputCase{"nul", std::string("a\0b.desktop\n", 12), std::nullopt},
                      OutputCase{"nul_later", std::string("a.desktop\n\0", 11), std::nullopt},
                      OutputCase{"not_utf8", "caf\xe9.desktop\n", std::nullopt},
                      OutputCase{"utf8_kept", "caf\xc3\xa9.desktop\n", "caf\xc3\xa9.desktop"}),
    [](const auto& info) { return std::string(info.param.name); });

struct StubCase {
    const char* name;
    const char* body;
    std::optional<std::string> id;
};

class DefaultBrowserStubTest : public ::testing::TestWithParam<StubCase> {};

TEST_P(DefaultBrowserStubTest, AsksXdgSettings) {
    const StubFolder stubs;
    stubs.script("bin/xdg-settings", GetParam().body);
    const std::vector<fs::path> folders{stubs.path() / "bin"};
    // The limits are small so that the failing stubs end quickly: the script that sleeps 30
    // seconds passes 300 ms, and the one printing 10240 bytes passes 4096.
    EXPECT_EQ(default_web_browser_id(folders, RunLimits{300ms, 4096}), GetParam().id);
}

// The first stub prints only when called with exactly "get default-web-browser"; the count of 2 in
// its test catches an extra argument. The stub that exits with 1 prints a usable id first, so the
// exit status alone must discard it.
INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultBrowserStubTest,
    ::testing::Values(
        StubCase{"prints",
                 R"([ "$1 $2 $#" = "get default-web-browser 2" ] && echo Microsoft-Edge.desktop)",
                 "microsoft-edge.desktop"},
        StubCase{"exits_1", "echo brave-browser.desktop; exit 1", std::nullopt},
        StubCase{"too_much", "head -c 10240 /dev/zero | tr '\\0' a", std::nullopt},
        StubCase{"too_slow", "sleep 30; echo brave-browser.desktop", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DefaultBrowser, NothingWithoutXdgSettings) {
    const StubFolder stubs;
    // The folder exists but is empty, so the search itself comes up with nothing.
    const std::vector<fs::path> folders{stubs.path()};
    EXPECT_EQ(default_web_browser_id(folders), std::nullopt);
}

// The real xdg-settings, on a home whose mimeapps.list makes Brave the browser.
TEST(DefaultBrowser, RealXdgSettingsReadsMimeapps) {
    if (!fs::exists("/usr/bin/xdg-settings")) {
        GTEST_SKIP() << "xdg-utils is not installed";
    }
    const StubFolder home;
    // The desktop entry's Exec names this stub, so the browser counts as installed on a machine
    // without Brave.
    home.script("bin/brave-browser", "");
    home.file(".local/share/applications/brave-browser.desktop",
              "[Desktop Entry]\nType=Application\nName=Brave\nExec=brave-browser %U\n");
    home.file(".config/mimeapps.list",
              "[Default Applications]\nx-scheme-handler/http=brave-browser.desktop\n"
              "x-scheme-handler/https=brave-browser.desktop\n");
    // Declared after the home folder and so destroyed before it: the variables are put back while
    // the folder they point to still exists.
    testing::ScopedEnvironment env;
    // The stub folder leads PATH, with the system folders kept for xdg-settings and the tools it
    // calls. The two XDG_*_DIRS point to folders that were never made, which keeps the machine's
    // own defaults out of the answer.
    env.set("HOME", home.path().string())
        .set("PATH", (home.path() / "bin").string() + ":/usr/bin:/bin")
        .set("XDG_CONFIG_HOME", (home.path() / ".config").string())
        .set("XDG_DATA_HOME", (home.path() / ".local/share").string())
        .set("XDG_CONFIG_DIRS", (home.path() / "etc").string())
        .set("XDG_DATA_DIRS", (home.path() / "share").string());
    // xdg-settings chooses its method by the desktop session it detects, so traces of the session
    // running the tests could lead it away from mimeapps.list.
    for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                             "GNOME_DESKTOP_SESSION_ID", "BROWSER", "XDG_UTILS_DEBUG_LEVEL"}) {
        env.unset(name);
    }
    EXPECT_EQ(default_web_browser_id(), "brave-browser.desktop");
}

}  // namespace
}  // namespace vorlamen::platform
