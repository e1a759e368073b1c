/*
 * Runs record pushes against the test server: a map of marked item ids, kept under a record name,
 * is sealed and sent as the next version, and merged and sent again when the server holds a newer
 * one. Tests save items, queue a change by record name, push it, then open the server's stored
 * copy to compare its text. Another device is imitated by sealing a record with the same keys and
 * putting it through the API directly, so that the push meets a version conflict. Guards are held
 * in short scopes and released before a push, which is given the vault itself.
 */
#include "sync/engine/record_push.h"

#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "sync/records/record_items.h"
#include "sync/testing/signed_in_fixture.h"
#include "vault/base/encoding.h"
#include "vault/crypto/item_crypto.h"
#include "vault/store/item_rows.h"
#include "vault/store/items.h"
#include "vault/store/pending.h"
#include "vault/store/server_rows.h"

namespace vorlamen::sync {
namespace {

namespace vt = vault::testing;
using Json = nlohmann::ordered_json;

class RecordPushTest : public testing::SignedInTest {
  protected:
    vault::Item saved(std::string_view title, bool favorite) {
        vault::Item item = vt::note_item(title);
        item.favorite = favorite;
        auto guard = held();
        EXPECT_TRUE(vault::save_item(guard.store(), item).has_value());
        return item;
    }
    // An ASSERT failure here leaves only this helper, not the test that called it.
    void queue(std::string_view name) {
        auto guard = held();
        ASSERT_TRUE(vault::queue_pending_change(guard->conn(),
                                                vault::PendingChange::for_record(std::string(name)))
                        .has_value());
    }
    // Pending record changes (the items' own content changes aside).
    std::size_t pending() {
        auto guard = held();
        std::size_t count = 0;
        // Kept in a named variable because value() returns a reference into it, which the loop
        // needs for its whole run.
        const auto listed = vault::list_pending(guard.store());
        for (const auto& entry : listed.value()) {
            count += entry.change.kind == vault::PendingChange::Kind::Record ? 1 : 0;
        }
        return count;
    }
    std::expected<bool, ClientError> push(std::string_view name) {
        return push_record_change(*vault_, {*api_, token(), {}, a_epoch()}, report_, name);
    }
    // The server's record of `name`: its version and its plaintext opened with A's record key.
    std::pair<std::uint64_t, std::string> server_record(std::string_view name) {
        const nlohmann::json stored = server_->stored_records(uuid_text(a_id()));
        for (const auto& record : stored["records"]) {
            if (record["name"] == name) {
                const auto version = record["version"].get<std::uint64_t>();
                auto blob = vault::decode_base64url(record["ciphertext"].get<std::string>());
                // Opening takes the name and version as well as the keys, so a record sealed for
                // one version does not open as another.
                auto plain = vault::open_record(a_keyset(), a_id(), name, version, *blob);
                EXPECT_TRUE(plain.has_value());
                return {version, std::string(plain->data(), plain->data() + plain->size())};
            }
        }
        // Version 0 stands for a record the server does not have, which is also the base version
        // of a first push.
        return {0, ""};
    }
    // Counts by path whatever the method, starting from the last clear_requests.
    std::size_t record_requests() {
        std::size_t count = 0;
        for (const auto& request : server_->requests()) {
            count += request["path"].get<std::string>().starts_with("/v1/records/") ? 1 : 0;
        }
        return count;
    }

