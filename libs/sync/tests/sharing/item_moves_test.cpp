/*
 * Moves items into, out of and between spaces and checks the requests sent, the server rows stored
 * on the device and the level at which other members can open the item afterwards. Moving in keeps
 * the item's key and lowers managers outside the space; moving out gives it a new key and a new
 * access list. Some tests go through ItemMover, which chooses the direction, and others call the
 * two moves directly. Counts refer to the log since the last clear, so setup is finished first.
 * Other devices see a move only after a round of their own.
 */
#include "sync/sharing/item_moves.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sync/sharing/item_sharing.h"
#include "sync/sharing/move_calls.h"
#include "sync/sharing/share_calls.h"
#include "sync/spaces/space_invites.h"
#include "sync/testing/space_changes_fixture.h"
#include "vault/base/encoding.h"
#include "vault/crypto/item_crypto.h"
#include "vault/store/items.h"
#include "vault/store/server_rows.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::sync::testing {
namespace {

using Json = nlohmann::json;
using Permission = vault::ItemPermission;

// Devices A and B of the first account, C of the second; D is a third account that managers
// share with but that never joins a space.
class ItemMovesTest : public SpaceChangesTest {
  protected:
    // Stops if the base SetUp failed, because a fatal assertion there does not end this function.
    void SetUp() override {
        SpaceChangesTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        d_ = make_member("d" + std::to_string(accounts_made_) + "@example.test");
        ASSERT_TRUE(d_.local);
        // Drops the requests that making the accounts caused, so they do not count in a test.
        server_->clear_requests();
    }

    // A note saved on `who` and pushed by its round.
    static vault::ItemId synced_note(Member& who, std::string_view title) {
        // Uses EXPECT because it returns a value. It runs a full round, so a test that counts
        // rounds has to clear the log after calling it.
        const vault::Item item = vault::testing::note_item(std::string(title));
        {
            auto guard = hold(*who.local);
            EXPECT_TRUE(vault::save_item(guard.store(), item));
        }
        sync_round(*who.local);
        return item.id;
    }

    // `from` shares `id` with `to` at `level`, finding `to` by address.
    static void share(Member& from, const vault::ItemId& id, Member& to, Permission level) {
        // Two steps: the address is first turned into a contact, whose id the grant then needs. A
        // failed ASSERT leaves the helper only, not the test.
        auto found =
            run(*from.local, [&] { return share_by_email(on(*from.local), to.account->email); });
        ASSERT_TRUE(found) << found.error().debug();
        auto view = run(*from.local, [&] {
            return share_with_person(on(*from.local), id, found->contact.id, level);
        });
        ASSERT_TRUE(view) << view.error().debug();
    }

    static std::optional<vault::ServerItemRow> server_row(LocalDevice& device,
                                                          const vault::ItemId& id) {
        // A failed read fails the test; a missing row does not, and comes back as nullopt. It
        // takes the store itself, so callers must not be holding a guard on the same device.
        auto guard = hold(device);
        auto row = vault::read_server_item(guard.store(), id);
        EXPECT_TRUE(row);
        return row ? *row : std::nullopt;
    }

    // A GET of `path` as `who`, outside any call.
    static Json get_as(Member& who, const std::string& path) {
        // The path has no leading slash, as the path helpers return it, while scripts and the log
        // have one. The request is logged and can use up a script, so tests call this before they
        // script or clear.
        auto answer = run(*who.local, [&] {
            return authorized(
                who.local->service(), [&](ApiClient client, const ServerSession& session) {
                    return send_json(client, Method::Get, path, session.token.view(), std::nullopt);
                });
        });
        EXPECT_TRUE(answer) << (answer ? "" : "the GET failed");
        return answer ? Json::parse(answer->dump()) : Json();
    }

    // Counts the logged sync fetches. A get_as on the sync path counts too, so the log must be
    // cleared after one.
    std::size_t rounds_run() { return requests_to("GET", "/v1/sync?").size(); }

    std::expected<SpaceChange, AccountErrorKind> move_in(Member& who, const vault::ItemId& id,
                                                         const vault::IdBytes& space_id) {
        return run(*who.local, [&] { return move_to_space(on(*who.local), id, space_id); });
    }
    // Without a destination the item goes to the personal vault.
    std::expected<SpaceChange, AccountErrorKind> move_away(
        Member& who, const vault::ItemId& id,
        const std::optional<vault::IdBytes>& destination = std::nullopt) {
        return run(*who.local, [&] { return move_out(on(*who.local), id, destination); });
    }

