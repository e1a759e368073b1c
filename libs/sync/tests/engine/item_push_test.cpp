/*
 * Pushes item changes to a test server through the client and checks how its answers are sorted
 * and what they leave in the store. The fixture puts an item both on the server and in the local
 * store. The trash tests then queue a change, push it and look at the pending entry and the server
 * row, while the answer tests script the reply to a PUT and look only at what push_item_content
 * returns. Guards are held in short scopes that end before a trash or restore is pushed, since
 * that call is given the vault and not a guard.
 */
#include "sync/engine/item_push.h"

#include <string>

#include <gtest/gtest.h>

#include "sync/client/answer.h"
#include "sync/engine/push_preparation.h"
#include "sync/keys/pushed_items.h"
#include "sync/records/item_json.h"
#include "sync/testing/signed_in_fixture.h"
#include "vault/base/encoding.h"
#include "vault/store/items.h"
#include "vault/store/pending.h"
#include "vault/store/server_rows.h"

namespace vorlamen::sync {
namespace {

namespace vt = vault::testing;
using Json = nlohmann::json;

class TrashPushTest : public testing::SignedInTest {
  protected:
    // A new item of A, placed on the server as A would have pushed it, and stored as its server
    // copy here.
    vault::ItemId pushed_item() {
        const vault::Item item = vt::note_item("on the server");
        auto guard = held();
        EXPECT_TRUE(vault::save_item(guard.store(), item).has_value());
        auto prepared = prepare_item_push(guard, item.id, a_epoch());
        EXPECT_TRUE(prepared.has_value() && prepared->has_value());
        // Refers into prepared, which has to live until the push is recorded below.
        const PreparedPush& push = **prepared;
        const std::string a = uuid_text(a_id());
        // Ciphertext, signature and wrapped key are those of the prepared push, so the server's
        // copy is signed by A and opens with A's keys. Bytes travel as base64url text.
        server_->place_item(
            {{"item",
              {{"id", item.id.to_string()},
               {"owner", {{"type", "user"}, {"id", a}}},
               {"version", 1},
               {"keyEpoch", 1},
               {"ciphertext", vault::encode_base64url(push.ciphertext)},
               {"authorId", a},
               {"signature", vault::encode_base64url(push.signature)},
               {"updatedAt", "2026-01-02T03:04:05Z"}}},
             {"grants",
              Json::array(
                  {{{"granteeType", "user"},
                    {"granteeId", a},
                    {"permission", "manage"},
                    {"itemKeyEpoch", 1},
                    {"granteeKeyEpoch", push.owner_access->grantee_key_epoch},
                    {"wrappedKey", vault::encode_base64url(push.owner_access->wrapped_key)},
                    {"grantedBy", a},
                    {"signature", vault::encode_base64url(push.owner_access->signature)}}})}});
        // Read back from the server instead of built by hand, so the stored copy is what the
        // client decodes from a real answer.
        auto fetched = fetch_server_item(*api_, token(), item.id);
        EXPECT_TRUE(fetched.has_value()) << (fetched ? "" : fetched.error().debug());
        EXPECT_TRUE(record_pushed_item(guard.store(), push.pending, false, *fetched).has_value());
        return item.id;
    }
    // Takes a guard of its own, so the tests call it after the scope that holds theirs has ended.
    std::optional<vault::PendingEntry> pending_of(vault::PendingChange::Kind kind,
                                                  const vault::ItemId& id) {
        auto guard = held();
        // Kept in a variable because value() refers into it and the loop needs that until its end.
        const auto listed = vault::list_pending(guard.store());
        for (const auto& entry : listed.value()) {
            if (entry.change.kind == kind && entry.change.item == id) {
                return entry;
            }
        }
        return std::nullopt;
    }
    // True means that the server took the change. False covers two outcomes that the tests tell
    // apart by the pending entry: an item without a server copy keeps its change queued, and a 404
    // drops it.
    std::expected<bool, ClientError> push(const vault::PendingEntry& change) {
        return push_trash_or_restore(*vault_, {*api_, token(), {}, a_epoch()}, change);
    }
};

// Both directions run on one item, so the restore starts from the server row that the pushed trash
// left behind.
TEST_F(TrashPushTest, TrashAndRestoreReachTheServer) {
    const vault::ItemId id = pushed_item();
    {
        auto guard = held();
        ASSERT_TRUE(vault::trash_item(guard.store(), id, 1000).has_value());
    }
    auto trash = pending_of(vault::PendingChange::Kind::Trash, id);
    ASSERT_TRUE(trash.has_value());
    ASSERT_EQ(push(*trash), true);
    EXPECT_FALSE(pending_of(vault::PendingChange::Kind::Trash, id).has_value());
    {
        auto guard = held();
        auto row = vault::read_server_item(guard.store(), id);
        ASSERT_TRUE(row.has_value() && row->has_value());
        // The server's answer is written to the server row, and the row counts as applied, so
        // nothing from this push is left to merge.
        EXPECT_TRUE((*row)->trashed_at.has_value());
        EXPECT_TRUE(vault::server_item_applied(guard.store(), id).value());
        // The trash has already been pushed, so undoing it needs a queued change of its own.
        ASSERT_TRUE(vault::restore_item(guard.store(), id).has_value());
    }
    auto restore = pending_of(vault::PendingChange::Kind::Restore, id);
    ASSERT_TRUE(restore.has_value());
    ASSERT_EQ(push(*restore), true);
    auto guard = held();
    EXPECT_FALSE(vault::read_server_item(guard.store(), id).value()->trashed_at.has_value());
}

TEST_F(TrashPushTest, NoServerCopySendsNothingAndA404DropsTheChange) {
    const vault::Item local = vt::note_item("local only");
    {
        auto guard = held();
        ASSERT_TRUE(vault::save_item(guard.store(), local).has_value());
        ASSERT_TRUE(vault::trash_item(guard.store(), local.id, 1000).has_value());
    }
    // Cleared so that an empty list after the push proves that it sent nothing.
    server_->clear_requests();
    auto trash = pending_of(vault::PendingChange::Kind::Trash, local.id);
    ASSERT_TRUE(trash.has_value());
    ASSERT_EQ(push(*trash), false);
    EXPECT_TRUE(server_->requests().empty());
    // The server does not know the item yet, so the trash has to wait and is not dropped.
    EXPECT_TRUE(pending_of(vault::PendingChange::Kind::Trash, local.id).has_value());

    const vault::ItemId id = pushed_item();
    const std::string path = "/v1/items/" + id.to_string() + "/restore";
    // The two answers are used in order: the first restore gets the 404 and the second the 503.
    server_->script("POST", path,
                    Json::array({{{"status", 404}, {"body", {{"error", "not_found"}}}},
                                 {{"status", 503}, {"body", {{"error", "busy"}}}}}));
    {
        auto guard = held();
        ASSERT_TRUE(vault::trash_item(guard.store(), id, 1000).has_value());
        // Restoring before the trash was pushed still leaves a restore queued, which is the change
        // this test sends.
        ASSERT_TRUE(vault::restore_item(guard.store(), id).has_value());
    }
    auto restore = pending_of(vault::PendingChange::Kind::Restore, id);
    ASSERT_TRUE(restore.has_value());
    // With a 404 the server has no such item to restore and another try would not help, so the
    // change is dropped and the result is false, not an error.
    ASSERT_EQ(push(*restore), false);
    EXPECT_FALSE(pending_of(vault::PendingChange::Kind::Restore, id).has_value());
    {
        auto guard = held();
        // The 404 removed the first restore, so a new one has to be queued for the second answer.
        ASSERT_TRUE(vault::trash_item(guard.store(), id, 2000).has_value());
        ASSERT_TRUE(vault::restore_item(guard.store(), id).has_value());
    }
    restore = pending_of(vault::PendingChange::Kind::Restore, id);
    ASSERT_TRUE(restore.has_value());
    // A 503 may pass, so the error goes to the caller and the change stays queued for another try.
    EXPECT_EQ(push(*restore).error(), ClientError(ClientError::Api{503, "busy"}));
    EXPECT_TRUE(pending_of(vault::PendingChange::Kind::Restore, id).has_value());
}

using ItemPushAnswerTest = TrashPushTest;

TEST_F(ItemPushAnswerTest, AnswersAreSortedByTheirStatusAndCode) {
    const vault::ItemId id = pushed_item();
    // The item is fetched twice: decoded here, as the value to expect, and below as raw JSON to
    // put into the scripted answers.
    auto served = fetch_server_item(*api_, token(), id);
    ASSERT_TRUE(served.has_value());
    auto get = api_->authorized_request(Method::Get, "v1/items/" + id.to_string(), token());
    ASSERT_TRUE(get.has_value());
    auto raw = api_->transport().perform(*get, {});
    ASSERT_TRUE(raw.has_value());
    const Json item = Json::parse(detail::body_text(*raw)).at("item");
    const std::string path = "/v1/items/" + id.to_string();
    struct Case {
        const char* name;
        Json answer;
        std::expected<PushAnswer, ClientError> expected;
    };
    // The status alone does not decide. Among the 409 answers, version_conflict and item_exists
    // become a Conflict, with or without the server's item, while rekey_required stays an API
    // error. A JSON body without an error code falls back to "conflict", and plain text is an
    // invalid response. A success has to carry the item, so a 200 without it and a 204 are invalid
    // too.
    const std::vector<Case> cases = {
        {"accepted",
         {{"status", 200}, {"body", {{"item", item}}}},
         PushAnswer{PushAnswer::Accepted{*served}}},
        {"accepted without an item",
         {{"status", 200}, {"body", {{"record", item}}}},
         std::unexpected(ClientError::InvalidResponse{})},
        {"accepted with no body",
         {{"status", 204}},
         std::unexpected(ClientError::InvalidResponse{})},
        {"conflict with the server's item",
         {{"status", 409}, {"body", {{"error", "version_conflict"}, {"item", item}}}},
         PushAnswer{PushAnswer::Conflict{*served}}},
        {"conflict without an item",
         {{"status", 409}, {"body", {{"error", "item_exists"}}}},
         PushAnswer{PushAnswer::Conflict{std::nullopt}}},
        {"another refusal",
         {{"status", 409}, {"body", {{"error", "rekey_required"}}}},
         std::unexpected(ClientError::Api{409, "rekey_required"})},
        {"a refusal that is not a conflict body",
         {{"status", 409}, {"body", {{"x", 1}}}},
         std::unexpected(ClientError::Api{409, "conflict"})},
        {"a refusal in plain text",
         {{"status", 409}, {"text", "busy"}},
         std::unexpected(ClientError::InvalidResponse{})},
        {"unavailable",
         {{"status", 503}, {"body", {{"error", "busy"}}}},
         std::unexpected(ClientError::Api{503, "busy"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server_->script("PUT", path, Json::array({c.answer}));
        auto request = api_->authorized_request(Method::Put, "v1/items/" + id.to_string(), token());
        ASSERT_TRUE(request.has_value());
        // An empty object will do, since the scripted answer does not depend on what is sent.
        request->json_body(nlohmann::ordered_json::object());
        EXPECT_EQ(push_item_content(*api_, *request), c.expected);
    }
}

// A conflict carries the server's whole item, which can be larger than the limit for error bodies,
// so a request has to ask for the larger limit before it is sent.
TEST_F(ItemPushAnswerTest, ARefusalCarryingALargeItemIsReadWholeWhenAsked) {
    const vault::ItemId id = pushed_item();
    auto get = api_->authorized_request(Method::Get, "v1/items/" + id.to_string(), token());
    ASSERT_TRUE(get.has_value());
    auto raw = api_->transport().perform(*get, {});
    ASSERT_TRUE(raw.has_value());
    Json item = Json::parse(detail::body_text(*raw)).at("item");
    // A body above the error-body cap: its ciphertext alone is 100,000 bytes.
    const vault::Bytes large(100000, 7);
    item["ciphertext"] = vault::encode_base64url(large);
    auto expected = fetch_server_item(*api_, token(), id);
    ASSERT_TRUE(expected.has_value());
    // Only the ciphertext is swapped, in the answer and in the expected item alike. The signature
    // no longer fits it, which does not matter here because sorting an answer decodes the item
    // without verifying it.
    expected->ciphertext = large;

    const std::string path = "/v1/items/" + id.to_string();
    const Json answer = {{"status", 409},
                         {"body", {{"error", "version_conflict"}, {"item", item}}}};
    // The same answer is read with and without the larger limit. Without it the result is an
    // invalid response and not a Conflict with no item, so a caller can't mistake a body that was
    // too large for a server that sent no item.
    for (const bool large_conflict : {true, false}) {
        SCOPED_TRACE(large_conflict);
        server_->script("PUT", path, Json::array({answer}));
        // The client takes the path without the leading slash that the script needs.
        auto request = api_->authorized_request(Method::Put, path.substr(1), token());
        ASSERT_TRUE(request.has_value());
        request->json_body(nlohmann::ordered_json::object());
        if (large_conflict) {
            request->allow_large_conflict();
            EXPECT_EQ(push_item_content(*api_, *request),
                      PushAnswer{PushAnswer::Conflict{*expected}});
        } else {
            EXPECT_EQ(push_item_content(*api_, *request),
                      std::unexpected(ClientError::InvalidResponse{}));
        }
    }
    // Other refusals keep the small cap even when asked: this code is never read.
    server_->script(
        "PUT", path,
        Json::array({{{"status", 403},
                      {"body", {{"error", "forbidden"}, {"padding", std::string(100000, 'p')}}}}}));
    auto request = api_->authorized_request(Method::Put, path.substr(1), token());
    ASSERT_TRUE(request.has_value());
    request->json_body(nlohmann::ordered_json::object()).allow_large_conflict();
    // The status is still reported, with "unknown" in place of the code "forbidden". The 409 above
    // the limit gave an invalid response instead.
    EXPECT_EQ(push_item_content(*api_, *request),
              std::unexpected(ClientError::Api{403, "unknown"}));
}

}  // namespace
}  // namespace vorlamen::sync
