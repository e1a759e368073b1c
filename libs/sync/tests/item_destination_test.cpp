/*
 * Checks where a new item will go, when a move has to wait for a sync, and whether the stored
 * circles are recent enough to act on. The cases work directly on a vault store under one guard
 * and write server rows and pending changes by hand, so no server is needed. An item without a
 * server row counts as new: its destination can still change freely, but it cannot be moved yet.
 */
#include "sync/item_destination.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "circle_fixture.h"
#include "sync/circle_cache.h"
#include "vault/store/items.h"
#include "vault/store/pending.h"
#include "vault/store/server_rows.h"

namespace vorlamen::sync {
namespace {

namespace vt = vault::testing;

class ItemDestinationTest : public testing::CircleVaultTest {
  protected:
    // Builds a minimal row in which version and epochs are all 1. The 48 key bytes are filler,
    // since these tests do not decrypt them; only the id and rekey_pending vary.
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
    ASSERT_TRUE(set_new_item_space(store, id, vault::IdBytes{6}).has_value());
    // Replaces the space set just before, so the last call decides.
    ASSERT_TRUE(set_new_item_space(store, id, space).has_value());
    EXPECT_EQ(vault::item_destination(store, id).value(), std::optional<vault::IdBytes>(space));
    // nullopt takes the space away again, and the destination then reads as an empty optional, not
    // as an error.
    ASSERT_TRUE(set_new_item_space(store, id, std::nullopt).has_value());
    EXPECT_EQ(vault::item_destination(store, id).value(), std::optional<vault::IdBytes>());

    ASSERT_TRUE(set_new_item_space(store, id, space).has_value());
    // From here on the server has the item, so its space can no longer be changed by setting it.
    ASSERT_TRUE(vault::upsert_server_item(store, server_copy(id, false), true).has_value());
    const std::uint64_t before = store.change_count();
    auto refused = set_new_item_space(store, id, std::nullopt);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), ClientError(ClientError::Api{409, "move_required"}));
    // An equal change count shows that the refusal wrote nothing to the store.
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
    // Each kind of pending change has to block a move alone. Clearing it at the end of the pass
    // matters, because a leftover would keep the next answer true for the wrong reason.
    for (const vault::PendingChange& change :
         {vault::PendingChange::content(id), vault::PendingChange::trash(id),
          vault::PendingChange::restore(id)}) {
        ASSERT_TRUE(vault::queue_pending_change(store.conn(), change).has_value());
        EXPECT_EQ(item_needs_sync_before_move(store, id).value(), true);
        ASSERT_TRUE(vault::clear_pending(store, change).has_value());
    }
    // No local change is queued here; the flag on the server row is enough to require a sync.
    ASSERT_TRUE(vault::upsert_server_item(store, server_copy(id, true), true).has_value());
    EXPECT_EQ(item_needs_sync_before_move(store, id).value(), true);
}

TEST_F(ItemDestinationTest, CirclesAreCurrentWhenTheEveryoneGroupsAgree) {
    const auto& fixture = testing::circle_fixture();
    // Finds the first group whose system flag is set. The check below must be fatal, as the end
    // iterator is dereferenced later.
    const auto everyone = std::ranges::find_if(fixture.groups, &GroupJson::system);
    ASSERT_NE(everyone, fixture.groups.end());
    auto guard = held();
    vault::VaultStore& store = guard.store();
    ASSERT_TRUE(store_circles(store, fixture.spaces, fixture.groups).has_value());

    const vault::IdBytes space = everyone->space_id;
    const std::uint64_t epoch = everyone->key_epoch;
    EXPECT_TRUE(check_circles_current(store, space, epoch, false).has_value());
    // An epoch one higher than the stored one is refused, and so is a missing epoch when the store
    // does have such a group.
    EXPECT_EQ(check_circles_current(store, space, epoch + 1, false).error(), stale_circles_error());
    EXPECT_EQ(check_circles_current(store, space, std::nullopt, false).error(),
              stale_circles_error());
    // A space without an everyone group on either side.
    const vault::IdBytes unknown{0xee};
    // With no group stored and no epoch given, both sides agree, so this is not stale.
    EXPECT_TRUE(check_circles_current(store, unknown, std::nullopt, false).has_value());
    EXPECT_EQ(check_circles_current(store, unknown, 1, false).error(), stale_circles_error());
    // Has the same space and epoch as the refused call above; only the last argument differs, and
    // true lets the mismatch pass.
    EXPECT_TRUE(check_circles_current(store, unknown, 1, true).has_value());

    EXPECT_EQ(stale_circles_error(), ClientError(ClientError::Api{409, "stale_circles"}));
    EXPECT_EQ(forbidden_error(), ClientError(ClientError::Api{403, "forbidden"}));
}

}  // namespace
}  // namespace vorlamen::sync