    // The body of a scripted 409; the code says which kind of conflict it is.
    static Json conflict(std::string_view code) {
        return {{"status", 409}, {"body", {{"error", code}}}};
    }

    const vault::IdBytes& d_id() const { return d_.signed_in->account.id; }
    // A and B are devices of one account, so this is the id of both.
    const vault::IdBytes& own_id() const { return a_.signed_in->account.id; }

    Member d_;
};

// C and D both manage the item, but only C belongs to the space. The move must lower D to Edit and
// leave C alone.
TEST_F(ItemMovesTest, AMoveIntoASpaceBringsOnlyOutsideManagersDown) {
    const vault::IdBytes space = make_space("Studio");
    join(c_, space);
    const vault::ItemId id = synced_note(a_, "moved in");
    share(a_, id, c_, Permission::Manage);
    share(a_, id, d_, Permission::Manage);
    // Brings A up to date before the log is cleared, so the move finds nothing left to sync and
    // needs no round of its own.
    sync_round(*a_.local);
    server_->clear_requests();

    const ItemMover mover(a_.local->accounts, a_.local->vault);
    // The last field says whether the item is in a space now; false together with a space chooses
    // the move in.
    auto moved = mover(MoveRequest{id, space, false}).wait();
    ASSERT_TRUE(moved) << moved.error().debug();
    EXPECT_FALSE(moved->sync_pending);
    const std::vector<Json> sent = requests_to("POST", "/" + move_path(id));
    ASSERT_EQ(sent.size(), 1u);
    const Json body = body_of(sent[0]);
    // nlohmann::json sorts its keys; the order on the wire is the writer's, checked below.
    const std::string text = sent[0]["body"].get<std::string>();
    // Parsing loses the order of keys, so it is checked on the raw text. Neither pair proves the
    // full order, only that the first key of each comes before the second.
    EXPECT_LT(text.find("\"baseVersion\""), text.find("\"spaceAccess\""));
    EXPECT_LT(text.find("\"downgrades\""), text.find("\"everyoneAccess\""));
    EXPECT_EQ(body["version"], body["baseVersion"].get<std::uint64_t>() + 1);
    EXPECT_EQ(body["spaceId"], uuid_text(space));
    // Exactly one entry, although two people had Manage: C, a member, must not be listed.
    ASSERT_EQ(body["downgrades"].size(), 1u);
    EXPECT_EQ(body["downgrades"][0]["granteeId"], uuid_text(d_id()));
    EXPECT_TRUE(body.contains("everyoneAccess"));
    EXPECT_EQ(requests_to("GET", "/v1/sync?").size(), 0u);

    // The answer is stored: A's copy is the space's now, with the same key.
    const auto row = server_row(*a_.local, id);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->owner.kind, vault::ItemOwner::Kind::Space);
    EXPECT_EQ(row->owner.id, space);
    // Still the first epoch: moving in does not change the item's key, unlike moving out.
    EXPECT_EQ(row->key_epoch, 1u);

    sync_round(*c_.local);
    sync_round(*d_.local);
    EXPECT_EQ(opened_level(*c_.local, id), Permission::Manage);
    EXPECT_EQ(opened_level(*d_.local, id), Permission::Edit);
}

TEST_F(ItemMovesTest, APlainMemberWithoutTheSpaceKeyMovesAnItemIn) {
    const vault::IdBytes space = make_space("Studio");
    join(c_, space);
    // Gives C its view of the space after joining; C is a plain member and does not hold the
    // space's own key.
    sync_round(*c_.local);
    const vault::ItemId id = synced_note(c_, "brought in");
    server_->clear_requests();

    const ItemMover mover(c_.local->accounts, c_.local->vault);
    auto moved = mover(MoveRequest{id, space, false}).wait();
    ASSERT_TRUE(moved) << moved.error().debug();
    EXPECT_EQ(requests_to("POST", "/" + move_path(id)).size(), 1u);

    // The space's owner opens it after a round.
    sync_round(*a_.local);
    // A never got a grant from C. The access comes with the space, and its owner gets Manage.
    EXPECT_EQ(opened_level(*a_.local, id), Permission::Manage);
}

