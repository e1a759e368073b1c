/*
 * Checks how paired browser extensions become rows for the settings: extension_browser finds the
 * browser in the client's text, and extension_rows turns each pairing's time from milliseconds
 * into seconds and nanoseconds.
 */
#include "settings/core/extension_rows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace vorlamen::settings {
namespace {

TEST(ExtensionBrowser, FindsTheBrowserInTheLowerCasedName) {
    // Brave is looked for first, then Edge, then Arc, wherever they stand in the text:
    // "edge-brave" gives Brave, and "Search" gives Arc because it contains "arc".
    const struct {
        const char* name;
        std::string client;
        ExtensionBrowser browser;
    } rows[] = {
        {"brave", "Vorlamen on Brave 1.6", ExtensionBrowser::Brave},
        {"edge", "Microsoft EDGE", ExtensionBrowser::Edge},
        {"arc", "The Browser Company ARC", ExtensionBrowser::Arc},
        {"brave before edge", "edge-brave", ExtensionBrowser::Brave},
        {"edge before arc", "arc of the edge", ExtensionBrowser::Edge},
        {"inside a word", "Search", ExtensionBrowser::Arc},
        {"chrome", "Google Chrome", ExtensionBrowser::Other},
        {"empty", "", ExtensionBrowser::Other},
        // "ÉDGE" lowers to "édge", which is not "edge".
        {"non-ASCII upper case",
         "\xC3\x89"
         "DGE",
         ExtensionBrowser::Other},
        {"invalid UTF-8",
         "\xFF"
         "brave\xFE",
         ExtensionBrowser::Brave},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(extension_browser(row.client), row.browser);
    }
}

TEST(ExtensionRows, KeepsTheOrderAndDropsPairingsPastTheLastDay) {
    // latest_pairing_ms itself is kept and one millisecond more is dropped. The largest 64-bit
    // value must be dropped too, without overflowing on the way.
    const std::vector<PairingRow> pairings = {
        {"first", "Brave", 1700000000123},
        {"too late", "Edge", latest_pairing_ms + 1},
        {"saturated", "Edge", std::numeric_limits<std::int64_t>::max()},
        {"last day", "Chrome", latest_pairing_ms},
        {"before 1970", "Arc", -1500},
        {"epoch", "Chromium", 0},
    };
    // Seconds are rounded down, so the nanoseconds are never negative: -1500 ms becomes -2 s plus
    // 500000000 ns, and 1700000000123 ms becomes 1700000000 s plus 123000000 ns.
    const std::vector<ExtensionRow> expected = {
        {"first", {1700000000, 123000000}, ExtensionBrowser::Brave},
        {"last day", {253402207200, 0}, ExtensionBrowser::Other},
        {"before 1970", {-2, 500000000}, ExtensionBrowser::Arc},
        {"epoch", {0, 0}, ExtensionBrowser::Other},
    };
    EXPECT_EQ(extension_rows(pairings), expected);
}

TEST(ExtensionRows, NoPairingsGiveNoRows) {
    EXPECT_TRUE(extension_rows({}).empty());
}

}  // namespace
}  // namespace vorlamen::settings