    // Passed to each push of a test, so its conflict count is a running total: 1 after the first
    // merge, 2 after a second.
    SyncReport report_;
};

TEST_F(RecordPushTest, PushesMergesAndDropsRecordChanges) {
    const vault::Item x = saved("x", true);
    const vault::Item y = saved("y", false);
    const vault::Item z = saved("z", false);
    const std::string x_id = x.id.to_string();

    // No server record yet: version 1 over base 0.
    server_->clear_requests();
    queue("favorites");
    // True means that something was sent; false, as further down, means that the change was
    // dropped without a request.
    ASSERT_EQ(push("favorites"), true);
    // Only marked items are listed: y and z are absent, not present as false.
    const std::string only_x = R"({"items":{")" + x_id + R"(":true}})";
    EXPECT_EQ(server_record("favorites"), std::make_pair(std::uint64_t{1}, only_x));
    const auto sent = server_->requests().back();
    EXPECT_TRUE(sent["body"].get<std::string>().starts_with(
        R"({"baseVersion":0,"version":1,"ciphertext":")"));
    EXPECT_EQ(pending(), 0u);

    // The same map again sends nothing; a name outside the four is dropped unsent.
    queue("favorites");
    queue("security");
    ASSERT_EQ(push("favorites"), false);
    ASSERT_EQ(push("security"), false);
    // This one request is the first push since the requests were cleared; the two calls above
    // added none.
    EXPECT_EQ(record_requests(), 1u);
    EXPECT_EQ(pending(), 0u);

    // Another device favourited z from the same base while this one favourited y.
    const std::string other =
        R"({"items":{")" + x_id + R"(":true,")" + z.id.to_string() + R"(":true}})";
    // Sealed for version 2 to agree with the version in the body below, since the push under test
    // has to open it in order to merge.
    auto sealed = vault::seal_record(a_keyset(), a_id(), "favorites", 2, vault::as_bytes(other));
    ASSERT_TRUE(sealed.has_value());
    Json body = Json::object();
    body["baseVersion"] = 1;
    body["version"] = 2;
    body["ciphertext"] = base64_json_value(*sealed);
    ASSERT_TRUE(send_json(*api_, Method::Put, "v1/records/favorites", token(), body).has_value());
    {
        vault::Item edited = y;
        edited.favorite = true;
        auto guard = held();
        ASSERT_TRUE(vault::write_item_row(guard.store(), guard->conn(), edited).has_value());
    }
    queue("favorites");
    // This device last stored {x} at version 1 and now has {x, y}, while the server has {x, z} at
    // version 2. The merge keeps both additions, giving three items, and goes out as version 3.
    ASSERT_EQ(push("favorites"), true);
    EXPECT_EQ(report_.conflicts, 1u);
    auto [version, plain] = server_record("favorites");
    EXPECT_EQ(version, 3u);
    auto items = parse_record_items(plain);
    ASSERT_TRUE(items.has_value());
    EXPECT_EQ(items->size(), 3u);
    {
        auto guard = held();
        // The merge also works inwards: z was marked on the other device alone, and its local item
        // now carries the mark.
        EXPECT_TRUE(vault::read_item(guard.store(), z.id)->favorite);
        EXPECT_EQ(vault::read_server_record(guard.store(), "favorites").value()->version, 3u);
    }
    EXPECT_EQ(pending(), 0u);
}

TEST_F(RecordPushTest, AConflictingRecordLargerThanAnErrorBodyIsMerged) {
    const vault::Item mine = saved("mine", true);
    // Another device's "favorites" of 3,000 ids: its 409 answer is well above the 64 KiB that a
    // failed answer's body may otherwise take.
    std::string other = R"({"items":{)";
    // An entry takes about 44 characters: 36 for the id, two quotes, a colon, "true" and a comma.
    // That makes roughly 132,000 for 3,000 entries, about twice the limit of 65,536.
    for (int i = 0; i < 3000; ++i) {
        other += (i == 0 ? "\"" : ",\"") + vault::new_item_id().to_string() + "\":true";
    }
    other += "}}";
    // The suite's earlier tests may have left a version of A's record on the server.
    const std::uint64_t before = server_record("favorites").first;
    auto sealed =
        vault::seal_record(a_keyset(), a_id(), "favorites", before + 1, vault::as_bytes(other));
    ASSERT_TRUE(sealed.has_value());
    Json body = Json::object();
    body["baseVersion"] = before;
    body["version"] = before + 1;
    body["ciphertext"] = base64_json_value(*sealed);
    ASSERT_TRUE(send_json(*api_, Method::Put, "v1/records/favorites", token(), body).has_value());
    // Guards the premise of the test: with a limit above this size, the conflict answer would no
    // longer show that larger bodies are read.
    ASSERT_GT(other.size(), api_->transport_settings().max_error_body_bytes);

    queue("favorites");
    auto pushed = push("favorites");
    ASSERT_TRUE(pushed.has_value()) << pushed.error().debug();
    EXPECT_TRUE(*pushed);
    EXPECT_EQ(report_.conflicts, 1u);
    // The merge is what goes out: this device holds none of the other's 3,000 items, and drops
    // none of their marks.
    auto [version, plain] = server_record("favorites");
    EXPECT_EQ(version, before + 2);
    auto items = parse_record_items(plain);
    ASSERT_TRUE(items.has_value());
    // The other device's 3,000 marks plus this device's one.
    EXPECT_EQ(items->size(), 3001u);
    EXPECT_TRUE(items->contains(mine.id.bytes()));
    {
        auto guard = held();
        EXPECT_TRUE(vault::read_item(guard.store(), mine.id)->favorite);
    }

    // Again, with the other's marks in the copy this device stores: another device adds one
    // more to what the server holds, this one unmarks its own item.
    const vault::ItemId added = vault::new_item_id();
    // Inserts just before the closing "}}". The device's own item has to be listed too, because
    // the server's copy already has it since the merge; leaving it out would look as if the other
    // device had removed the mark.
    other.insert(other.size() - 2,
                 ",\"" + added.to_string() + "\":true,\"" + mine.id.to_string() + "\":true");
    sealed =
        vault::seal_record(a_keyset(), a_id(), "favorites", before + 3, vault::as_bytes(other));
    ASSERT_TRUE(sealed.has_value());
    body["baseVersion"] = before + 2;
    body["version"] = before + 3;
    body["ciphertext"] = base64_json_value(*sealed);
    ASSERT_TRUE(send_json(*api_, Method::Put, "v1/records/favorites", token(), body).has_value());
    {
        vault::Item unmarked = mine;
        unmarked.favorite = false;
        auto guard = held();
        ASSERT_TRUE(vault::save_item(guard.store(), unmarked).has_value());
    }
    pushed = push("favorites");
    ASSERT_TRUE(pushed.has_value()) << pushed.error().debug();
    EXPECT_TRUE(*pushed);
    EXPECT_EQ(report_.conflicts, 2u);
    std::tie(version, plain) = server_record("favorites");
    EXPECT_EQ(version, before + 4);
    items = parse_record_items(plain);
    ASSERT_TRUE(items.has_value());
    // The server's map has 3,000 + 2 = 3,002 entries; removing this device's unmarked item leaves
    // 3,001.
    EXPECT_EQ(items->size(), 3001u);
    // The stored base has the mark, the server still has it and the local item does not, so the
    // local removal wins over the unchanged server entry.
    EXPECT_FALSE(items->contains(mine.id.bytes()));
    EXPECT_TRUE(items->contains(added.bytes()));
}

TEST_F(RecordPushTest, RefusalsStopThePush) {
    saved("a", true);
    queue("archived");
    // The answers are used up in order, one for each push below. A push that retried after one of
    // these would take the next answer and shift the checks that follow.
    server_->script("PUT", "/v1/records/archived",
                    nlohmann::json::array({{{"status", 409}, {"body", {{"error", "nope"}}}},
                                           {{"status", 409}, {"text", "not json"}},
                                           {{"status", 409}, {"body", {{"other", 1}}}},
                                           {{"status", 503}, {"body", {{"error", "busy"}}}}}));
    // A 409 alone does not start a merge: without a usable record in its body it ends the push as
    // an error.
    EXPECT_EQ(push("archived").error(), ClientError(ClientError::Api{409, "nope"}));
    EXPECT_TRUE(push("archived").error().is<ClientError::InvalidResponse>());
    // The answer is valid JSON but has no "error" text, so the message falls back to "conflict".
    EXPECT_EQ(push("archived").error(), ClientError(ClientError::Api{409, "conflict"}));
    EXPECT_EQ(push("archived").error(), ClientError(ClientError::Api{503, "busy"}));
    {
        auto guard = held();
        // Four refusals later the change is still queued, so a later push can send it.
        EXPECT_TRUE(
            vault::is_pending(guard.store(), vault::PendingChange::for_record("archived")).value());
        // Locks the vault itself, not just this guard's scope, so the push that follows must fail.
        guard->lock();
    }
    EXPECT_FALSE(push("archived").has_value());
}

}  // namespace
}  // namespace vorlamen::sync
