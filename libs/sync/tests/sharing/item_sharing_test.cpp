/*
 * Runs item sharing between two accounts against a test server and checks both what the calls
 * return and what each device's store then holds. A note is saved on A, pushed by a sync round and
 * granted by a call run on A; C's store follows only once C runs a round of its own. The server's
 * request log and its scripted answers are shared by the steps of a test, so a test clears the log
 * just before the requests it wants to count. Refusals are compared as whole error values, and
 * access views by their people, groups and levels.
 */
#include "sync/sharing/item_sharing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sync/engine/sync_round.h"
#include "sync/keys/key_ring.h"
#include "sync/sharing/share_calls.h"
#include "sync/spaces/space_calls.h"
#include "sync/testing/space_changes_fixture.h"
#include "vault/base/encoding.h"
#include "vault/store/items.h"
#include "vault/store/pending.h"
#include "vault/store/people_rows.h"
#include "vault/store/server_rows.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::sync::testing {
namespace {

using Permission = vault::ItemPermission;

// Adds the helpers the tests share on top of the space fixture. Helpers that open a store take the
// hold themselves and drop it on return, so they are called while the test holds nothing on that
// device.
class ItemSharingTest : public SpaceChangesTest {
  protected:
    // A note saved on A and pushed by A's round.
    vault::ItemId synced_note(std::string_view title) {
        const vault::Item item = vault::testing::note_item(std::string(title));
        {
            // The hold lives only in this block, so it is released before the round below works on
            // the same device.
            auto guard = hold(*a_.local);
            EXPECT_TRUE(vault::save_item(guard.store(), item));
        }
        sync_round(*a_.local);
        return item.id;
    }

    // Looks at the device's own store without running a round, so the answer is as old as that
    // device's last sync or local change.
    static bool has_item(LocalDevice& device, const vault::ItemId& id) {
        auto guard = hold(device);
        return vault::read_item(guard.store(), id).has_value();
    }

    // Counts the changes to this item still waiting to be pushed. Entries of kind Record are
    // passed over before their item id is looked at; every other match adds one.
    static std::size_t pending_for(LocalDevice& device, const vault::ItemId& id) {
        auto guard = hold(device);
        auto pending = vault::list_pending(guard.store());
        EXPECT_TRUE(pending);
        std::size_t count = 0;
        for (const vault::PendingEntry& entry : *pending) {
            count +=
                entry.change.kind != vault::PendingChange::Kind::Record && entry.change.item == id;
        }
        return count;
    }

    // Counts logged requests since the last clear_requests. The path only has to begin with the
    // prefix, as rfind limited to position 0 can match nowhere else: "/v1/items/" counts calls for
    // every item, a full path those for one grant or list.
    std::size_t count_requests(std::string_view method, std::string_view prefix) {
        std::size_t count = 0;
        for (const Json& request : server_->requests()) {
            if (request["method"] == method &&
                request["path"].get<std::string>().rfind(prefix, 0) == 0) {
                ++count;
            }
        }
        return count;
    }

    // A shares `id` with C at `level` through the typed address.
    void share_with_c(const vault::ItemId& id, Permission level) {
        // The look-up comes first because it makes C a contact of A, and a grant to an id that is
        // not yet a contact is refused. The helper returns void, as the ASSERT macros require.
        auto found = run(*a_.local, [&] { return share_by_email(on(*a_.local), c_email()); });
        ASSERT_TRUE(found) << found.error().debug();
        ASSERT_EQ(found->contact.id, c_id());
        auto view = run(*a_.local, [&] {
            return share_with_person(on(*a_.local), id, found->contact.id, level);
        });
        ASSERT_TRUE(view) << view.error().debug();
    }

    // The pointer leads into the view's own list, so the view must outlive it. Null means the
    // person is not listed, which several tests expect.
    static const AccessPerson* person_in(const ItemAccess& view, const vault::IdBytes& id) {
        for (const AccessPerson& person : view.people) {
            if (person.user_id == id) {
                return &person;
            }
        }
        return nullptr;
    }

