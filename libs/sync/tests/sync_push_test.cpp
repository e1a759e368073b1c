/*
 * Runs push_changes against the fixture's test server and compares what each push leaves behind:
 * the counts in the report, the changes still pending, the stored server copies and the requests
 * the server received. Saving or trashing an item queues the changes, push() sends them, and the
 * helpers read the results. Each helper that reads or writes the store takes its own guard and
 * drops it on return, so push() never runs inside a guard taken by the test. Error replies are
 * scripted by method and path before the push that should meet them.
 */
#include "sync/sync_push.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "signed_in_fixture.h"
#include "vault/store/items.h"
#include "vault/store/pending.h"
#include "vault/store/server_rows.h"

namespace vorlamen::sync {
namespace {

namespace vt = vault::testing;
using Json = nlohmann::json;

class SyncPushTest : public testing::SignedInTest {
  protected:
    std::expected<void, ClientError> push() {
        return push_changes(*vault_, {*api_, token(), {}}, report_, a_epoch());
    }

    vault::ItemId saved(const vault::Item& item) {
        auto guard = held();
        // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and
        // so cannot stand in a function that returns one.
        EXPECT_TRUE(vault::save_item(guard.store(), item).has_value());
        return item.id;
    }

    std::vector<vault::PendingEntry> pending() {
        auto guard = held();
        auto listed = vault::list_pending(guard.store());
        EXPECT_TRUE(listed.has_value());
        return listed ? *listed : std::vector<vault::PendingEntry>{};
    }

    std::optional<vault::ServerItemRow> server_copy(const vault::ItemId& id) {
        auto guard = held();
        auto row = vault::read_server_item(guard.store(), id);
        EXPECT_TRUE(row.has_value());
        // A failed read has already failed the test above; nullopt on its own means that no row is
        // stored for the id.
        return row ? *row : std::nullopt;
    }

    // The item pushes the server received, as (method, path, body members in order).
    std::vector<std::pair<std::string, std::vector<std::string>>> item_pushes() {
        std::vector<std::pair<std::string, std::vector<std::string>>> pushes;
        for (const Json& request : server_->requests()) {
            const std::string path = request["path"];
            if (!path.starts_with("/v1/items/") || request["method"] == "GET") {
                // Reads under the item path are skipped, so only requests that change an item are
                // counted.
                continue;
            }
            std::vector<std::string> members;
            // ordered_json keeps the members as they were sent; plain Json sorts its keys, and the
            // order comparison would lose its meaning.
            const auto body = nlohmann::ordered_json::parse(std::string(request["body"]));
            for (const auto& [key, value] : body.items()) {
                members.push_back(key);
            }
            pushes.emplace_back(std::string(request["method"]) + " " + path, members);
        }
        return pushes;
    }

    // Shared by all pushes of one test and never reset, so counts add up: three pushes of one
    // change each give 1, 2, 3.
    SyncReport report_;
};

TEST_F(SyncPushTest, NewItemsAndEditsReachTheServerOneVersionAtATime) {
    vault::Item item = vt::login_item("mail", "secret");
    const vault::ItemId id = saved(item);
    // Drops the requests made so far, so that item_pushes() lists this push alone.
    server_->clear_requests();
    ASSERT_TRUE(push().has_value());
    EXPECT_EQ(report_.pushed, 1u);
    EXPECT_EQ(report_.failed, 0u);
    EXPECT_TRUE(pending().empty());
    const std::string path = "/v1/items/" + id.to_string();
    using Members = std::vector<std::string>;
    // The first version of an item carries ownerAccess; the edit further down, on an item the
    // server already has, goes without it.
    EXPECT_EQ(
        item_pushes(),
        (std::vector<std::pair<std::string, Members>>{
            {"PUT " + path,
             {"baseVersion", "version", "keyEpoch", "ciphertext", "signature", "ownerAccess"}}}));
    auto row = server_copy(id);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->version, 1u);

    item.title = vault::SecretString("edited");
    saved(item);
    server_->clear_requests();
    ASSERT_TRUE(push().has_value());
    EXPECT_EQ(report_.pushed, 2u);
    EXPECT_EQ(server_copy(id)->version, 2u);
    EXPECT_EQ(
        item_pushes(),
        (std::vector<std::pair<std::string, Members>>{
            {"PUT " + path, {"baseVersion", "version", "keyEpoch", "ciphertext", "signature"}}}));

