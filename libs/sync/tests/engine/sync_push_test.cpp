/*
 * Runs push_changes against a test server and judges it by the requests received, the rows and
 * pending changes left in the vault, and the counters of the report. A typical test saves items,
 * which leaves changes pending, scripts a refusal or marks an item for re-keying, clears the
 * request log and pushes. The fixture's report is shared by the pushes of one test and keeps
 * adding up, so later expectations are running totals or are compared with a copy taken before.
 * Guards on the vault are let go before a push starts, since the push works on the same vault.
 */
#include "sync/engine/sync_push.h"

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sodium.h>

#include "sync/keys/circle_cache.h"
#include "sync/keys/key_ring.h"
#include "sync/keys/pushed_items.h"
#include "sync/records/identities.h"
#include "sync/records/item_json.h"
#include "sync/testing/signed_in_fixture.h"
#include "vault/base/encoding.h"
#include "vault/crypto/item_crypto.h"
#include "vault/crypto/public_key.h"
#include "vault/crypto/statements.h"
#include "vault/store/item_rows.h"
#include "vault/store/items.h"
#include "vault/store/pending.h"
#include "vault/store/people_rows.h"
#include "vault/store/server_rows.h"

namespace vorlamen::sync {
namespace {

namespace vt = vault::testing;
using Json = nlohmann::json;

class SyncPushTest : public testing::SignedInTest {
  protected:
    // Adds to report_ instead of starting from zero: two pushes that deliver one change each leave
    // `pushed` at 2.
    std::expected<void, ClientError> push() {
        return push_changes(*vault_, {*api_, token(), {}, a_epoch()}, report_);
    }

    // Saving an item again under the same id is how the tests make an edit, and each save leaves a
    // content change for the next push.
    vault::ItemId saved(const vault::Item& item) {
        auto guard = held();
        EXPECT_TRUE(vault::save_item(guard.store(), item).has_value());
        return item.id;
    }

    std::vector<vault::PendingEntry> pending() {
        auto guard = held();
        auto listed = vault::list_pending(guard.store());
        // EXPECT is used here because ASSERT can only stand in a function returning void. A failed
        // read is reported at this point, and the empty list merely lets the test run on.
        EXPECT_TRUE(listed.has_value());
        return listed ? *listed : std::vector<vault::PendingEntry>{};
    }

    // Reads the device's own record of what the server holds, without asking the server. A version
    // found here shows that the answer to a push was stored, not just that the push was sent.
    std::optional<vault::ServerItemRow> server_copy(const vault::ItemId& id) {
        auto guard = held();
        auto row = vault::read_server_item(guard.store(), id);
        EXPECT_TRUE(row.has_value());
        return row ? *row : std::nullopt;
    }

    // The item pushes the server received, as (method, path, body members in order).
    std::vector<std::pair<std::string, std::vector<std::string>>> item_pushes() {
        std::vector<std::pair<std::string, std::vector<std::string>>> pushes;
        for (const Json& request : server_->requests()) {
            const std::string path = request["path"];
            // Reads under the same prefix, such as the GET of an item's versions, are not pushes
            // and would upset the exact comparisons.
            if (!path.starts_with("/v1/items/") || request["method"] == "GET") {
                continue;
            }
            std::vector<std::string> members;
            // Plain nlohmann::json sorts the members of an object by key. The ordered variant
            // keeps them as they were sent, which the tests compare.
            const auto body = nlohmann::ordered_json::parse(std::string(request["body"]));
            for (const auto& [key, value] : body.items()) {
                members.push_back(key);
            }
            pushes.emplace_back(std::string(request["method"]) + " " + path, members);
        }
        return pushes;
    }

    // How many requests of each "METHOD path" the server received.
    std::map<std::string, int> request_counts() {
        // Handed back by value, so a test may index a path that was not requested and read 0.
        std::map<std::string, int> counts;
        for (const Json& request : server_->requests()) {
            ++counts[std::string(request["method"]) + " " + std::string(request["path"])];
        }
        return counts;
    }

    // A second device of account A: a fresh vault of its own.
    std::shared_ptr<SharedVault> other_device() {
        // Same account, device id and keyset as the fixture's vault, but a file of its own without
        // any record of what the server holds. A push from it therefore treats an item as new even
        // when the server already has that id.
        const auto path = *dir_ / "other.sqlite";
        EXPECT_TRUE(vault::create_vault_file(path).has_value());
        auto store = vault::finish_create(
            vault::VaultStore::create(
                path, account_row_from_server(a_->signed_in.account, a_->account.device.id),
                a_->signed_in.keyset),
            path);
        EXPECT_TRUE(store.has_value());
        return std::make_shared<SharedVault>(std::move(*store));
    }

