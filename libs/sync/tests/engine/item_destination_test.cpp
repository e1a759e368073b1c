/*
 * Checks where an item is to be stored on the server and what has to hold before that can change.
 * The tests set or read a destination in the local store, add server rows or pending changes, and
 * look at how the answers change. The last test follows an item saved for a space through push
 * preparation, opens both key grants and checks the signature. They share a guard from held(),
 * whose store reference is valid only while the guard lives.
 */
#include "sync/engine/item_destination.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "sync/engine/push_bodies.h"
#include "sync/engine/push_preparation.h"
#include "sync/keys/circle_cache.h"
#include "sync/keys/key_ring.h"
#include "sync/testing/circle_fixture.h"
#include "vault/crypto/item_crypto.h"
#include "vault/crypto/key_wrap.h"
#include "vault/crypto/public_key.h"
#include "vault/crypto/statements.h"
#include "vault/store/items.h"
#include "vault/store/pending.h"
#include "vault/store/server_rows.h"

namespace vorlamen::sync {
namespace {

namespace vt = vault::testing;

// Adds a stand-alone server row to the circle vault fixture, so that tests can make an item known
// to the server without a sync.
class ItemDestinationTest : public testing::CircleVaultTest {
  protected:
    // The wrapped key is 48 bytes of value 1 and opens with no key, so this row suits tests that
    // only ask whether a server copy exists and whether it waits for a rekey.
    vault::ServerItemRow server_copy(const vault::ItemId& id, bool rekey_pending) {
        vault::ServerItemRow row;
        row.id = id;
        row.version = 1;
        row.key_epoch = 1;
        row.item_key_epoch = 1;
        row.wrapped_key.ciphertext.assign(48, 1);
        row.rekey_pending = rekey_pending;
        return row;
    }
};

TEST_F(ItemDestinationTest, NewItemsTakeTheLastDestinationUntilTheServerHasThem) {
    auto guard = held();
    vault::VaultStore& store = guard.store();
    const vault::ItemId id = vault::new_item_id();
    const vault::IdBytes space{7};
    // Set twice, to space 6 and then to space 7: the later call replaces the earlier one, and
    // nullopt below clears the choice again.
    ASSERT_TRUE(set_new_item_space(store, id, vault::IdBytes{6}).has_value());
    ASSERT_TRUE(set_new_item_space(store, id, space).has_value());
    EXPECT_EQ(vault::item_destination(store, id).value(), std::optional<vault::IdBytes>(space));
    ASSERT_TRUE(set_new_item_space(store, id, std::nullopt).has_value());
    EXPECT_EQ(vault::item_destination(store, id).value(), std::optional<vault::IdBytes>());

    ASSERT_TRUE(set_new_item_space(store, id, space).has_value());
    // From here on the server has the item, and its destination can no longer be changed by a
    // local note; the refusal asks for a move instead.
    ASSERT_TRUE(vault::upsert_server_item(store, server_copy(id, false), true).has_value());
    // An equal count after the refusal proves that nothing was written, which reading the
    // destination alone wouldn't show.
    const std::uint64_t before = store.change_count();
    auto refused = set_new_item_space(store, id, std::nullopt);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), ClientError(ClientError::Api{409, "move_required"}));
    EXPECT_EQ(store.change_count(), before);
    EXPECT_EQ(vault::item_destination(store, id).value(), std::optional<vault::IdBytes>(space));
}

TEST_F(ItemDestinationTest, MovesWaitForASyncWhileAnythingIsPending) {
    auto guard = held();
    vault::VaultStore& store = guard.store();
    const vault::ItemId id = vault::new_item_id();
    EXPECT_EQ(item_needs_sync_before_move(store, id).value(), true);  // no server copy
    ASSERT_TRUE(vault::upsert_server_item(store, server_copy(id, false), true).has_value());
    EXPECT_EQ(item_needs_sync_before_move(store, id).value(), false);
    // Each kind of change is enough on its own. It is cleared before the next one is queued, or a
    // leftover would make the later rounds pass by itself.
    for (const vault::PendingChange& change :
         {vault::PendingChange::content(id), vault::PendingChange::trash(id),
          vault::PendingChange::restore(id)}) {
        ASSERT_TRUE(vault::queue_pending_change(store.conn(), change).has_value());
        EXPECT_EQ(item_needs_sync_before_move(store, id).value(), true);
        ASSERT_TRUE(vault::clear_pending(store, change).has_value());
    }
    // The queue is empty again here, so the answer rests on rekey_pending alone.
    ASSERT_TRUE(vault::upsert_server_item(store, server_copy(id, true), true).has_value());
    EXPECT_EQ(item_needs_sync_before_move(store, id).value(), true);
}