    // C's address with spaces around it and its first letter in upper case.
    std::string c_email() const {
        std::string typed = c_.account->email;
        // Works only for an address that starts with a lower-case ASCII letter: 'c' is 99, and 99
        // - 97 + 65 gives 67, 'C'.
        typed[0] = static_cast<char>(typed[0] - 'a' + 'A');
        return " " + typed + " ";
    }
    const vault::IdBytes& a_id() const { return a_.signed_in->account.id; }
};

// Follows one grant from A through the server to C, then reads the access list from B. The look-up
// is made twice with different spellings of one address: the first creates the contact, the second
// finds it again.
TEST_F(ItemSharingTest, ASharedItemOpensForTheGranteeAndShowsInTheView) {
    const vault::ItemId id = synced_note("shared");
    auto found = run(*a_.local, [&] { return share_by_email(on(*a_.local), c_email()); });
    ASSERT_TRUE(found) << found.error().debug();
    EXPECT_TRUE(found->created);
    EXPECT_EQ(found->contact.email, c_.account->email);
    auto again = run(*a_.local, [&] { return share_by_email(on(*a_.local), c_.account->email); });
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->created);

    // Drops the requests of the look-ups and the round, so that the grant's PUT is the first entry
    // in the log when its body is read below.
    server_->clear_requests();
    auto view = run(*a_.local,
                    [&] { return share_with_person(on(*a_.local), id, c_id(), Permission::Edit); });
    ASSERT_TRUE(view) << view.error().debug();
    EXPECT_EQ(count_requests("PUT", "/v1/items/"), 1u);
    const Json body = Json::parse(server_->requests()[0]["body"].get<std::string>());
    EXPECT_EQ(body["permission"], "edit");

    sync_round(*c_.local);
    EXPECT_EQ(opened_level(*c_.local, id), Permission::Edit);

    // B, the account's other device, learns C only from the access list.
    sync_round(*b_);
    auto seen = run(*b_, [&] { return read_item_access(on(*b_), id); });
    ASSERT_TRUE(seen) << seen.error().debug();
    // The owner's own grant is an entry like any other, so sharing with one person gives two.
    ASSERT_EQ(seen->people.size(), 2u);
    const AccessPerson* self = person_in(*seen, a_id());
    ASSERT_NE(self, nullptr);
    EXPECT_TRUE(self->is_self);
    EXPECT_TRUE(self->owner_grant);
    EXPECT_EQ(self->email, a_.account->email);
    EXPECT_EQ(self->level, Permission::Manage);
    const AccessPerson* c = person_in(*seen, c_id());
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(c->is_self);
    // A contact found by address alone is listed but does not count as verified.
    EXPECT_FALSE(c->verified);
    EXPECT_FALSE(c->owner_grant);
    EXPECT_EQ(c->email, c_.account->email);
    EXPECT_EQ(c->level, Permission::Edit);
    // A personal item belongs to no space, so there is no owner space and no members to count.
    EXPECT_FALSE(seen->owner_space);
    EXPECT_EQ(seen->space_members, 0u);
}