    std::filesystem::path database() const { return *dir_ / "vault.sqlite"; }

    SyncReport report_;
};

TEST_F(SyncPushTest, NewItemsAndEditsReachTheServerOneVersionAtATime) {
    vault::Item item = vt::login_item("mail", "secret");
    const vault::ItemId id = saved(item);
    server_->clear_requests();
    ASSERT_TRUE(push().has_value());
    EXPECT_EQ(report_.pushed, 1u);
    EXPECT_EQ(report_.failed, 0u);
    EXPECT_TRUE(pending().empty());
    const std::string path = "/v1/items/" + id.to_string();
    using Members = std::vector<std::string>;
    // A first push carries ownerAccess; the update further down has the same members without it,
    // in the same order.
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
    // The counter was not reset: 1 from the first push and 1 from this one.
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
    // The refused PUT and the re-key that takes its place are two requests but one delivered
    // change, so the total goes from 2 to 3.
    EXPECT_EQ(report_.pushed, 3u);
    EXPECT_TRUE(pending().empty());
    row = server_copy(id);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->version, 3u);
    // The content version and the key epoch move separately: the item is at version 3 but only at
    // its second key, because one re-key was accepted.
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
    EXPECT_EQ(history[0]["keyEpoch"], 2);
    EXPECT_EQ(history[1]["version"], 2);
}

// More accepted items than are recorded together, the last one trashed: its trash change, sent
// after every content change, finds the server copy its content push stored.
TEST_F(SyncPushTest, ManyNewItemsAreAllRecordedBeforeTheirTrashIsSent) {
    constexpr std::size_t count = 300;
    std::vector<vault::ItemId> ids;
    for (std::size_t i = 0; i < count; ++i) {
        ids.push_back(saved(vt::note_item("note " + std::to_string(i))));
    }
    {
        auto guard = held();
        // Trashed before anything was pushed, so this item has two changes waiting, its content
        // and its trash.
        ASSERT_TRUE(vault::trash_item(guard.store(), ids.back(), 1234).has_value());
    }
    ASSERT_TRUE(push().has_value());
    // 300 content changes and one trash change make 301.
    EXPECT_EQ(report_.pushed, count + 1);
    EXPECT_EQ(report_.failed, 0u);
    EXPECT_TRUE(pending().empty());
    for (const vault::ItemId& id : ids) {
        auto row = server_copy(id);
        ASSERT_TRUE(row.has_value()) << id.to_string();
        // This holds for the trashed item too: its DELETE leaves the recorded content version at
        // 1.
        EXPECT_EQ(row->version, 1u);
    }
    EXPECT_EQ(request_counts()["DELETE /v1/items/" + ids.back().to_string()], 1);
}

// A push the server accepted but the device never recorded (it died before its commit): the
// next round sends it again, takes the server's copy from the refusal as equal to its own and
// ends with it recorded, no conflict copy and nothing pending.
TEST_F(SyncPushTest, AnAcceptedPushLeftUnrecordedSettlesInTheNextRound) {
    const std::vector<vault::Item> items = {vt::note_item("one"), vt::login_item("two", "pw")};
    std::shared_ptr<SharedVault> unrecorded = other_device();
    for (const vault::Item& item : items) {
        // Both vaults save the very same item, with the same id and contents. The fixture's vault
        // does the sending, which leaves the other one as a device would be that sent the items
        // and stopped before recording it.
        saved(item);
        auto guard = unrecorded->lock();
        ASSERT_TRUE(guard);
        ASSERT_TRUE(vault::save_item(guard->store(), item).has_value());
    }
    ASSERT_TRUE(push().has_value());
    ASSERT_EQ(report_.pushed, items.size());

    SyncReport again;
    ASSERT_TRUE(push_changes(*unrecorded, {*api_, token(), {}, a_epoch()}, again).has_value());
    EXPECT_EQ(again.failed, 0u);
    auto guard = unrecorded->lock();
    ASSERT_TRUE(guard);
    EXPECT_TRUE(vault::list_pending(guard->store()).value().empty());
    for (const vault::Item& item : items) {
        auto row = vault::read_server_item(guard->store(), item.id).value();
        ASSERT_TRUE(row.has_value());
        // The version stays at 1 because equal content needs no merge. A merge would have been
        // sent as version 2, as it is for the conflicting copy in
        // AConflictLargerThanAnErrorBodyIsMergedAndSentAgain.
        EXPECT_EQ(row->version, 1u);
        EXPECT_FALSE(vault::read_conflict(guard->store(), item.id).value().has_value());
        EXPECT_EQ(vault::read_item(guard->store(), item.id)->title.view(), item.title.view());
    }
}

// The refusal names item_exists but brings no server copy along, so there is nothing to merge
// with. The item keeps its contents and changes its id, and the trash change has to follow it.
TEST_F(SyncPushTest, AnIdTheAccountCannotSeeMovesTheItemToAFreshId) {
    const vault::ItemId old_id = saved(vt::note_item("collides"));
    {
        auto guard = held();
        ASSERT_TRUE(vault::trash_item(guard.store(), old_id, 1234).has_value());
    }
    server_->script("PUT", "/v1/items/" + old_id.to_string(),
                    Json::array({{{"status", 409}, {"body", {{"error", "item_exists"}}}}}));
    ASSERT_TRUE(push().has_value());
    // Moving the item delivers nothing. Both changes wait under the new id for a later push.
    EXPECT_EQ(report_.pushed, 0u);
    auto guard = held();
    EXPECT_EQ(vault::read_item(guard.store(), old_id).error().kind(),
              vault::VaultErrorKind::ItemNotFound);
    const auto listed = vault::list_pending(guard.store()).value();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].change.kind, vault::PendingChange::Kind::Content);
    // The order matters as well as the id: content comes before trash, so that the server knows
    // the item by the time its trash change arrives.
    EXPECT_EQ(listed[1].change, vault::PendingChange::trash(listed[0].change.item));
    const vault::ItemId new_id = listed[0].change.item;
    EXPECT_NE(new_id, old_id);
    // In a UUID the high four bits of byte 6 give the version, and 4 stands for a random one: 0x4f
    // >> 4 is 4.
    EXPECT_EQ((new_id.span()[6] >> 4), 4);
    auto moved = vault::read_item(guard.store(), new_id);
    ASSERT_TRUE(moved.has_value());
    EXPECT_EQ(moved->title.view(), "collides");
    // The trash time is carried over unchanged, not set anew at the time of the move.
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
    // "one" fails while "two" and "three" are delivered, so 1 failed and 2 pushed. "one" remains
    // pending and leads the pushes below.
    EXPECT_EQ(report_.failed, 1u);
    EXPECT_EQ(report_.pushed, 2u);

    // An unavailable server stops the push, the later changes untouched.
    saved(vt::note_item("four"));
    server_->script("PUT", path(first),
                    Json::array({{{"status", 503}, {"body", {{"error", "busy"}}}}}));
    server_->clear_requests();
    // The error is the result of the push itself here, whereas the refusal above was only counted
    // in the report and left the push successful.
    EXPECT_EQ(push().error(), ClientError(ClientError::Api{503, "busy"}));
    // One request went out, for "one", which is still pending from the refusal above. With "four"
    // behind it, two changes are left.
    EXPECT_EQ(item_pushes().size(), 1u);
    EXPECT_EQ(pending().size(), 2u);

    // A plain-text refusal stops it too.
    server_->script("PUT", path(first), Json::array({{{"status", 409}, {"text", "no"}}}));
    // The status is 409 as in the first case, but the body is not JSON. That makes the answer an
    // invalid response, which ends the push, while the readable body {"x": 1} cost only its own
    // item.
    EXPECT_EQ(push().error(), ClientError(ClientError::InvalidResponse{}));
    EXPECT_EQ(pending().size(), 2u);
}

