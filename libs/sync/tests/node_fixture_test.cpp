// Request paths against Node 20's URL and URLSearchParams over the corpus in tools/api-fixture/
// (data/node_api_fixture.json, written by tools/api-fixture/generate.mjs).

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "sync/api_client.h"
#include "sync/devices.h"
#include "sync/people.h"

namespace vorlamen::sync {
namespace {

// Replays recorded rows against the client's own URL building: request paths joined to a base
// through ApiClient, and the query strings that devices_path and lookup_path produce. Each test
// loads the corpus afresh, requires its section to hold rows so that a loop over nothing cannot
// pass, and then compares row by row under a trace naming the row.
nlohmann::json load_fixture() {
    std::ifstream in(VORLAMEN_SYNC_TEST_DATA_DIR "/node_api_fixture.json");
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions turned off, a file that is absent or malformed gives a discarded value
    // instead of a throw, and is_object() is false for it.
    return nlohmann::json::parse(text.str(), nullptr, false);
}

TEST(NodeFixture, PathsJoinTheBaseAsNodesUrlDoes) {
    const nlohmann::json fixture = load_fixture();
    ASSERT_TRUE(fixture.is_object());
    ASSERT_FALSE(fixture["joins"].empty());
    for (const auto& row : fixture["joins"]) {
        SCOPED_TRACE(row["name"].get<std::string>());
        auto base = vault::parse_url(row["base"].get<std::string>());
        ASSERT_TRUE(base);
        auto api = ApiClient::create(*base, std::nullopt);
        ASSERT_TRUE(api);
        auto request = api->request(Method::Get, row["path"].get<std::string>());
        // A row without a failure key counts as a success. In a failure row request() itself must
        // return the error, and href is not read.
        if (row.value("failure", false)) {
            ASSERT_FALSE(request);
            EXPECT_TRUE(request.error().is<ClientError::InvalidResponse>());
        } else {
            ASSERT_TRUE(request);
            EXPECT_EQ(request->url(), row["href"].get<std::string>());
        }
    }
}

TEST(NodeFixture, LocaleQueriesAreFormEncodedAsUrlSearchParamsDoes) {
    const nlohmann::json fixture = load_fixture();
    ASSERT_FALSE(fixture["locales"].empty());
    for (const auto& row : fixture["locales"]) {
        SCOPED_TRACE(row["locale"].get<std::string>());
        EXPECT_EQ(devices_path(row["locale"].get<std::string>()), row["path"].get<std::string>());
    }
}

TEST(NodeFixture, LookupQueriesAreFormEncodedAsUrlSearchParamsDoes) {
    const nlohmann::json fixture = load_fixture();
    ASSERT_FALSE(fixture["lookups"].empty());
    for (const auto& row : fixture["lookups"]) {
        SCOPED_TRACE(row["address"].get<std::string>());
        EXPECT_EQ(lookup_path(row["address"].get<std::string>()), row["path"].get<std::string>());
    }
}

}  // namespace
}  // namespace vorlamen::sync
