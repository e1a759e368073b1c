// Request paths against Node 20's URL and URLSearchParams over the corpus in tools/api-fixture/
// (data/node_api_fixture.json, written by tools/api-fixture/generate.mjs).

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "sync/account/devices.h"
#include "sync/client/api_client.h"
#include "sync/engine/signals_listener.h"
#include "sync/records/people.h"
#include "sync/spaces/space_audit.h"

namespace vorlamen::sync {
namespace {

// Parsing runs with exceptions off, so an absent or malformed file does not throw here: it yields
// a discarded value, for which is_object() is false.
nlohmann::json load_fixture() {
    std::ifstream in(VORLAMEN_SYNC_TEST_DATA_DIR "/node_api_fixture.json");
    std::stringstream text;
    text << in.rdbuf();
    return nlohmann::json::parse(text.str(), nullptr, false);
}

TEST(NodeFixture, PathsJoinTheBaseAsNodesUrlDoes) {
    const nlohmann::json fixture = load_fixture();
    ASSERT_TRUE(fixture.is_object());
    // With an empty list the loop would run zero times and the test would pass without comparing a
    // single row.
    ASSERT_FALSE(fixture["joins"].empty());
    for (const auto& row : fixture["joins"]) {
        // The trace names the row in a failure message. A failed ASSERT below ends the whole test,
        // while a failed EXPECT lets the later rows run.
        SCOPED_TRACE(row["name"].get<std::string>());
        auto base = vault::parse_url(row["base"].get<std::string>());
        ASSERT_TRUE(base);
        auto api = ApiClient::create(*base, std::nullopt);
        ASSERT_TRUE(api);
        auto request = api->request(Method::Get, row["path"].get<std::string>());
        // Rows marked as failures must be refused while the request is being built. Ordinary rows
        // may leave the key out, since value() then gives false.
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

TEST(NodeFixture, AuditQueriesAreFormEncodedAsUrlSearchParamsDoes) {
    const nlohmann::json fixture = load_fixture();
    ASSERT_FALSE(fixture["audits"].empty());
    for (const auto& row : fixture["audits"]) {
        const nlohmann::json& query = row["query"];
        SCOPED_TRACE(query.dump());
        // A key the row leaves out becomes nullopt, so that filter is not part of the query. A key
        // that is there must hold a readable UUID; EXPECT is used because ASSERT cannot return
        // from a lambda that has a result.
        const auto id = [&](const char* key) -> std::optional<vault::IdBytes> {
            if (!query.contains(key)) {
                return std::nullopt;
            }
            auto read = read_uuid_value(nlohmann::ordered_json(query[key]));
            EXPECT_TRUE(read);
            return read ? std::optional<vault::IdBytes>(*read) : std::nullopt;
        };
        // Absent and empty stay apart here: an empty string in the row reaches the query as a set
        // optional holding no characters.
        const auto text = [&](const char* key) -> std::optional<std::string> {
            if (!query.contains(key)) {
                return std::nullopt;
            }
            return query[key].get<std::string>();
        };
        // The fields are filled by position. The last four are all optional strings, so swapping
        // two of them would still compile and only the text comparison would notice.
        const AuditQuery audit{id("actor"),  id("target"), text("category"),
                               text("from"), text("to"),   text("cursor")};
        EXPECT_EQ(audit_query_text(audit), row["text"].get<std::string>());
    }
}

// Node gives the derivation's two steps; the hub address then also refuses cleartext to a host
// that is not loopback.
TEST(NodeFixture, HubAddressesFollowNodesUrlAndProtocolSetter) {
    const nlohmann::json fixture = load_fixture();
    ASSERT_FALSE(fixture["hubs"].empty());
    for (const auto& row : fixture["hubs"]) {
        const std::string url = row["url"].get<std::string>();
        SCOPED_TRACE(url);
        const auto address = hub_address(url);
        if (row.value("failure", false)) {
            EXPECT_FALSE(address);
            continue;
        }
        auto base = vault::parse_url(url);
        ASSERT_TRUE(base);
        // Relative resolution replaces the last path segment: a base path of /a/b gives /a/listen,
        // and /a/ gives /a/listen as well.
        auto resolved = vault::parse_url("listen", *base);
        ASSERT_TRUE(resolved);
        const bool secure = resolved->scheme == "https" || resolved->scheme == "wss";
        // The setter's own result is compared too, because a refused protocol change leaves the
        // address as it was, and the href below must then match that unchanged form.
        EXPECT_EQ(resolved->set_protocol(secure ? "wss" : "ws"), row["set"].get<bool>());
        EXPECT_EQ(resolved->href(), row["href"].get<std::string>());
        // An IPv6 host is compared with its brackets, as a URL's hostname carries them. The host
        // is tested first, since a URL may have none.
        const bool loopback = resolved->host && (resolved->hostname() == "127.0.0.1" ||
                                                 resolved->hostname() == "[::1]" ||
                                                 resolved->hostname() == "localhost");
        const bool accepted = row["set"].get<bool>() && (secure || loopback);
        ASSERT_EQ(address.has_value(), accepted);
        if (address) {
            EXPECT_EQ(address->href(), row["href"].get<std::string>());
        }
    }
}

}  // namespace
}  // namespace vorlamen::sync