// The move deletes rows under the old id and writes them under a new one, so it must succeed as a
// whole or not at all. A failure between the two steps would otherwise lose the item.
TEST_F(SyncPushTest, AFailedMoveToAFreshIdLeavesTheOldIdWhole) {
    const vault::ItemId old_id = saved(vt::note_item("collides"));
    {
        auto guard = held();
        ASSERT_TRUE(vault::trash_item(guard.store(), old_id, 1234).has_value());
    }
    const auto before = pending();
    server_->script("PUT", "/v1/items/" + old_id.to_string(),
                    Json::array({{{"status", 409}, {"body", {{"error", "item_exists"}}}}}));
    // Any new item row is refused, so the copy under the fresh id fails after the old rows went.
    vt::raw_exec(database(),
                 "CREATE TRIGGER refuse_items BEFORE INSERT ON items "
                 "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // The result is kept and checked only after the trigger is gone, because a failed ASSERT
    // returns at once and would leave the trigger in place.
    auto pushed = push();
    vt::raw_exec(database(), "DROP TRIGGER refuse_items");
    ASSERT_FALSE(pushed.has_value());
    // A failure of the store ends the push with that error. It is not treated as a refusal of one
    // item, which would be counted and passed over.
    EXPECT_TRUE(pushed.error().is<vault::VaultError>()) << pushed.error().debug();

    auto guard = held();
    auto kept = vault::read_item(guard.store(), old_id);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->title.view(), "collides");
    EXPECT_EQ(vault::item_trashed_at(guard.store(), old_id).value(), 1234);
    // Both changes, content and trash, are back as they were before the push, so the next one can
    // try the move again.
    EXPECT_EQ(vault::list_pending(guard.store()).value(), before);
    // Counts the rows in the database file itself: one row means that no half-made copy under a
    // fresh id stayed behind.
    EXPECT_EQ(vt::raw_query(database(), "SELECT count(*) FROM items"), "1");
}