TEST_F(ItemMovesTest, RefusedMovesSendNothing) {
    const vault::IdBytes space = make_space("Studio");
    const vault::ItemId id = synced_note(a_, "kept");
    ASSERT_TRUE(move_in(a_, id, space));
    sync_round(*a_.local);
    share(a_, id, c_, Permission::Edit);
    sync_round(*c_.local);
    const vault::ItemId personal = synced_note(a_, "personal");
    server_->clear_requests();

    // The refusals are decided on the device. The error has the server's form, but the checks
    // below show that no move was posted.
    const AccountErrorKind forbidden = AccountErrorKind::Server{"forbidden"};
    // Into a space again, out of a space it never was in, and out by a grantee at edit.
    EXPECT_EQ(move_in(a_, id, space), std::unexpected(forbidden));
    EXPECT_EQ(move_away(a_, personal), std::unexpected(forbidden));
    // Moving out to the space the item is already in is refused as well, even for a manager.
    EXPECT_EQ(move_away(a_, id, space), std::unexpected(forbidden));
    EXPECT_EQ(move_away(c_, id), std::unexpected(forbidden));
    EXPECT_TRUE(requests_to("POST", "/" + move_path(id)).empty());
    EXPECT_TRUE(requests_to("POST", "/" + move_out_path(id)).empty());
    EXPECT_TRUE(requests_to("POST", "/" + move_out_path(personal)).empty());

    // No open vault: nothing is asked for.
    const SpaceCallContext closed{a(), nullptr, nullptr};
    EXPECT_EQ(run(*a_.local, [&] { return move_out(closed, id, std::nullopt); }),
              std::unexpected(AccountErrorKind(AccountErrorKind::Server{"invalid_response"})));
}

TEST_F(ItemMovesTest, ADowngradeWithAnUnreadableKeyFailsTheWholeMove) {
    const vault::IdBytes space = make_space("Studio");
    const vault::ItemId id = synced_note(a_, "unreadable");
    share(a_, id, d_, Permission::Manage);
    // Read before the script is set, both to get the real list and because this request would
    // otherwise use up the scripted answer.
    Json list = get_as(a_, item_access_path(id));
    bool changed = false;
    for (Json& entry : list["entries"]) {
        if (entry["granteeId"] == uuid_text(d_id())) {
            // Well-formed base64url of 32 equal bytes, so the entry can be decoded but the key
            // inside it cannot be opened.
            entry["wrappedKey"] = vault::encode_base64url(vault::Bytes(32, 7));
            changed = true;
        }
    }
    // Without D's entry the list would be unchanged and the test would prove nothing.
    ASSERT_TRUE(changed);
    server_->script("GET", "/" + item_access_path(id),
                    Json::array({{{"status", 200}, {"body", list}}}));
    server_->clear_requests();
    EXPECT_EQ(move_in(a_, id, space),
              std::unexpected(AccountErrorKind(AccountErrorKind::Server{"invalid_response"})));
    // The failure comes before the post and is not taken for a conflict, so no round runs and A's
    // row still names the user as owner.
    EXPECT_TRUE(requests_to("POST", "/" + move_path(id)).empty());
    EXPECT_EQ(rounds_run(), 0u);
    EXPECT_EQ(server_row(*a_.local, id)->owner.kind, vault::ItemOwner::Kind::User);
}

TEST_F(ItemMovesTest, AConflictRunsOneRoundAndOneMoreAttempt) {
    const vault::IdBytes space = make_space("Studio");
    const vault::ItemId id = synced_note(a_, "retried");
    const std::string path = "/" + move_path(id);

    // One conflict only: the second attempt reaches the real server and succeeds.
    server_->script("POST", path, Json::array({conflict("version_conflict")}));
    server_->clear_requests();
    auto moved = move_in(a_, id, space);
    ASSERT_TRUE(moved) << moved.error().debug();
    EXPECT_EQ(requests_to("POST", path).size(), 2u);
    EXPECT_EQ(rounds_run(), 1u);

    const vault::ItemId second = synced_note(a_, "refused twice");
    const std::string second_path = "/" + move_path(second);
    // Two different codes both count as a conflict. After the second there is no third attempt,
    // and the caller gets the code of the last answer, not of the first.
    server_->script("POST", second_path,
                    Json::array({conflict("stale_circles"), conflict("version_conflict")}));
    // Making the second note ran a round, which must not count below.
    server_->clear_requests();
    EXPECT_EQ(move_in(a_, second, space),
              std::unexpected(AccountErrorKind(AccountErrorKind::Server{"version_conflict"})));
    EXPECT_EQ(requests_to("POST", second_path).size(), 2u);
    EXPECT_EQ(rounds_run(), 1u);
    EXPECT_EQ(server_row(*a_.local, second)->owner.kind, vault::ItemOwner::Kind::User);
}

