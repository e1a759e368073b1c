// The URL API's protocol setter against the URL Standard's own setter cases
// (web-platform-tests url/resources/setters_tests.json, copied into data/).

#include <gtest/gtest.h>

#include <string>

#include "test_json.h"
#include "vault/web/url.h"

namespace vorlamen::vault {
namespace {

TEST(UrlSetProtocol, EveryStandardCasePasses) {
    const auto cases = testing::load_json_file(VORLAMEN_WEB_TEST_DATA_DIR "/setters_tests.json");
    ASSERT_TRUE(cases.has_value());
    const auto& rows = (*cases)["protocol"];
    ASSERT_TRUE(rows.is_array() && !rows.empty());
    for (const auto& row : rows) {
        const std::string href = row["href"].get<std::string>();
        const std::string value = row["new_value"].get<std::string>();
        SCOPED_TRACE("href \"" + href + "\" new value \"" + value + "\"");
        auto url = parse_url(href);
        ASSERT_TRUE(url.has_value());
        const Url before = *url;
        const bool changed = url->set_protocol(value);
        const auto& expected = row["expected"];
        EXPECT_EQ(url->href(), expected["href"].get<std::string>());
        if (expected.contains("protocol")) {
            EXPECT_EQ(url->protocol(), expected["protocol"].get<std::string>());
        }
        if (!changed) {
            EXPECT_EQ(*url, before) << "a refused change must leave the URL as it was";
        }
    }
}

// What the standard's cases leave out: the default port of the new scheme, and values whose
// text goes on after the scheme.
TEST(UrlSetProtocol, DropsTheNewDefaultPortAndReadsUpToTheColon) {
    struct Row {
        const char* name;
        const char* href;
        const char* value;
        bool changed;
        const char* expected;
    };
    const Row rows[] = {
        {"https to wss keeps the path", "https://h.example/v1/signals/listen", "wss", true,
         "wss://h.example/v1/signals/listen"},
        {"http to ws on a port", "http://127.0.0.1:8123/a?q#f", "ws:", true,
         "ws://127.0.0.1:8123/a?q#f"},
        {"port 443 becomes the default", "http://h.example:443/", "wss", true, "wss://h.example/"},
        {"port 80 becomes the default", "https://h.example:80/", "ws", true, "ws://h.example/"},
        {"text after the colon is ignored", "https://h.example/", "ws:x//y", true,
         "ws://h.example/"},
        {"tab and newline are removed", "https://h.example/", "w\ts\ns", true, "wss://h.example/"},
        {"ftp to ws", "ftp://h.example/", "ws", true, "ws://h.example/"},
        {"non-special cannot become ws", "x://h.example/", "ws", false, "x://h.example/"},
        {"a leading space is refused", "https://h.example/", " wss", false, "https://h.example/"},
        {"a digit first is refused", "https://h.example/", "1ws", false, "https://h.example/"},
        {"an empty value is refused", "https://h.example/", "", false, "https://h.example/"},
        {"file without host", "file:///tmp/x", "ws", false, "file:///tmp/x"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto url = parse_url(row.href);
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(url->set_protocol(row.value), row.changed);
        EXPECT_EQ(url->href(), row.expected);
    }
}

}  // namespace
}  // namespace vorlamen::vault