TEST_F(SyncPushTest, ALockedVaultSendsNothing) {
    saved(vt::note_item("waits"));
    {
        auto guard = held();
        // This locks the vault, which stays locked; the guard that gives access to it is let go at
        // the end of the block.
        guard->lock();
    }
    server_->clear_requests();
    // A locked vault is no error for a push: it succeeds, sends no request and leaves the report
    // empty, and the saved item has to wait for an unlocked vault.
    ASSERT_TRUE(push().has_value());
    EXPECT_TRUE(server_->requests().empty());
    EXPECT_EQ(report_, SyncReport{});
}

TEST_F(SyncPushTest, ANewItemReachesTheSpaceItIsBoundFor) {
    // A space whose key A itself signed, known to A's ring and to the server with A a member.
    const vault::IdBytes space_id = vault::new_item_id().bytes();
    // The secret serves only to derive a genuine X25519 public key. Neither the device nor the
    // server is given it, so sealing an item for the space must work from the public key alone.
    vault::Bytes secret(vault::key_bytes);
    randombytes_buf(secret.data(), secret.size());
    const vault::PublicKey space_key =
        vault::x25519_public_key(vault::KeyView(secret.data(), vault::key_bytes));
    // The signature covers the space id, key epoch 1 and the public key together. The same three
    // values must therefore appear in both descriptions of the space below, or the signature would
    // not match them.
    const vault::Signature signed_key = vault::sign_statement(
        a_keyset().signing_key,
        vault::org_public_key_transcript(space_id, 1, vault::PublicKeyView(space_key)));
    SpaceJson space;
    space.id = space_id;
    space.name = "Team";
    space.role = "member";
    space.key_epoch = 1;
    space.public_key.assign(space_key.begin(), space_key.end());
    space.public_key_signature.assign(signed_key.begin(), signed_key.end());
    space.signed_by = a_id();
    // The server gets the same space in its own form. It lists A as a member, with the key and
    // signature encoded as base64url text.
    server_->place_space({{"space",
                           {{"id", uuid_text(space_id)},
                            {"name", "Team"},
                            {"keyEpoch", 1},
                            {"publicKey", vault::encode_base64url(space.public_key)},
                            {"publicKeySignature", vault::encode_base64url(signed_key)},
                            {"signedBy", uuid_text(a_id())}}},
                          {"members", Json::array({{{"id", uuid_text(a_id())}}})}});
    const vault::Item item = vt::note_item("for the team");
    {
        auto guard = held();
        // The space is stored on the device before the item is bound for it, since the push takes
        // the key to seal for from there. ADestinationTheKeyRingLacksFailsOnlyThatItem shows what
        // happens when that key is absent.
        ASSERT_TRUE(store_circles(guard.store(), {space}, {}).has_value());
        ASSERT_TRUE(vault::save_new_item_to_space(guard.store(), {item}, space_id).has_value());
    }

    server_->clear_requests();
    auto pushed = push();
    ASSERT_TRUE(pushed.has_value()) << pushed.error().debug();
    EXPECT_EQ(report_.pushed, 1u);
    EXPECT_EQ(report_.failed, 0u);
    EXPECT_TRUE(pending().empty());
    using Members = std::vector<std::string>;
    // Compared with a new personal item, the body gains owner and creatorAccess after the usual
    // six members.
    EXPECT_EQ(item_pushes(), (std::vector<std::pair<std::string, Members>>{
                                 {"PUT /v1/items/" + item.id.to_string(),
                                  {"baseVersion", "version", "keyEpoch", "ciphertext", "signature",
                                   "ownerAccess", "owner", "creatorAccess"}}}));
    auto row = server_copy(item.id);
    ASSERT_TRUE(row.has_value());
    // The recorded row names the space as owner, not A, although A wrote the item.
    EXPECT_EQ(row->owner.kind, vault::ItemOwner::Kind::Space);
    EXPECT_EQ(row->owner.id, space_id);
}