TEST_F(ItemMovesTest, AnExpiredSessionRunsTheWholeMoveAgainWithANewOne) {
    const vault::IdBytes space = make_space("Studio");
    const vault::ItemId id = synced_note(a_, "renewed");
    const std::string path = "/" + move_path(id);
    server_->script("POST", path,
                    Json::array({{{"status", 401}, {"body", {{"error", "unauthorized"}}}}}));
    server_->clear_requests();
    ASSERT_TRUE(move_in(a_, id, space));
    // The refused post and the one after the new sign-in.
    EXPECT_EQ(requests_to("POST", path).size(), 2u);
    EXPECT_EQ(requests_to("POST", "/v1/auth/sessions").size(), 1u);
    // Both attempts read the space and the access list afresh; no round was needed.
    EXPECT_EQ(requests_to("GET", "/" + item_access_path(id)).size(), 2u);
    EXPECT_EQ(rounds_run(), 0u);
}

TEST_F(ItemMovesTest, AnUnsentEditIsSyncedBeforeTheMove) {
    const vault::IdBytes space = make_space("Studio");
    const vault::ItemId id = synced_note(a_, "edited");
    {
        auto guard = hold(*a_.local);
        auto item = vault::read_item(guard.store(), id);
        ASSERT_TRUE(item);
        // Saved without a round, so the store is ahead of the server when the move begins.
        item->title = vault::SecretString("edited again");
        ASSERT_TRUE(vault::save_item(guard.store(), *item));
    }
    server_->clear_requests();
    ASSERT_TRUE(move_in(a_, id, space));
    EXPECT_EQ(rounds_run(), 1u);
    const std::vector<Json> sent = requests_to("POST", "/" + move_path(id));
    ASSERT_EQ(sent.size(), 1u);
    // The round pushed version 2; the move seals version 3 on top of it.
    EXPECT_EQ(body_of(sent[0])["baseVersion"], 2);
}

