// The parser against Node 20's URL and URLSearchParams over the corpus in tools/url-fixture/
// (data/node_url_fixture.json, written by tools/url-fixture/generate.mjs). A corpus entry with a
// "deviation" names why this parser answers differently and gives its own answer ("ours").

#include <gtest/gtest.h>

#include <string>

#include "test_json.h"
#include "vault/web/url.h"

namespace vorlamen::vault {
namespace {

struct Observed {
    bool failure = false;
    nlohmann::json fields;
};

nlohmann::json observed_fields(const Url& url) {
    nlohmann::json pairs = nlohmann::json::array();
    const FormPairs form = parse_form_urlencoded(url.query.value_or(""));
    for (const auto& [name, value] : form) {
        pairs.push_back({name, value});
    }
    return {
        {"href", url.href()},
        {"protocol", url.protocol()},
        {"username", url.username},
        {"password", url.password},
        {"host", url.host_and_port()},
        {"hostname", url.hostname()},
        {"port", url.port_text()},
        {"pathname", url.path},
        {"search", url.search()},
        {"hash", url.hash()},
        {"origin", url.origin()},
        {"searchPairs", pairs},
        {"searchText", serialize_form_urlencoded(form)},
    };
}

TEST(UrlNodeFixture, EveryCorpusInputGivesNodesAnswer) {
    const auto fixture =
        testing::load_json_file(VORLAMEN_WEB_TEST_DATA_DIR "/node_url_fixture.json");
    ASSERT_TRUE(fixture.has_value());
    const auto& cases = (*fixture)["cases"];
    ASSERT_TRUE(cases.is_array() && !cases.empty());
    for (const auto& row : cases) {
        SCOPED_TRACE(row["name"].get<std::string>());
        std::expected<Url, UrlError> base = std::unexpected(UrlError::MissingScheme);
        if (row.contains("base")) {
            base = parse_url(row["base"].get<std::string>());
            ASSERT_TRUE(base.has_value()) << "every corpus base parses";
        }
        const auto url = parse_url(row["input"].get<std::string>(), base ? &*base : nullptr);
        const nlohmann::json& expected = row.contains("ours") ? row["ours"] : row;
        if (expected.value("failure", false)) {
            EXPECT_FALSE(url.has_value()) << "parsed as " << (url ? url->href() : "");
            continue;
        }
        ASSERT_TRUE(url.has_value()) << describe(url.error());
        const nlohmann::json ours = observed_fields(*url);
        for (const auto& [key, value] : ours.items()) {
            if (expected.contains(key)) {
                EXPECT_EQ(value, expected[key]) << key;
            }
        }
    }
}

}  // namespace
}  // namespace vorlamen::vault