TEST_F(SyncPushTest, ADestinationTheKeyRingLacksFailsOnlyThatItem) {
    const vault::ItemId bound = saved(vt::note_item("for a space"));
    {
        auto guard = held();
        // The destination is a newly made id for which no space is stored, so the device has no
        // key to seal this item for.
        ASSERT_TRUE(
            vault::set_item_destination(guard->conn(), bound, vault::new_item_id().bytes()));
    }
    const vault::ItemId personal = saved(vt::note_item("personal"));
    server_->clear_requests();
    ASSERT_TRUE(push().has_value());
    EXPECT_EQ(report_.failed, 1u);
    EXPECT_EQ(report_.pushed, 1u);
    // Comparing the whole map shows that the bound item failed on the device, before any request
    // was made for it, and that the personal item saved after it still went out.
    EXPECT_EQ(request_counts(),
              (std::map<std::string, int>{{"PUT /v1/items/" + personal.to_string(), 1}}));
    const auto left = pending();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].change, vault::PendingChange::content(bound));
}

// One change is sent at most three times in a round. The first round below uses them all, one PUT
// and two re-keys, and then stops without an error.
TEST_F(SyncPushTest, RefusedReKeysAreRetriedAtMostThreeTimes) {
    vault::Item item = vt::note_item("kept");
    const vault::ItemId id = saved(item);
    ASSERT_TRUE(push().has_value());
    const std::string path = "/v1/items/" + id.to_string();
    // The server sets the mark after the push was recorded, so the device does not know of it yet
    // and begins with an ordinary PUT.
    server_->mark_rekey_pending(id.to_string());
    item.title = vault::SecretString("edited");
    saved(item);

    // The update is refused for a re-key, and both re-keys after it are refused as well: the
    // change is not delivered and waits.
    server_->script("POST", path + "/rekey",
                    Json::array({{{"status", 409}, {"body", {{"error", "stale_key"}}}},
                                 {{"status", 409}, {"body", {{"error", "history_changed"}}}}}));
    server_->clear_requests();
    const SyncReport before = report_;
    ASSERT_TRUE(push().has_value());
    // Running out of tries counts neither as pushed nor as failed: the whole report is the same as
    // before the round.
    EXPECT_EQ(report_, before);
    EXPECT_EQ(request_counts()["PUT " + path], 1);
    EXPECT_EQ(request_counts()["POST " + path + "/rekey"], 2);
    // The refused PUT told the device about the mark, and the device recorded it. That is why the
    // next round can leave the PUT out.
    EXPECT_TRUE(server_copy(id)->rekey_pending);

    // The next round starts with the re-key; one more refusal is retried and then accepted.
    server_->script("POST", path + "/rekey",
                    Json::array({{{"status", 409}, {"body", {{"error", "access_changed"}}}}}));
    server_->clear_requests();
    ASSERT_TRUE(push().has_value());
    EXPECT_EQ(report_.pushed, before.pushed + 1);
    EXPECT_FALSE(request_counts().contains("PUT " + path));
    // One scripted refusal and one accepted re-key make two requests, within the limit of three.
    EXPECT_EQ(request_counts()["POST " + path + "/rekey"], 2);
    EXPECT_TRUE(pending().empty());
    // Three re-keys were refused over the two rounds and one was accepted, so the epoch has moved
    // just once, from 1 to 2.
    EXPECT_EQ(server_copy(id)->key_epoch, 2u);
}