// C reaches a personal item of A's only through groups of a space it is a member of.
TEST_F(ItemSharingTest, APersonalItemGrantedToGroupsOpensThroughTheirKeys) {
    const vault::IdBytes space = make_space("Studio");
    // C joins before the group is made, because the group is created with C as its first member.
    join(c_, space);
    auto design = run(*a_.local, [&] {
        return new_group(on(*a_.local), space, "Design", std::optional<vault::IdBytes>(c_id()));
    });
    ASSERT_TRUE(design) << design.error().debug();
    // The space's detail is fetched for the id of its everyone group, which is needed to grant to
    // that group directly.
    const auto detail = run(*a_.local, [&] { return fetch_space_call(on(*a_.local), space); });
    ASSERT_TRUE(detail) << detail.error().debug();
    ASSERT_TRUE(detail->everyone);
    const vault::IdBytes everyone = detail->everyone->id;
    const vault::ItemId id = synced_note("for the groups");
    // Each call adds a grant to the same item and returns the view after it, so the steps below
    // build on one another.
    const auto grant = [&](GranteeType type, const vault::IdBytes& grantee, Permission level) {
        return run(*a_.local,
                   [&] { return grant_item_access(on(*a_.local), id, type, grantee, level); });
    };
    // The grant C's server copy came with.
    const auto c_grantee = [&]() -> std::optional<vault::ItemGrantee> {
        auto guard = hold(*c_.local);
        auto row = vault::read_server_item(guard.store(), id);
        // A failed read and a missing row both give no grantee, and the comparisons below then
        // fail.
        if (!row || !*row) {
            return std::nullopt;
        }
        return (*row)->grantee;
    };

    auto view = grant(GranteeType::Group, design->id, Permission::View);
    ASSERT_TRUE(view) << view.error().debug();
    EXPECT_EQ(view->groups, (std::vector<AccessGroup>{{"Design", design->id, Permission::View}}));
    EXPECT_EQ(view->everyone_level, std::nullopt);
    EXPECT_NE(person_in(*view, a_id()), nullptr);
    sync_round(*c_.local);
    EXPECT_EQ(c_grantee(), (vault::ItemGrantee{vault::ItemGrantee::Kind::Group, design->id}));
    EXPECT_EQ(opened_level(*c_.local, id), Permission::View);

    view = grant(GranteeType::Group, everyone, Permission::Edit);
    ASSERT_TRUE(view) << view.error().debug();
    // The everyone group is not added to the named groups; its level is reported apart in
    // everyone_level, and Design stays listed as before.
    EXPECT_EQ(view->groups, (std::vector<AccessGroup>{{"Design", design->id, Permission::View}}));
    EXPECT_EQ(view->everyone_level, Permission::Edit);
    sync_round(*c_.local);
    // C now has two ways to the item, Design with View and everyone with Edit. The row it receives
    // carries the Edit grant, so C's level rises.
    EXPECT_EQ(c_grantee(), (vault::ItemGrantee{vault::ItemGrantee::Kind::Group, everyone}));
    EXPECT_EQ(opened_level(*c_.local, id), Permission::Edit);

    auto with_space = grant(GranteeType::Space, space, Permission::View);
    ASSERT_TRUE(with_space) << with_space.error().debug();
    // Granting View to the space as a whole leaves the view equal to the one before, with everyone
    // still at Edit.
    EXPECT_EQ(*with_space, *view);
}