    // Marked for re-keying, the next edit is refused and sent again, sealed under the next key,
    // in the same round; the server checks every signature of it.
    server_->mark_rekey_pending(id.to_string());
    item.title = vault::SecretString("edited again");
    saved(item);
    server_->clear_requests();
    ASSERT_TRUE(push().has_value()) << report_.failed;
    // The refused PUT and the re-key POST that follows it are one change, so the count goes from 2
    // to 3, not 4.
    EXPECT_EQ(report_.pushed, 3u);
    EXPECT_TRUE(pending().empty());
    row = server_copy(id);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->version, 3u);
    EXPECT_EQ(row->key_epoch, 2u);
    EXPECT_FALSE(row->rekey_pending);
    const auto pushes = item_pushes();
    ASSERT_EQ(pushes.size(), 2u);
    EXPECT_EQ(pushes[0].first, "PUT " + path);
    EXPECT_EQ(pushes[1].first, "POST " + path + "/rekey");
    EXPECT_EQ(pushes[1].second, (Members{"baseVersion", "version", "keyEpoch", "ciphertext",
                                         "signature", "access", "history", "previous"}));
    const Json history = server_->item_history(id.to_string())["versions"];
    ASSERT_EQ(history.size(), 2u);
    // The entry at index 0 carries epoch 2, as the current row does: earlier content was carried
    // over to the new key as well.
    EXPECT_EQ(history[0]["keyEpoch"], 2);
    EXPECT_EQ(history[1]["version"], 2);
}

// One scripted item_exists refusal must give the item a new id, with content and trash time
// intact, and leave it pending rather than pushed.
TEST_F(SyncPushTest, AnIdTheAccountCannotSeeMovesTheItemToAFreshId) {
    const vault::ItemId old_id = saved(vt::note_item("collides"));
    {
        auto guard = held();
        ASSERT_TRUE(vault::trash_item(guard.store(), old_id, 1234).has_value());
    }
    server_->script("PUT", "/v1/items/" + old_id.to_string(),
                    Json::array({{{"status", 409}, {"body", {{"error", "item_exists"}}}}}));
    ASSERT_TRUE(push().has_value());
    EXPECT_EQ(report_.pushed, 0u);
    // Held to the end of the test, so the list is read from the store directly; pending() would
    // take a second guard.
    auto guard = held();
    EXPECT_EQ(vault::read_item(guard.store(), old_id).error().kind(),
              vault::VaultErrorKind::ItemNotFound);
    const auto listed = vault::list_pending(guard.store()).value();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].change.kind, vault::PendingChange::Kind::Content);
    // Both changes now name the new id, content first and then the trashing.
    EXPECT_EQ(listed[1].change, vault::PendingChange::trash(listed[0].change.item));
    const vault::ItemId new_id = listed[0].change.item;
    EXPECT_NE(new_id, old_id);
    // The high four bits of byte 6 hold the UUID version: 0x4A >> 4 is 4, a random id.
    EXPECT_EQ((new_id.span()[6] >> 4), 4);
    auto moved = vault::read_item(guard.store(), new_id);
    ASSERT_TRUE(moved.has_value());
    EXPECT_EQ(moved->title.view(), "collides");
    EXPECT_EQ(vault::item_trashed_at(guard.store(), new_id).value(), 1234);
}

TEST_F(SyncPushTest, TheOutcomeRuleDecidesWhetherThePushGoesOn) {
    const vault::ItemId first = saved(vt::note_item("one"));
    saved(vt::note_item("two"));
    saved(vt::note_item("three"));
    auto path = [](const vault::ItemId& id) { return "/v1/items/" + id.to_string(); };

    // A refusal that is not a conflict body counts as failed; the others go on.
    server_->script("PUT", path(first), Json::array({{{"status", 409}, {"body", {{"x", 1}}}}}));
    ASSERT_TRUE(push().has_value());
    EXPECT_EQ(report_.failed, 1u);
    EXPECT_EQ(report_.pushed, 2u);
    EXPECT_EQ(pending().size(), 1u);

    // An unavailable server stops the push, the later changes untouched.
    saved(vt::note_item("four"));
    server_->script("PUT", path(first),
                    Json::array({{{"status", 503}, {"body", {{"error", "busy"}}}}}));
    server_->clear_requests();
    EXPECT_EQ(push().error(), ClientError(ClientError::Api{503, "busy"}));
    // One request shows that the older change is tried first and that "four" was never sent; both
    // stay pending.
    EXPECT_EQ(item_pushes().size(), 1u);
    EXPECT_EQ(pending().size(), 2u);

    // A plain-text refusal stops it too.
    server_->script("PUT", path(first), Json::array({{{"status", 409}, {"text", "no"}}}));
    EXPECT_EQ(push().error(), ClientError(ClientError::InvalidResponse{}));
    EXPECT_EQ(pending().size(), 2u);
}

}  // namespace
}  // namespace vorlamen::sync