TEST_F(SyncPushTest, AHistoryVersionAtAnOlderKeyEpochFailsOnlyThatItem) {
    vault::Item item = vt::note_item("first");
    const vault::ItemId id = saved(item);
    ASSERT_TRUE(push().has_value());
    // Re-keyed once, so that its history stands at key epoch 2.
    server_->mark_rekey_pending(id.to_string());
    item.title = vault::SecretString("second");
    saved(item);
    ASSERT_TRUE(push().has_value());
    ASSERT_EQ(server_copy(id)->key_epoch, 2u);

    // The history the server lists now names key epoch 1 for one of its versions.
    const std::string path = "/v1/items/" + id.to_string();
    // The client is given the path without its leading slash, while the scripts of the test server
    // name it with one.
    auto listed = send_json(*api_, Method::Get, path.substr(1) + "/versions", token(), {});
    ASSERT_TRUE(listed.has_value());
    Json versions = Json::parse(listed->dump());
    ASSERT_FALSE(versions["versions"].empty());
    // Everything else in the list is what the server really returned, so the changed epoch is the
    // only thing the device can object to. The item stands at epoch 2, and an entry at epoch 1
    // does not fit the re-key that brought it there.
    versions["versions"][0]["keyEpoch"] = 1;
    server_->script("GET", path + "/versions",
                    Json::array({{{"status", 200}, {"body", versions}}}));
    server_->mark_rekey_pending(id.to_string());
    item.title = vault::SecretString("third");
    saved(item);
    // Saved after the item that will fail, so its delivery shows that the push goes on past the
    // failure.
    const vault::ItemId later = saved(vt::note_item("later"));

    server_->clear_requests();
    const SyncReport before = report_;
    ASSERT_TRUE(push().has_value());
    EXPECT_EQ(report_.failed, before.failed + 1);
    EXPECT_EQ(report_.pushed, before.pushed + 1);
    const auto counts = request_counts();
    // The re-key is given up on the device: the listed history is checked before anything is
    // sealed and sent, so no POST goes out.
    EXPECT_FALSE(counts.contains("POST " + path + "/rekey"));
    EXPECT_EQ(counts.at("PUT /v1/items/" + later.to_string()), 1);
    const auto left = pending();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].change, vault::PendingChange::content(id));
}

TEST_F(SyncPushTest, AConflictLargerThanAnErrorBodyIsMergedAndSentAgain) {
    // The server's copy carries notes well above the 64 KiB a failed answer may otherwise take.
    vault::Item item = vt::note_item("one");
    // 100,000 bytes of notes alone exceed 64 KiB, which is 65,536 bytes, so the refusal carrying
    // this copy cannot be read under the usual limit for errors.
    item.notes = vault::SecretString(std::string(100000, 'n'));
    saved(item);
    ASSERT_TRUE(push().has_value());

    // Another device of the account holds the same id as a new item of its own.
    const std::shared_ptr<SharedVault> other = other_device();
    vault::Item theirs = item;
    theirs.title = vault::SecretString("two");
    // The title that the merge keeps at the end is the one with the later time, 10 above the
    // server's copy.
    theirs.updated_at = item.updated_at + 10;
    {
        auto guard = other->lock();
        ASSERT_TRUE(guard.has_value());
        ASSERT_TRUE(vault::save_item(guard->store(), theirs).has_value());
    }
    SyncReport report;
    server_->clear_requests();
    auto pushed = push_changes(*other, {*api_, token(), {}, a_epoch()}, report);
    ASSERT_TRUE(pushed.has_value()) << pushed.error().debug();
    // The first PUT offers the item as new and is refused with the server's version 1. The merged
    // item then goes out as version 2, so one conflict and one delivered change take two PUTs.
    EXPECT_EQ(report.conflicts, 1u);
    EXPECT_EQ(report.pushed, 1u);
    EXPECT_EQ(request_counts()["PUT /v1/items/" + item.id.to_string()], 2);
    auto guard = other->lock();
    ASSERT_TRUE(guard.has_value());
    EXPECT_EQ(vault::read_server_item(guard->store(), item.id).value()->version, 2u);
    auto merged = vault::read_item(guard->store(), item.id);
    ASSERT_TRUE(merged.has_value());
    EXPECT_EQ(merged->title.view(), "two");
    // The merged notes still have their full length, so the server's copy was read to its end and
    // not cut off at the limit.
    EXPECT_EQ(merged->notes.view().size(), 100000u);
}