TEST_F(ItemDestinationTest, CirclesAreCurrentWhenTheEveryoneGroupsAgree) {
    const auto& fixture = testing::circle_fixture();
    // Takes the first group flagged as system, which is the everyone group of its space.
    const auto everyone = std::ranges::find_if(fixture.groups, &GroupJson::system);
    ASSERT_NE(everyone, fixture.groups.end());
    auto guard = held();
    vault::VaultStore& store = guard.store();
    ASSERT_TRUE(store_circles(store, fixture.spaces, fixture.groups).has_value());

    const vault::IdBytes space = everyone->space_id;
    const std::uint64_t epoch = everyone->key_epoch;
    // Only the stored epoch itself passes: one higher is stale, and so is no epoch at all while
    // the store has such a group.
    EXPECT_TRUE(check_circles_current(store, space, epoch, false).has_value());
    EXPECT_EQ(check_circles_current(store, space, epoch + 1, false).error(), stale_circles_error());
    EXPECT_EQ(check_circles_current(store, space, std::nullopt, false).error(),
              stale_circles_error());
    // A space without an everyone group on either side.
    const vault::IdBytes unknown{0xee};
    // Nothing stored and nothing passed agree. An epoch of 1 without a stored group is stale,
    // unless the last argument is true, which lets the missing group through.
    EXPECT_TRUE(check_circles_current(store, unknown, std::nullopt, false).has_value());
    EXPECT_EQ(check_circles_current(store, unknown, 1, false).error(), stale_circles_error());
    EXPECT_TRUE(check_circles_current(store, unknown, 1, true).has_value());

    EXPECT_EQ(stale_circles_error(), ClientError(ClientError::Api{409, "stale_circles"}));
    EXPECT_EQ(forbidden_error(), ClientError(ClientError::Api{403, "forbidden"}));
}

TEST_F(ItemDestinationTest, ANewItemBoundForASpaceIsGrantedToTheSpaceAndItsCreator) {
    const auto& fixture = testing::circle_fixture();
    auto guard = held();
    vault::VaultStore& store = guard.store();
    ASSERT_TRUE(store_circles(store, fixture.spaces, fixture.groups).has_value());
    // Picks the first space that has an entry in the store, because the item has to be sealed for
    // that space. The fixture must also hold this space's key, or at() throws.
    const auto usable = std::ranges::find_if(fixture.spaces, [&](const SpaceJson& space) {
        return find_space_entry(store, space.id).has_value();
    });
    ASSERT_NE(usable, fixture.spaces.end());
    const vault::IdBytes space_id = usable->id;
    const testing::FixtureKey& space_key = fixture.space_keys.at(space_id);

    const vault::Item item = vt::note_item("for the space");
    ASSERT_TRUE(vault::save_new_item_to_space(store, {item}, space_id).has_value());
    // The 3 comes back as the key epoch of the creator grant and has to be given again when that
    // grant is unwrapped.
    auto prepared = prepare_item_push(guard, item.id, 3);
    // Two layers: preparation may fail, or succeed with nothing to push. Both are ruled out before
    // the double dereference.
    ASSERT_TRUE(prepared.has_value() && prepared->has_value());
    const PreparedPush& push = **prepared;
    EXPECT_EQ(push.destination, std::optional<vault::IdBytes>(space_id));
    ASSERT_TRUE(push.owner_access.has_value() && push.creator_access.has_value());
    EXPECT_EQ(push.owner_access->grantee_key_epoch, space_key.epoch);
    EXPECT_EQ(push.creator_access->grantee_key_epoch, 3u);

    // The space's secret opens the owner grant, the account's own the creator grant; both give
    // the key that sealed the body, and the version statement names the space as owner.
    const vault::IdBytes account_id = fixture.account.row.id;
    // Used both to unwrap the space's grant and to verify the version statement, so the two have
    // to name the same owner.
    const vault::OwnerRef space_owner{vault::OwnerRef::Kind::Org, space_id};
    auto by_space = vault::unwrap_item_key(
        vault::KeyView(space_key.key.data(), vault::key_bytes), item.id, 1, space_owner,
        space_key.epoch, *vault::split_wrapped_key(push.owner_access->wrapped_key));
    ASSERT_TRUE(by_space.has_value());
    // The creator grant is bound to the user and epoch 3, not to the space and its epoch, although
    // both grants wrap the same item key.
    auto by_creator = vault::unwrap_item_key(
        vault::KeyView(fixture.account.keyset.encryption_secret.data(), vault::key_bytes), item.id,
        1, {vault::OwnerRef::Kind::User, account_id}, 3,
        *vault::split_wrapped_key(push.creator_access->wrapped_key));
    ASSERT_TRUE(by_creator.has_value());
    auto canonical = item.to_canonical_json();
    ASSERT_TRUE(canonical.has_value());
    // Opening the one ciphertext with each key and comparing it with the item's canonical JSON
    // shows that the grants agree and that the content survived.
    for (const vault::EpochKey* key : {&*by_space, &*by_creator}) {
        EXPECT_TRUE(decrypted_text_matches(vault::open_item(*key, item.id, 1, push.ciphertext),
                                           vault::ByteView(canonical->data(), canonical->size())));
    }
    // The account signs as author with its own key even though the space is the owner; a space has
    // no part in making this signature.
    EXPECT_TRUE(
        vault::verify_item_version({push.ciphertext, item.id, 1, 1, account_id, space_owner},
                                   vault::ByteView(fixture.account.keyset.signing_key.public_key()),
                                   vault::ByteView(push.signature)));

    std::vector<std::string> members;
    // ordered_json keeps the order of insertion, so the comparison below checks the order of the
    // fields as well as their names. A plain json object would sort them.
    const nlohmann::ordered_json body = write_item_owner_fields(push);
    for (const auto& [key, value] : body.items()) {
        members.push_back(key);
    }
    EXPECT_EQ(members,
              (std::vector<std::string>{"baseVersion", "version", "keyEpoch", "ciphertext",
                                        "signature", "ownerAccess", "owner", "creatorAccess"}));
}

}  // namespace
}  // namespace vorlamen::sync
