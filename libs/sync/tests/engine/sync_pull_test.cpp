// The pull's handling of scripted pages: report flags, people, the cursor's bounds and a page
// that fails part-way, which leaves nothing of itself behind.

#include "sync/engine/sync_pull.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sync/testing/signed_in_fixture.h"
#include "vault/store/pending.h"
#include "vault/store/people_rows.h"

namespace vorlamen::sync::testing {
namespace {

using Json = nlohmann::json;

constexpr const char* person_id = "6f1c3a2e-8b4d-4e5f-9a0b-1c2d3e4f5a6b";
constexpr const char* other_id = "0a1b2c3d-4e5f-4071-8293-a4b5c6d7e8f9";

// A page from `cursor` with the given extra members.
Json page(std::uint64_t cursor, bool more, Json extra = Json::object()) {
    Json body = {{"cursor", cursor},
                 {"more", more},
                 {"items", Json::array()},
                 {"removed", Json::array()},
                 {"records", Json::array()}};
    // `update` replaces members of the same name, so `extra` can add optional lists as well as
    // override one of the five above.
    body.update(extra);
    return body;
}

// A person as the people table takes it; the identity fields are read, not checked, here.
Json person(const char* id, const char* email, Json profile = Json::object()) {
    Json body = {{"id", id},
                 {"email", email},
                 {"identityEpoch", 1},
                 {"encryptionPublicKey", "AAAA"},
                 {"signingPublicKey", "AAAA"},
                 {"identitySignature", "AAAA"}};
    // Optional fields such as `name` and `avatarVersion` are merged in here, so two calls with the
    // same id can give one person in two states.
    body.update(profile);
    return body;
}

// The cursor and the people rows stay in the vault between pulls of one test, so a second pull
// goes on from where the first ended.
class SyncPullTest : public SignedInTest {
  protected:
    // Each body becomes one answer, used up in order by one request each. The pull asks again as
    // long as `more` is true, so a script normally ends with a page where it is false.
    void script(std::vector<Json> bodies) {
        Json answers = Json::array();
        for (Json& body : bodies) {
            answers.push_back({{"body", std::move(body)}});
        }
        server_->script("GET", "/v1/sync", std::move(answers));
    }
    // The report is filled in through the reference and can be read even when the pull fails. The
    // inner optional is empty when the pull succeeds but has no backup to give.
    std::expected<std::optional<BackupJson>, ClientError> pull(SyncReport& report) {
        return parse_sync_answer(*vault_, *api_, token(), report);
    }
    // The guard is a temporary that lasts to the end of the expression, so the vault isn't still
    // held when the next pull starts.
    std::uint64_t cursor() { return vault::read_sync_cursor(held().store()).value(); }
    std::size_t people_rows() {
        auto guard = held();
        auto statement = guard->conn().prepare("SELECT count(*) FROM people");
        // A failed read turns into -1 below and so into the largest `size_t`, which can't be
        // mistaken for an empty table.
        EXPECT_TRUE(statement && statement->step().value_or(false));
        return static_cast<std::size_t>(statement->integer(0).value_or(-1));
    }
};

// Flags add up over the pages, while recovery and backup are taken from the last one. `device` on
// the first page still counts after the second, whereas the first page's recovery and backup are
// gone at the end. `Profile` and `settings` leave `account_changed` unset.
TEST_F(SyncPullTest, FlagsRecoveryAndBackupComeFromThePages) {
    const Json recovery = {{"id", other_id}, {"createdAt", "c"}, {"availableAt", "a"}};
    script({page(5, true,
                 {{"changed", {"device", "Profile", "settings"}},
                  {"recovery", recovery},
                  {"backup", {{"invitations", Json::array()}}}}),
            page(9, false, {{"changed", {"invitations", "invitations"}}, {"backup", nullptr}})});
    SyncReport report;
    auto backup = pull(report);
    ASSERT_TRUE(backup) << backup.error().message();
    EXPECT_EQ(*backup, std::nullopt);
    EXPECT_TRUE(report.devices_changed);
    EXPECT_FALSE(report.account_changed);
    EXPECT_TRUE(report.invitations_changed);
    EXPECT_FALSE(report.circles_changed);
    EXPECT_EQ(report.recovery, std::nullopt);  // the last page had none
    EXPECT_EQ(cursor(), 9u);
    std::vector<std::string> pulls;
    // The server's log may hold other requests too, so only the sync paths are kept. The second
    // one carries the cursor 5 that the first page gave.
    for (const auto& request : server_->requests()) {
        if (request["path"].get<std::string>().starts_with("/v1/sync")) {
            pulls.push_back(request["path"]);
        }
    }
    EXPECT_EQ(pulls, (std::vector<std::string>{"/v1/sync?cursor=0", "/v1/sync?cursor=5"}));
}

TEST_F(SyncPullTest, PeopleChangeOnlyWhenTheirRowDoes) {
    const Json bea = person(person_id, "bea@example.test", {{"name", "Bea"}});
    // The same person is on both pages: the first adds the row, and the second finds it unchanged
    // and adds no other.
    script({page(1, true, {{"people", {bea}}}), page(2, false, {{"people", {bea}}})});
    SyncReport report;
    ASSERT_TRUE(pull(report));
    EXPECT_TRUE(report.people_changed);
    EXPECT_EQ(people_rows(), 1u);

    // The same person again changes nothing; a new avatar version does.
    script({page(3, false, {{"people", {bea}}})});
    // Flags are only seen to be set, so each pull gets a new report; the first one already has
    // `people_changed`.
    SyncReport same;
    ASSERT_TRUE(pull(same));
    EXPECT_FALSE(same.people_changed);
    script({page(
        4, false,
        {{"people",
          {person(person_id, "bea@example.test", {{"name", "Bea"}, {"avatarVersion", 2}})}}})});
    SyncReport avatar;
    ASSERT_TRUE(pull(avatar));
    EXPECT_TRUE(avatar.people_changed);
}

TEST_F(SyncPullTest, AValueAboveTheStoreLimitRollsTheWholePageBack) {
    // This is 9223372036854775808, one more than a signed 64-bit integer can hold.
    const std::uint64_t too_big = std::uint64_t{1} << 63;
    struct Row {
        const char* name;
        Json page;
    };
    // In both rows a valid person comes along with the bad value, in the first one ahead of it in
    // the list, so an empty table shows that a write already made was undone.
    const std::vector<Row> rows = {
        {"avatar version",
         page(7, false,
              {{"people",
                {person(other_id, "x@example.test"),
                 person(person_id, "bea@example.test", {{"avatarVersion", too_big}})}}})},
        {"cursor", page(too_big, false, {{"people", {person(other_id, "x@example.test")}}})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both pages belong to one pull: the first is good and moves the cursor to 3, and only the
        // second fails.
        script({page(3, true), row.page});
        SyncReport report;
        auto pulled = pull(report);
        ASSERT_FALSE(pulled);
        const auto* vault_error = std::get_if<vault::VaultError>(&pulled.error().value());
        ASSERT_NE(vault_error, nullptr) << pulled.error().message();
        EXPECT_EQ(vault_error->kind(), vault::VaultErrorKind::Corrupted);
        // The first page stays; nothing of the second, not even the person written before.
        EXPECT_EQ(cursor(), 3u);
        EXPECT_EQ(people_rows(), 0u);
        // The rows share one vault, so the cursor is set back to 0 for the next row to start from
        // the same place.
        ASSERT_TRUE(vault::write_sync_cursor(held().store(), 0));
    }
}

TEST_F(SyncPullTest, AGoneCursorOnALaterPageKeepsTheEarlierOne) {
    script({page(4, true)});
    // This is queued behind the page scripted above for the same path, so the first request gets
    // the page and the second the 410. The status alone decides, whatever the code in the body
    // says.
    server_->script("GET", "/v1/sync",
                    Json::array({{{"status", 410}, {"body", {{"error", "anything"}}}}}));
    server_->script("GET", "/v1/sync/manifest", Json::array({{{"status", 503}}}));
    SyncReport report;
    auto pulled = pull(report);
    ASSERT_FALSE(pulled);
    // The error is that of the manifest request, which the 410 led to, and not the 410 itself. Its
    // answer has no body to take a code from, hence `unknown`.
    EXPECT_EQ(pulled.error(), ClientError(ClientError::Api{503, "unknown"}));
    EXPECT_EQ(cursor(), 4u);
    // These flags are set although the resync failed, so a caller has to look at the report after
    // an error too.
    EXPECT_TRUE(report.devices_changed && report.account_changed && report.invitations_changed);
    EXPECT_FALSE(report.circles_changed);
}

TEST_F(SyncPullTest, ANewlyHeldCircleKeyEndsWithTheResync) {
    const Json space = {{"id", other_id},
                        {"name", "Family"},
                        {"role", "member"},
                        {"keyEpoch", 1},
                        {"publicKey", "AAAA"},
                        {"publicKeySignature", "AAAA"},
                        {"signedBy", person_id},
                        {"key",
                         {{"keyEpoch", 1},
                          {"wrappedKey", "AAAA"},
                          {"wrappedBy", person_id},
                          {"signature", "AAAA"}}}};
    // The same circles on both pages: the held set changed once, and the resync runs after the
    // last page, not after the first.
    script({page(2, true, {{"spaces", {space}}}), page(3, false, {{"spaces", {space}}})});
    // The exact list of paths is compared below, so requests made before this pull must not be in
    // the log.
    server_->clear_requests();
    SyncReport report;
    auto pulled = pull(report);
    ASSERT_TRUE(pulled) << pulled.error().message();
    EXPECT_TRUE(report.circles_changed);
    // A resync caused by a new key leaves this flag unset, unlike the one after a 410.
    EXPECT_FALSE(report.devices_changed);
    std::vector<std::string> paths;
    for (const auto& request : server_->requests()) {
        const std::string path = request["path"];
        // The prefix matches the manifest's path as well, which is what lets the order of pages
        // and resync be checked in one list.
        if (path.starts_with("/v1/sync")) {
            paths.push_back(path);
        }
    }
    EXPECT_EQ(paths, (std::vector<std::string>{"/v1/sync?cursor=0", "/v1/sync?cursor=2",
                                               "/v1/sync/manifest"}));
}

}  // namespace
}  // namespace vorlamen::sync::testing
