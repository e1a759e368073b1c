/*
 * Checks the two steps of the browser check in tables, first alone and then chained as the caller
 * check uses them.
 */
#include "native_host/browser_names.h"

#include <gtest/gtest.h>

namespace vorlamen::native_host {
namespace {

TEST(BrowserNames, KnownAndUnknown) {
    struct Row {
        std::string_view name;
        bool known;
    };
    // The lookup folds case but cuts no ending, so "chrome.exe" is unknown here until
    // normalize_image_name has run.
    const Row rows[] = {
        {"chrome", true},          {"Chrome", true},   {"brave", true},
        {"msedge", true},          {"chromium", true}, {"chromium-browser", true},
        {"chromium-browse", true}, {"firefox", false}, {"chrome.exe", false},
        {"chromes", false},        {"", false},        {"bash", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(is_known_browser_name(row.name), row.known);
    }
}

TEST(BrowserNames, NormalizeImageName) {
    struct Row {
        std::string_view name;
        std::string_view normalized;
    };
    // Only an ending at the very end is cut, so the space after "brave.exe " keeps it whole. The
    // two bytes c3 89 pass unchanged, and their literal is split because a hex escape would
    // otherwise take the "D" as a further digit.
    const Row rows[] = {
        {"CHROME.EXE", "chrome"},
        {"Chromium", "chromium"},
        {".exe", ""},
        {".EXE", ""},
        {"exe", "exe"},
        {"chrome.exe.exe", "chrome.exe"},
        {"brave.exe ", "brave.exe "},
        {"\xc3\x89"
         "DGE.exe",
         "\xc3\x89"
         "dge"},
        {"", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(normalize_image_name(row.name), row.normalized);
    }
    // A doubled ending is cut once, so it never reads as a browser.
    EXPECT_FALSE(is_known_browser_name(normalize_image_name("chrome.exe.EXE")));
    EXPECT_TRUE(is_known_browser_name(normalize_image_name("MSEdge.Exe")));
}

}  // namespace
}  // namespace vorlamen::native_host
