// The URL Standard's own conformance cases (web-platform-tests url/resources/urltestdata.json,
// copied into data/ with its source and licence in data/README.md).

#include <gtest/gtest.h>

#include <string>

#include "test_json.h"
#include "vault/web/url.h"

namespace vorlamen::vault {
namespace {

std::string text_or_empty(const nlohmann::json& value) {
    return value.is_string() ? value.get<std::string>() : std::string{};
}

TEST(UrlConformance, EveryCasePasses) {
    const auto cases = testing::load_json_file(VORLAMEN_WEB_TEST_DATA_DIR "/urltestdata.json");
    ASSERT_TRUE(cases.has_value());
    ASSERT_TRUE(cases->is_array() && !cases->empty());
    for (const auto& row : *cases) {
        if (!row.is_object()) {
            continue;  // a section comment
        }
        const std::string input = row["input"].get<std::string>();
        const bool has_base = row["base"].is_string();
        const std::string base_text = text_or_empty(row["base"]);
        SCOPED_TRACE("input \"" + input + "\" base " +
                     (has_base ? "\"" + base_text + "\"" : "none"));
        const bool expect_failure = row.value("failure", false);

        std::expected<Url, UrlError> base = std::unexpected(UrlError::MissingScheme);
        if (has_base) {
            base = parse_url(base_text);
            if (!base) {
                EXPECT_TRUE(expect_failure) << "the base does not parse";
                continue;
            }
        }
        const auto url = parse_url(input, has_base ? &*base : nullptr);
        if (expect_failure) {
            EXPECT_FALSE(url.has_value()) << "parsed as " << (url ? url->href() : "");
            continue;
        }
        ASSERT_TRUE(url.has_value()) << describe(url.error());
        EXPECT_EQ(url->href(), row["href"].get<std::string>());
        EXPECT_EQ(url->protocol(), row["protocol"].get<std::string>());
        EXPECT_EQ(url->username, row["username"].get<std::string>());
        EXPECT_EQ(url->password, row["password"].get<std::string>());
        EXPECT_EQ(url->host_and_port(), row["host"].get<std::string>());
        EXPECT_EQ(url->hostname(), row["hostname"].get<std::string>());
        EXPECT_EQ(url->port_text(), row["port"].get<std::string>());
        EXPECT_EQ(url->path, row["pathname"].get<std::string>());
        EXPECT_EQ(url->search(), row["search"].get<std::string>());
        EXPECT_EQ(url->hash(), row["hash"].get<std::string>());
        if (row.contains("origin")) {
            EXPECT_EQ(url->origin(), row["origin"].get<std::string>());
        }
        if (row.contains("searchParams")) {
            EXPECT_EQ(serialize_form_urlencoded(parse_form_urlencoded(url->query.value_or(""))),
                      row["searchParams"].get<std::string>());
        }
        // What the serialiser writes reads back to the same URL.
        const auto again = parse_url(url->href());
        ASSERT_TRUE(again.has_value());
        EXPECT_EQ(again->href(), url->href());
    }
}

}  // namespace
}  // namespace vorlamen::vault