TEST_F(ItemSharingTest, RefusedSharesSendNoGrant) {
    const vault::ItemId synced = synced_note("synced");
    const vault::Item local = vault::testing::note_item("local only");
    {
        auto guard = hold(*a_.local);
        // Saved without a round after it, so the server does not know this item and sharing it
        // must fail as not_synced.
        ASSERT_TRUE(vault::save_item(guard.store(), local));
    }
    // Makes C a contact first, so the refusals below cannot come from C being unknown.
    ASSERT_TRUE(run(*a_.local, [&] { return share_by_email(on(*a_.local), c_email()); }));
    server_->clear_requests();

    EXPECT_EQ(
        run(*a_.local,
            [&] { return share_with_person(on(*a_.local), local.id, c_id(), Permission::View); }),
        std::unexpected(AccountErrorKind(AccountErrorKind::Server{"not_synced"})));
    // The account itself, by address and by id.
    const std::string own = "  " + a_.account->email + "\t";
    EXPECT_EQ(run(*a_.local, [&] { return share_by_email(on(*a_.local), own); }),
              std::unexpected(AccountErrorKind(AccountErrorKind::Server{"invalid_grantee"})));
    EXPECT_EQ(
        run(*a_.local,
            [&] { return share_with_person(on(*a_.local), synced, a_id(), Permission::View); }),
        std::unexpected(AccountErrorKind(AccountErrorKind::Server{"invalid_grantee"})));
    // Someone the vault does not trust yet.
    EXPECT_EQ(run(*a_.local,
                  [&] {
                      // This id was never looked up by address, so there is no contact whose keys
                      // the item could be wrapped for.
                      return share_with_person(on(*a_.local), synced, b_device_->id,
                                               Permission::View);
                  }),
              std::unexpected(AccountErrorKind(AccountErrorKind::Server{"invalid_response"})));
    // Covers all the attempts since the log was cleared: each was refused before a PUT was sent.
    EXPECT_EQ(count_requests("PUT", "/v1/items/"), 0u);

    // A contact whose keys changed and are not accepted gets nothing wrapped.
    {
        auto guard = hold(*a_.local);
        auto contact = vault::read_contact(guard.store(), c_id());
        ASSERT_TRUE(contact && *contact);
        vault::ContactRow changed = **contact;
        // The pending change carries the same two keys and only a higher epoch, so it is the
        // unaccepted change itself that stops the share, not a difference in the keys.
        changed.changed = vault::ContactChange{
            changed.identity_epoch + 1, changed.encryption_public_key, changed.signing_public_key};
        ASSERT_TRUE(vault::upsert_contact(guard.store(), changed));
    }
    EXPECT_EQ(
        run(*a_.local,
            [&] { return share_with_person(on(*a_.local), synced, c_id(), Permission::View); }),
        std::unexpected(AccountErrorKind(AccountErrorKind::Server{"keys_changed"})));
    EXPECT_EQ(count_requests("PUT", "/v1/items/"), 0u);

    // An address without an account gives the look-up's own answer.
    EXPECT_EQ(run(*a_.local, [&] { return share_by_email(on(*a_.local), "nobody@example.test"); }),
              std::unexpected(AccountErrorKind(AccountErrorKind::Server{"not_found"})));
}

TEST_F(ItemSharingTest, RevokingAnotherPersonLeavesTheItemHereAndRemovesItThere) {
    const vault::ItemId id = synced_note("revoked");
    share_with_c(id, Permission::Edit);
    sync_round(*c_.local);
    ASSERT_TRUE(has_item(*c_.local, id));

    auto view = run(
        *a_.local, [&] { return revoke_item_share(on(*a_.local), id, GranteeType::User, c_id()); });
    ASSERT_TRUE(view) << view.error().debug();
    // The view returned by the revocation already lacks C, while C's device keeps its copy until
    // its next round.
    EXPECT_EQ(person_in(*view, c_id()), nullptr);
    EXPECT_NE(person_in(*view, a_id()), nullptr);

    sync_round(*c_.local);
    EXPECT_FALSE(has_item(*c_.local, id));
    EXPECT_FALSE(opened_level(*c_.local, id));
}