TEST_F(ItemMovesTest, AMoveOutGivesTheItemANewKeyForTheNewOwnerOnly) {
    const vault::IdBytes space = make_space("Studio");
    join(c_, space);
    const vault::ItemId id = synced_note(a_, "leaving");
    ASSERT_TRUE(move_in(a_, id, space));
    // Kept for later: its epoch is what the new one is measured against, and its key is tried on
    // the new text at the end.
    auto before = server_row(*a_.local, id);
    ASSERT_TRUE(before);
    // C, a plain member, reaches it only through the space's everyone group.
    sync_round(*c_.local);
    ASSERT_TRUE(server_row(*c_.local, id));
    // The group grant matters: C has no grant of its own, so nothing on the item itself names C
    // when it leaves.
    EXPECT_EQ(server_row(*c_.local, id)->grantee.kind, vault::ItemGrantee::Kind::Group);
    EXPECT_TRUE(opened_level(*c_.local, id));
    // Fetches everything from zero just to learn the current cursor, so that the later fetch
    // reports only what the move changed.
    const Json pulled = get_as(c_, "v1/sync?cursor=0");
    const std::uint64_t cursor = pulled["cursor"].get<std::uint64_t>();
    server_->clear_requests();

    const ItemMover mover(a_.local->accounts, a_.local->vault);
    // No destination and true for being in a space now: the item goes back to the personal vault.
    auto moved = mover(MoveRequest{id, std::nullopt, true}).wait();
    ASSERT_TRUE(moved) << moved.error().debug();
    const std::vector<Json> sent = requests_to("POST", "/" + move_out_path(id));
    ASSERT_EQ(sent.size(), 1u);
    const Json body = body_of(sent[0]);
    EXPECT_EQ(body["keyEpoch"], before->key_epoch + 1);
    EXPECT_FALSE(body.contains("spaceId"));
    // The list is written anew and not carried over, so the owner alone is in it and the space and
    // its group are gone.
    ASSERT_EQ(body["access"].size(), 1u);
    EXPECT_EQ(body["access"][0]["granteeId"], uuid_text(own_id()));
    EXPECT_EQ(body["access"][0]["permission"], "manage");
    // The note was pushed as version 1 and the move in made version 2, which leaves one earlier
    // version to send along.
    EXPECT_EQ(body["history"].size(), 1u);
    // A move to the personal vault needs nothing from a space, so none is fetched.
    EXPECT_TRUE(requests_to("GET", "/v1/spaces/").empty());

    const auto row = server_row(*a_.local, id);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->owner.kind, vault::ItemOwner::Kind::User);
    EXPECT_EQ(row->key_epoch, before->key_epoch + 1);
    EXPECT_EQ(opened_level(*a_.local, id), Permission::Manage);
    // The members of the old space are told it is gone.
    const Json after = get_as(c_, "v1/sync?cursor=" + std::to_string(cursor));
    EXPECT_EQ(after["removed"], Json::array({uuid_text(id.bytes())}));
    sync_round(*c_.local);
    EXPECT_FALSE(opened_level(*c_.local, id));

    // A version written afterwards does not reach C, and does not open with the old key.
    {
        auto guard = hold(*a_.local);
        auto item = vault::read_item(guard.store(), id);
        ASSERT_TRUE(item);
        item->title = vault::SecretString("after the move");
        ASSERT_TRUE(vault::save_item(guard.store(), *item));
    }
    // A's round has to send the new version before C's round, or C's lack of access would say
    // nothing about it.
    sync_round(*a_.local);
    sync_round(*c_.local);
    EXPECT_FALSE(opened_level(*c_.local, id));
    const auto written = server_row(*a_.local, id);
    ASSERT_TRUE(written);
    EXPECT_GT(written->version, row->version);
    // Taken only after the last round and the last server_row, since those take the store
    // themselves.
    auto guard = hold(*a_.local);
    auto ring = unlock_circle_keys(guard);
    ASSERT_TRUE(ring);
    auto old_key = ring->key_for(*before);
    // The unlocked keys are dropped before the assertion, so they are gone even if it ends the
    // test here. The one key still needed has already been taken out.
    ring->drop();
    ASSERT_TRUE(old_key);
    // The old key is labelled with the new epoch on purpose: the opening then fails because of the
    // key itself and not because the epochs differ.
    const vault::EpochKey at_new_epoch{std::move(old_key->key), written->key_epoch};
    EXPECT_FALSE(vault::open_item(at_new_epoch, id, written->version, written->ciphertext));
}

TEST_F(ItemMovesTest, AMoveToAnotherSpaceNamesItAndGrantsItsCircles) {
    const vault::IdBytes first = make_space("First");
    const vault::IdBytes second = make_space("Second");
    // C is a member of the first space only, E of the second only.
    Member e = make_member("e" + std::to_string(accounts_made_) + "@example.test");
    ASSERT_TRUE(e.local);
    join(c_, first);
    join(e, second);
    const vault::ItemId id = synced_note(a_, "between spaces");
    ASSERT_TRUE(move_in(a_, id, first));
    share(a_, id, d_, Permission::Manage);
    // A syncs first so that the store knows of the grant to D, then C, which must see the item
    // before it can be shown to lose it.
    sync_round(*a_.local);
    sync_round(*c_.local);
    EXPECT_TRUE(opened_level(*c_.local, id));
    sync_round(*e.local);
    EXPECT_FALSE(opened_level(*e.local, id));
    server_->clear_requests();

    auto moved = move_away(a_, id, second);
    ASSERT_TRUE(moved) << moved.error().debug();
    const std::vector<Json> sent = requests_to("POST", "/" + move_out_path(id));
    ASSERT_EQ(sent.size(), 1u);
    const Json body = body_of(sent[0]);
    EXPECT_EQ(body["spaceId"], uuid_text(second));
    // Compared as a list, so the order of the grants is checked as well as their content.
    std::vector<std::pair<std::string, std::string>> grants;
    for (const Json& grant : body["access"]) {
        grants.emplace_back(grant["granteeType"], grant["permission"]);
    }
    // A and D as users (D, outside the space, brought down), the space, its everyone group.
    EXPECT_EQ(grants,
              (std::vector<std::pair<std::string, std::string>>{
                  {"user", "manage"}, {"user", "edit"}, {"space", "manage"}, {"group", "view"}}));
    EXPECT_EQ(server_row(*a_.local, id)->owner.id, second);
    sync_round(*d_.local);
    EXPECT_EQ(opened_level(*d_.local, id), Permission::Edit);
    sync_round(*e.local);
    ASSERT_TRUE(server_row(*e.local, id));
    // E reaches the item through the second space's group only, as C did through the first one's.
    EXPECT_EQ(server_row(*e.local, id)->grantee.kind, vault::ItemGrantee::Kind::Group);
    EXPECT_TRUE(opened_level(*e.local, id));
    sync_round(*c_.local);
    // C has the first space only, so the move takes its access away.
    EXPECT_FALSE(opened_level(*c_.local, id));
}

