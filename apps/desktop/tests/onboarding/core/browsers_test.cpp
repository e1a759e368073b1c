/*
 * Checks how installed browsers are recognised, searched for and ordered into rows. A desktop file
 * id is classified into a browser kind, programs are looked up in a list of folders, and
 * detect_browsers joins the two by putting the default first. A search that finds nothing gives
 * placeholder rows. The detection tests work on stub programs, and the last one also changes the
 * process's PATH and current folder.
 */
#include "onboarding/core/browsers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/executables.h"
#include "platform/testing/scoped_environment.h"
#include "platform/testing/stub_programs.h"

namespace vorlamen::onboarding {
namespace {

namespace fs = std::filesystem;
using platform::testing::StubFolder;
using K = BrowserKind;

// An id that fits no rule gives nullopt, not the nearest kind: "chromium" does not contain
// "chrome", so it stays unclassified.
TEST(ClassifyDefaultBrowser, FirstRuleThatHolds) {
    const std::pair<const char*, std::optional<K>> cases[] = {
        {"google-chrome.desktop", K::Chrome},
        {"Google-Chrome.desktop", K::Chrome},  // any letter case
        {"brave-browser.desktop", K::Brave},
        {"com.brave.Browser.desktop", K::Brave},
        {"brave-chrome.desktop", K::Brave},  // brave before chrome
        {"microsoft-edge.desktop", K::Edge},
        {"msedge.desktop", K::Edge},
        {"company.thebrowser.arc.desktop", K::Arc},
        {"arc.desktop", K::Arc},
        {"chromium.desktop", std::nullopt},
        {"firefox-esr.desktop", std::nullopt},
        {"search-arc.desktop", std::nullopt},  // "arc" only counts at the start
        {"", std::nullopt},
    };
    for (const auto& [id, kind] : cases) {
        EXPECT_EQ(classify_default_browser(id), kind) << id;
    }
}

TEST(Browsers, NamesAndPlaceholders) {
    EXPECT_EQ(browser_display_name(K::Chrome), "Google Chrome");
    EXPECT_EQ(browser_display_name(K::Edge), "Microsoft Edge");
    EXPECT_EQ(browser_icon(K::Arc), "browsers/arc.svg");
    // With no program names to look for, Arc cannot be found by a folder search, though its id is
    // classified and it has an icon.
    EXPECT_TRUE(browser_program_names(K::Arc).empty());
    const std::vector<BrowserEntry> four = placeholder_browsers();
    ASSERT_EQ(four.size(), 4U);
    for (std::size_t i = 0; i < four.size(); ++i) {
        // A placeholder has no path and is never the default; the kind alone tells the rows apart.
        EXPECT_EQ(four[i], (BrowserEntry{std::nullopt, false, browser_kinds_in_order[i]}));
    }
}

// Browser stubs in folders a PATH would name, and a stub default.
class DetectBrowsersTest : public ::testing::Test {
  protected:
    fs::path install(const std::string& folder, const std::string& name) {
        return stubs_.script(folder + "/" + name, "exit 0");
    }
    // The default id is given as a callable, and nullopt means that no default is known.
    BrowserSearch search(std::vector<fs::path> folders, std::optional<std::string> id) {
        return BrowserSearch{std::move(folders), [id] { return id; }};
    }

    StubFolder stubs_;
    fs::path one_ = stubs_.path() / "one";
    fs::path two_ = stubs_.path() / "two";
};

TEST_F(DetectBrowsersTest, DefaultFirstThenKindOrder) {
    const fs::path chrome = install("one", "google-chrome");
    const fs::path edge = install("two", "microsoft-edge");
    // Edge lies in the later folder and comes later in kind order, yet it leads as the default.
    // Without a default, Chrome is first again.
    EXPECT_EQ(detect_browsers(search({one_, two_}, "microsoft-edge.desktop")),
              (std::vector<BrowserEntry>{{edge, true, K::Edge}, {chrome, false, K::Chrome}}));
    EXPECT_EQ(detect_browsers(search({one_, two_}, std::nullopt)),
              (std::vector<BrowserEntry>{{chrome, false, K::Chrome}, {edge, false, K::Edge}}));
}

TEST_F(DetectBrowsersTest, OnlyWhatIsInstalled) {
    const fs::path brave = install("one", "brave");
    // The default id names Chrome, which is not installed: it gets no row, and Brave is not marked
    // default in its place.
    EXPECT_EQ(detect_browsers(search({one_}, "google-chrome.desktop")),
              (std::vector<BrowserEntry>{{brave, false, K::Brave}}));
}

TEST_F(DetectBrowsersTest, NothingInstalledGivesThePlaceholders) {
    fs::create_directories(one_);
    stubs_.file("one/google-chrome", "", 0644);  // not executable
    // The default id has no found program to mark, so even the placeholder for Brave stays
    // unmarked.
    EXPECT_EQ(detect_browsers(search({one_}, "brave-browser.desktop")), placeholder_browsers());
    EXPECT_EQ(detect_browsers(search({}, std::nullopt)), placeholder_browsers());
}

TEST_F(DetectBrowsersTest, FirstFolderWinsThenNameOrder) {
    install("one", "google-chrome");
    install("two", "google-chrome-stable");
    install("two", "brave");
    install("two", "brave-browser");
    // Chrome is taken from folder one although folder two has the preferred name. Both Brave names
    // are in folder two, so there the name order decides.
    const auto found = detect_browsers(search({one_, two_}, std::nullopt));
    ASSERT_EQ(found.size(), 2U);
    // The stable name comes first, but only within a folder.
    EXPECT_EQ(found[0].path, one_ / "google-chrome");
    EXPECT_EQ(found[1].path, two_ / "brave-browser");
    EXPECT_EQ(
        find_present_browser(std::vector<K>{K::Arc, K::Edge}, std::vector{one_, two_}, K::Edge),
        std::nullopt);
}

// From this process's PATH and a stub xdg-settings on it: a relative entry names the current
// folder's files, which are never started.
TEST_F(DetectBrowsersTest, SystemSearchSkipsRelativeEntries) {
    install("here/bin", "google-chrome");
    install("here/bin", "xdg-settings");
    const fs::path edge = install("two", "microsoft-edge");
    // The id is printed in mixed case and with a newline, and must still mark Edge as the default.
    stubs_.script("two/xdg-settings", "echo Microsoft-Edge.desktop");
    const fs::path before = fs::current_path();
    // From here "bin" and "./bin" lead to the stubs in here/bin, and the empty PATH entry means
    // the current folder. If the relative ones were kept, Chrome would be found and the silent
    // xdg-settings could answer first.
    fs::current_path(stubs_.path() / "here");
    platform::testing::ScopedEnvironment env;
    env.set("PATH", "bin:./bin::" + two_.string());
    const BrowserSearch system = system_browser_search();
    EXPECT_EQ(system.folders, (std::vector<fs::path>{two_}));
    // Runs before the folder is changed back, while a relative entry that slipped through would
    // still resolve.
    const auto found = detect_browsers(system);
    fs::current_path(before);
    EXPECT_EQ(found, (std::vector<BrowserEntry>{{edge, true, K::Edge}}));
}

}  // namespace
}  // namespace vorlamen::onboarding