TEST_F(ItemSharingTest, AnAnswerWithoutAListNeverDeletesAnItemForSomeoneElsesGrant) {
    const vault::ItemId id = synced_note("kept");
    share_with_c(id, Permission::View);
    {
        // An edit waiting to be pushed.
        auto guard = hold(*a_.local);
        auto item = vault::read_item(guard.store(), id);
        ASSERT_TRUE(item);
        item->title = vault::SecretString("edited");
        // Leaves one entry waiting on A. If the item were wrongly deleted here, this unsent edit
        // would be at risk too, so both are checked after the revocation.
        ASSERT_TRUE(vault::save_item(guard.store(), *item));
    }
    // grant_path gives a path without the leading slash, while the server's scripts and log use
    // one, hence the "/" added at each use.
    const std::string path = grant_path(id, GranteeType::User, c_id());
    server_->script("DELETE", "/" + path, Json::array({{{"status", 204}}}));
    server_->clear_requests();
    auto view = run(
        *a_.local, [&] { return revoke_item_share(on(*a_.local), id, GranteeType::User, c_id()); });
    ASSERT_TRUE(view) << view.error().debug();
    EXPECT_TRUE(has_item(*a_.local, id));
    EXPECT_EQ(pending_for(*a_.local, id), 1u);
    // The view was read again: the scripted answer removed nothing on the server.
    EXPECT_EQ(count_requests("GET", "/" + item_access_path(id)), 1u);
    EXPECT_NE(person_in(*view, c_id()), nullptr);

    // A refused re-read is an empty view, and still nothing is deleted.
    server_->script("DELETE", "/" + path, Json::array({{{"status", 204}}}));
    // Both answers are scripted for one use. The removal succeeds without a list and the read that
    // follows is refused, so the call has no list to show and must still return success.
    server_->script("GET", "/" + item_access_path(id),
                    Json::array({{{"status", 404}, {"body", {{"error", "not_found"}}}}}));
    auto empty = run(
        *a_.local, [&] { return revoke_item_share(on(*a_.local), id, GranteeType::User, c_id()); });
    ASSERT_TRUE(empty) << empty.error().debug();
    EXPECT_EQ(*empty, ItemAccess{});
    EXPECT_TRUE(has_item(*a_.local, id));
}

TEST_F(ItemSharingTest, LeavingOnesOwnGrantRemovesTheItemFromThisDevice) {
    const vault::ItemId id = synced_note("left");
    share_with_c(id, Permission::Edit);
    sync_round(*c_.local);
    {
        auto guard = hold(*c_.local);
        auto item = vault::read_item(guard.store(), id);
        ASSERT_TRUE(item);
        item->title = vault::SecretString("C's edit");
        ASSERT_TRUE(vault::save_item(guard.store(), *item));
    }
    ASSERT_EQ(pending_for(*c_.local, id), 1u);
    // C removes its own grant. The item, its waiting edit and the opened key all go within this
    // call, with no round in between, and the view is empty because C may no longer read the list.
    auto view = run(
        *c_.local, [&] { return revoke_item_share(on(*c_.local), id, GranteeType::User, c_id()); });
    ASSERT_TRUE(view) << view.error().debug();
    EXPECT_EQ(*view, ItemAccess{});
    EXPECT_FALSE(has_item(*c_.local, id));
    EXPECT_EQ(pending_for(*c_.local, id), 0u);
    EXPECT_FALSE(opened_level(*c_.local, id));
    // A keeps it, without C.
    auto seen = run(*a_.local, [&] { return read_item_access(on(*a_.local), id); });
    ASSERT_TRUE(seen);
    EXPECT_EQ(person_in(*seen, c_id()), nullptr);
}

TEST_F(ItemSharingTest, AnExpiredSessionAfterTheRemovalRepeatsOnlyTheView) {
    const vault::ItemId id = synced_note("once");
    share_with_c(id, Permission::View);
    const std::string path = "/" + grant_path(id, GranteeType::User, c_id());
    // The server takes the removal and answers without a list; sent again, it would be refused
    // as gone.
    server_->script("DELETE", path, Json::array({{{"status", 204}, {"applied", true}}}));
    // Only the first read of the list meets the expired session; the repeat gets the server's real
    // answer, which no longer names C.
    server_->script("GET", "/" + item_access_path(id),
                    Json::array({{{"status", 401}, {"body", {{"error", "unauthorized"}}}}}));
    server_->clear_requests();
    auto view = run(
        *a_.local, [&] { return revoke_item_share(on(*a_.local), id, GranteeType::User, c_id()); });
    ASSERT_TRUE(view) << view.error().debug();
    EXPECT_EQ(count_requests("DELETE", path), 1u);
    // Two reads, the refused one and its repeat, against a single DELETE: the retry after a 401
    // must wrap the view alone and not the removal before it.
    EXPECT_EQ(count_requests("GET", "/" + item_access_path(id)), 2u);
    EXPECT_EQ(person_in(*view, c_id()), nullptr);
    EXPECT_NE(person_in(*view, a_id()), nullptr);
}

