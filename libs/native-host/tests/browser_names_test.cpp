#include "native_host/browser_names.h"

#include <gtest/gtest.h>

namespace vorlamen::native_host {
namespace {

TEST(BrowserNames, KnownAndUnknown) {
    struct Row {
        std::string_view name;
        bool known;
    };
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

}  // namespace
}  // namespace vorlamen::native_host