// The test makes the grant to C by hand: it opens the item key as A, wraps it for C and places the
// item on the server with both grants. After A's re-key, only C's own keys are used to read the
// item.
TEST_F(SyncPushTest, AnotherGranteeOpensTheReKeyedItemWithItsOwnKeys) {
    // C: a second account of the server, whose keys the test holds.
    auto c_account = testing::create_account(
        *api_, *server_, "cy." + vault::new_item_id().to_string() + "@example.test", "cy's words");
    ASSERT_TRUE(c_account.has_value()) << c_account.error().debug();
    auto c = testing::sign_in(*api_, *c_account, "cy's words", c_account->device);
    ASSERT_TRUE(c.has_value()) << c.error().debug();
    const vault::IdBytes c_id = c->account.id;

    vault::Item item = vt::note_item("shared with C");
    const vault::ItemId id = saved(item);
    ASSERT_TRUE(push().has_value());
    auto served = fetch_server_item(*api_, token(), id);
    ASSERT_TRUE(served.has_value());

    // A grants C the item key, and knows C as a contact.
    {
        auto guard = held();
        // The contact row holds C's encryption key and identity epoch, which A's device needs to
        // wrap the next item key for C during the re-key.
        ASSERT_TRUE(vault::upsert_contact(guard.store(),
                                          {c_id, c->account.email, c->account.identity_epoch,
                                           c->account.encryption_public_key,
                                           c->account.signing_public_key, false, std::nullopt})
                        .has_value());
        auto signers = load_signer_keys(guard.store());
        ASSERT_TRUE(signers.has_value());
        // The served version is checked against the known signer keys first, and the row this
        // yields is what the key ring opens the item key from.
        auto row = check_server_item_version(*served, *signers, a_id());
        ASSERT_TRUE(row.has_value());
        const KeyRing ring(a_keyset(), a_id());
        auto key = ring.key_for(*row);
        ASSERT_TRUE(key.has_value());
        auto grant = vault::initial_item_grant(
            *key, id, a_id(), {vault::OwnerRef::Kind::User, c_id}, c->account.identity_epoch,
            vault::PublicKeyView(c->account.encryption_public_key), a_keyset());
        ASSERT_TRUE(grant.has_value());
        const std::string a = uuid_text(a_id());
        // The two grants differ only in the grantee, the grantee's key epoch, the wrapped key and
        // the signature. Both are granted by A for item key epoch 1.
        const auto grant_json = [&](const std::string& grantee, std::uint64_t epoch,
                                    const vault::Bytes& wrapped, vault::ByteView signature) {
            return Json{
                {"granteeType", "user"},    {"granteeId", grantee},
                {"permission", "manage"},   {"itemKeyEpoch", 1},
                {"granteeKeyEpoch", epoch}, {"wrappedKey", vault::encode_base64url(wrapped)},
                {"grantedBy", a},           {"signature", vault::encode_base64url(signature)}};
        };
        // Version, ciphertext and signature are the ones A pushed, so A's recorded copy still
        // agrees with the server and the next edit can build on it. A's own grant is listed again
        // beside C's, as it was served.
        server_->place_item(
            {{"item",
              {{"id", id.to_string()},
               {"owner", {{"type", "user"}, {"id", a}}},
               {"version", served->version},
               {"keyEpoch", 1},
               {"ciphertext", vault::encode_base64url(served->ciphertext)},
               {"authorId", a},
               {"signature", vault::encode_base64url(served->signature)},
               {"updatedAt", served->updated_at}}},
             {"grants",
              Json::array({grant_json(a, served->access.grantee_key_epoch,
                                      served->access.wrapped_key, served->access.signature),
                           grant_json(uuid_text(c_id), grant->grantee_key_epoch, grant->wrapped_key,
                                      grant->signature)})}});
    }

    // Marked for re-keying, A's next edit goes out under key epoch 2, wrapped for C too.
    server_->mark_rekey_pending(id.to_string());
    item.title = vault::SecretString("edited for C");
    saved(item);
    // C's grant was made on the server's side, so the device's earlier record of the item does not
    // include it. The re-key has to learn of it to wrap the new key for C.
    ASSERT_TRUE(push().has_value());
    EXPECT_EQ(report_.failed, 0u);
    EXPECT_TRUE(pending().empty());

    // C reads the item at epoch 2 and opens it with its own keys alone.
    auto as_c = fetch_server_item(*api_, c->session.token.view(), id);
    ASSERT_TRUE(as_c.has_value()) << as_c.error().debug();
    EXPECT_EQ(as_c->key_epoch, 2u);
    SignerKeys signers;
    // A is the only signer needed: A wrote the new version and also granted C the key.
    signers.emplace(a_id(), a_->signed_in.account.signing_public_key);
    auto c_row = check_server_item_version(*as_c, signers, c_id);
    ASSERT_TRUE(c_row.has_value());
    // Of A's keys only the public signing key is used from here on. The key for epoch 2 can
    // therefore come only from what the re-key wrapped for C.
    const KeyRing c_ring(c->keyset, c_id);
    auto c_key = c_ring.key_for(*c_row);
    ASSERT_TRUE(c_key.has_value()) << c_key.error().debug();
    auto body = vault::open_item(*c_key, id, as_c->version, as_c->ciphertext);
    ASSERT_TRUE(body.has_value());
    const std::string text(reinterpret_cast<const char*>(body->data()), body->size());
    // Finding the edited title in the opened body shows that the key fits the new content, not an
    // earlier version.
    EXPECT_NE(text.find("edited for C"), std::string::npos);
}