// Each row breaks one check of one entry of a real access list; only that entry goes.
TEST_F(ItemSharingTest, EntriesThatFailACheckAreLeftOutOfTheView) {
    const vault::ItemId id = synced_note("checked");
    share_with_c(id, Permission::View);
    // Fetches the list as raw JSON, so that each row can alter one field of an otherwise genuine,
    // correctly signed answer.
    auto fetched = run(*a_.local, [&] {
        return authorized(a(), [&](ApiClient client, const ServerSession& session) {
            return send_json(client, Method::Get, item_access_path(id), session.token.view(),
                             std::nullopt);
        });
    });
    ASSERT_TRUE(fetched);
    const Json list = Json::parse(fetched->dump());
    ASSERT_EQ(list["entries"].size(), 2u);
    // The order of the entries is not assumed: with exactly two, C's is either the first or the
    // other one.
    const std::size_t c_entry = list["entries"][0]["granteeId"] == uuid_text(c_id()) ? 0 : 1;
    std::string flipped = list["entries"][c_entry]["signature"];
    // Swaps one character for another of the same alphabet, so the text still decodes to the same
    // length with different bytes and only the signature check can fail.
    flipped[3] = flipped[3] == 'A' ? 'B' : 'A';
    const Json short_key = vault::encode_base64url(vault::Bytes(32, 1));
    const Json short_signature = vault::encode_base64url(vault::Bytes(63, 1));
    // Each row names a field of C's entry, the value put there and whether C should still be
    // listed. The first row writes back the value already present and shows that the harness
    // itself drops nothing.
    const struct {
        const char* name;
        const char* key;
        Json value;
        bool listed;
    } rows[] = {
        {"unchanged", "permission", "view", true},
        {"fill over a view signature, read as view", "permission", "fill", true},
        {"unknown permission", "permission", "admin", false},
        {"wrapped key of 32 bytes", "wrappedKey", short_key, false},
        {"signature of 63 bytes", "signature", short_signature, false},
        {"signature flipped", "signature", flipped, false},
        {"unknown granter", "grantedBy", uuid_text(b_device_->id), false},
        {"unknown grantee type", "granteeType", "team", false},
        {"a stranger", "granteeId", uuid_text(b_device_->id), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts from the untouched list each time, so changes do not add up from row to row.
        Json changed = list;
        changed["entries"][c_entry][row.key] = row.value;
        server_->script("GET", "/" + item_access_path(id),
                        Json::array({{{"status", 200}, {"body", changed}}}));
        auto view = run(*a_.local, [&] { return read_item_access(on(*a_.local), id); });
        ASSERT_TRUE(view) << view.error().debug();
        // A's entry must survive every row: one bad entry may not spoil the rest of the list.
        EXPECT_NE(person_in(*view, a_id()), nullptr);
        EXPECT_EQ(person_in(*view, c_id()) != nullptr, row.listed);
    }

    // The same checks without the network, under the caller's hold, give the same view.
    auto online = run(*a_.local, [&] { return read_item_access(on(*a_.local), id); });
    // The scripted answers were used up in the loop, so this read gets the server's real list. It
    // runs before the hold is taken below.
    ASSERT_TRUE(online) << online.error().debug();
    auto parsed = read_access_list_json(list.dump());
    ASSERT_TRUE(parsed);
    auto guard = hold(*a_.local);
    // Takes the guard already held instead of opening the device itself, and gets the unaltered
    // list that the rows were copied from.
    auto offline = check_item_access(guard, std::move(*parsed));
    ASSERT_TRUE(offline) << offline.error().debug();
    EXPECT_EQ(*offline, *online);
}

}  // namespace
}  // namespace vorlamen::sync::testing