// The answer of an accepted move is stored in a step of its own: an expired session there
// renews the session and stores again, and never sends the move twice.
TEST_F(ItemMovesTest, AnExpiredSessionWhileStoringNeverSendsTheMoveAgain) {
    const vault::IdBytes space = make_space("Studio");
    const vault::ItemId id = synced_note(a_, "stored once");
    // The current version is written by D, whom A has never met: C shares it on.
    share(a_, id, c_, Permission::Manage);
    // C can share the item on only once it has it, and D can edit it only after its own round
    // below.
    sync_round(*c_.local);
    share(c_, id, d_, Permission::Edit);
    sync_round(*d_.local);
    {
        auto guard = hold(*d_.local);
        auto item = vault::read_item(guard.store(), id);
        ASSERT_TRUE(item);
        item->title = vault::SecretString("D's edit");
        ASSERT_TRUE(vault::save_item(guard.store(), *item));
    }
    sync_round(*d_.local);
    // The server's real answer for the item, fetched before the scripts are set. It serves as the
    // reply to the move, because storing it makes A look up the author D.
    const Json answer = get_as(a_, item_path(id));
    ASSERT_EQ(answer["item"]["authorId"], uuid_text(d_id()));

    const std::string path = "/" + move_path(id);
    const std::string person = "/v1/users/" + uuid_text(d_id());
    // Scripted as accepted, so the server does not carry out a move itself; what is tested is how
    // the answer gets stored.
    server_->script("POST", path, Json::array({{{"status", 200}, {"body", answer}}}));
    // The session expires at the look-up of D, which is after the move was accepted.
    server_->script("GET", person,
                    Json::array({{{"status", 401}, {"body", {{"error", "unauthorized"}}}}}));
    server_->clear_requests();
    auto moved = move_in(a_, id, space);
    ASSERT_TRUE(moved) << moved.error().debug();
    EXPECT_FALSE(moved->sync_pending);
    EXPECT_EQ(requests_to("POST", path).size(), 1u);
    // The refused look-up and its repeat, against a single post of the move above.
    EXPECT_EQ(requests_to("GET", person).size(), 2u);
    // D as author in A's row shows that the answer was stored in the end.
    EXPECT_EQ(server_row(*a_.local, id)->author, d_id());
}

TEST(ItemMoveChoice, PersonalItemsGoIntoASpaceAndEverythingElseMovesOut) {
    const vault::ItemId id = vault::testing::note_item("chosen").id;
    // Just some id; the choice depends on whether there is a destination, not on its value.
    const vault::IdBytes space{1};
    // Only an item that is not in a space and has a space as destination goes in. The last row,
    // with neither, still counts as a move out, which refuses personal items.
    const struct {
        const char* name;
        MoveRequest request;
        MoveKind kind;
    } rows[] = {
        {"personal into a space", {id, space, false}, MoveKind::IntoSpace},
        {"from a space into another", {id, space, true}, MoveKind::OutOfSpace},
        {"from a space to the personal vault", {id, std::nullopt, true}, MoveKind::OutOfSpace},
        {"personal to the personal vault", {id, std::nullopt, false}, MoveKind::OutOfSpace},
    };
    for (const auto& row : rows) {
        // Names the row in a failure, which the loop would otherwise not tell.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(choose_move(row.request), row.kind);
    }
}

}  // namespace
}  // namespace vorlamen::sync::testing