// Items are prepared a few ahead of their turn: an edit saved after its item's push was sealed,
// while an earlier answer is awaited, stays pending and reaches the server the next round. The
// first answer is held long enough for the items after it to be sealed; the edit comes while
// the second is held.
TEST_F(SyncPushTest, AnEditSavedAfterItsPushWasSealedIsSentNextRound) {
    std::vector<vault::Item> items;
    for (int i = 0; i < 6; ++i) {
        items.push_back(vt::note_item("note " + std::to_string(i)));
        saved(items.back());
    }
    server_->hold("/v1/items/", {{items[0].id.to_string(), 1.0}, {items[1].id.to_string(), 1.0}});
    // Written by the pushing thread and read by the test only after join(), so it needs no lock of
    // its own.
    std::expected<void, ClientError> pushed;
    std::thread pushing([&] { pushed = push(); });
    const std::string second_path = "/v1/items/" + items[1].id.to_string();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // A request in flight for items[1] means that the answer for items[0] has come in and the one
    // for items[1] is being held. The deadline keeps the test from waiting forever if that request
    // does not arrive.
    while (server_->highest_in_flight(second_path) == 0 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // items[4] is near enough to the front to be sealed already, yet behind the held answer, so
    // its sealed push still has the old title.
    vault::Item& edited = items[4];
    edited.title = vault::SecretString("edited while pushing");
    // The test relies on the push not holding the vault while it awaits an answer. Otherwise this
    // save would wait for the push to end, and the edit would no longer fall in the middle of it.
    saved(edited);
    pushing.join();
    // An empty object removes both holds, so the second push is answered without delay.
    server_->hold("/v1/items/", nlohmann::json::object());
    ASSERT_TRUE(pushed.has_value()) << pushed.error().debug();
    // Delivers the edit left over from the first push. If accepting the older content had cleared
    // the newer change as well, nothing would be sent here and the server would keep "note 4".
    ASSERT_TRUE(push().has_value());
    EXPECT_EQ(report_.failed, 0u);
    EXPECT_TRUE(pending().empty());

    // An empty pending list does not show which text arrived, so the server's copy is fetched and
    // opened with the item key to look for the edited title.
    auto served = fetch_server_item(*api_, token(), edited.id);
    ASSERT_TRUE(served.has_value());
    auto guard = held();
    auto signers = load_signer_keys(guard.store());
    ASSERT_TRUE(signers.has_value());
    auto row = check_server_item_version(*served, *signers, a_id());
    ASSERT_TRUE(row.has_value());
    auto key = KeyRing(a_keyset(), a_id()).key_for(*row);
    ASSERT_TRUE(key.has_value());
    auto body = vault::open_item(*key, edited.id, served->version, served->ciphertext);
    ASSERT_TRUE(body.has_value());
    const std::string text(reinterpret_cast<const char*>(body->data()), body->size());
    EXPECT_NE(text.find("edited while pushing"), std::string::npos);
}

}  // namespace
}  // namespace vorlamen::sync
