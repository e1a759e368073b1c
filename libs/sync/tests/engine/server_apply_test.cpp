// Applying stored server copies to the working copy, batch by batch, on a local vault.

#include "sync/engine/server_apply.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "vault/crypto/item_crypto.h"
#include "vault/crypto/key_wrap.h"
#include "vault/store/items.h"
#include "vault/store/pending.h"
#include "vault/store/server_rows.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::sync {
namespace {

namespace vt = vault::testing;

// The helpers lock the vault for the length of one call. Tests end their own guard's block before
// they call a helper or `apply_server_changes`, which needs the store for itself.
class ServerApplyTest : public ::testing::Test {
  protected:
    // A server copy of `item` at `version`, sealed under a fresh item key wrapped for the account.
    vault::ServerItemRow row_of(const vault::Item& item, std::uint64_t version = 2) {
        // Every epoch in the row is 1, the same number that goes to `new_item_key` and
        // `wrap_item_key` below. The account is owner, grantee, author and granter at once, so no
        // second person's keys are needed.
        vault::ServerItemRow row;
        row.id = item.id;
        row.version = version;
        row.key_epoch = 1;
        row.item_key_epoch = 1;
        row.grantee_key_epoch = 1;
        row.permission = vault::ItemPermission::Manage;
        row.level = vault::ItemPermission::Manage;
        row.owner = vault::ItemOwner{vault::ItemOwner::Kind::User, account_.row.id};
        row.grantee = vault::ItemGrantee{vault::ItemGrantee::Kind::User, account_.row.id};
        row.author = account_.row.id;
        row.granted_by = account_.row.id;
        const vault::EpochKey key = *vault::new_item_key(1);
        auto wrapped =
            vault::wrap_item_key(key, item.id, {vault::OwnerRef::Kind::User, account_.row.id}, 1,
                                 account_.row.encryption_public_key);
        // EXPECT rather than ASSERT: a failing ASSERT returns without a value, which does not
        // compile in a function that returns a row.
        EXPECT_TRUE(wrapped);
        row.wrapped_key = std::move(*wrapped);
        auto body = item.to_canonical_json();
        EXPECT_TRUE(body);
        // Sealed with the same id and version as the row carries, so that the stored columns and
        // the sealed body agree.
        auto sealed = vault::seal_item(key, item.id, version, *body);
        EXPECT_TRUE(sealed);
        row.ciphertext = std::move(*sealed);
        return row;
    }

    // The store stays locked until the returned guard is destroyed. In `held().store().lock()`
    // that is the end of the statement; a named guard keeps it to the end of its block.
    SharedVault::Guard held() {
        auto guard = vault_.lock();
        EXPECT_TRUE(guard);
        return std::move(*guard);
    }
    // A lookup that fails counts as not applied, so only a row positively marked as applied gives
    // true.
    bool applied(const vault::ItemId& id) {
        auto guard = held();
        return vault::server_item_applied(guard.store(), id).value_or(false);
    }
    std::string title_of(const vault::ItemId& id) {
        auto guard = held();
        auto item = vault::read_item(guard.store(), id);
        return item ? std::string(item->title.view()) : std::string("<none>");
    }

    // The order of these three matters: `vault_` is built from the directory and the account, and
    // being last it is destroyed first, before the directory that holds its file.
    vt::TestAccount account_ = vt::make_account();
    vt::TempDir dir_;
    SharedVault vault_{vt::create_store(dir_ / "vault.sqlite", account_)};
};

// Were each batch simply the first two unapplied rows, it would be rows 0 and 1 again and again,
// and rows 3 to 6 would never be reached.
TEST_F(ServerApplyTest, BatchesPassOverRowsThatStayUnapplied) {
    // Seven rows in table order: two with pending local edits, one that does not open, four that
    // apply. With batches of two, the rows left behind must not hold up the ones after them.
    std::vector<vault::Item> items;
    for (int i = 0; i < 7; ++i) {
        items.push_back(vt::note_item("server " + std::to_string(i)));
    }
    {
        auto guard = held();
        for (std::size_t i = 0; i < items.size(); ++i) {
            vault::ServerItemRow row = row_of(items[i]);
            if (i == 2) {
                // One flipped bit in the last byte is enough to make the sealed body fail to open.
                row.ciphertext[row.ciphertext.size() - 1] ^= 1;
            }
            // Stored with `false`, the row counts as still waiting to be applied.
            ASSERT_TRUE(vault::upsert_server_item(guard.store(), row, false));
        }
        // `note_item` gives each copy an id of its own, so it is replaced by the server item's id.
        // Saving queues a content change, and that pending change is what holds rows 0 and 1 back.
        for (std::size_t i : {0u, 1u}) {
            vault::Item local = vt::note_item("local");
            local.id = items[i].id;
            ASSERT_TRUE(vault::save_item(guard.store(), local));
        }
        // A working copy marked favourite and archived keeps both marks.
        vault::Item local = vt::note_item("old");
        local.id = items[3].id;
        local.favorite = true;
        local.archived_at = 1700000000123;
        ASSERT_TRUE(vault::save_item(guard.store(), local));
        // Without this the save would leave item 3 with a pending edit, and its server copy would
        // be passed over like rows 0 and 1.
        ASSERT_TRUE(vault::clear_pending(guard.store(), vault::PendingChange::content(local.id)));
    }

    SyncReport report;
    ASSERT_TRUE(apply_server_changes(vault_, report, 2));
    // Seven rows less two pending and one unreadable leave four. The pending ones are in neither
    // count: they are passed over, not failed.
    EXPECT_EQ(report.applied, 4u);
    EXPECT_EQ(report.failed, 1u);
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(applied(items[i].id), i >= 3);
    }
    EXPECT_EQ(title_of(items[0].id), "local");
    // Item 2 never had a working copy, and the failed row must not leave one behind.
    EXPECT_EQ(title_of(items[2].id), "<none>");
    EXPECT_EQ(title_of(items[6].id), "server 6");
    {
        auto guard = held();
        auto kept = vault::read_item(guard.store(), items[3].id);
        ASSERT_TRUE(kept);
        // The title comes from the server copy while the two marks come from the old working copy,
        // so applying merges the two and does not replace the whole item.
        EXPECT_EQ(std::string(kept->title.view()), "server 3");
        EXPECT_TRUE(kept->favorite);
        EXPECT_EQ(kept->archived_at, 1700000000123);
        // Following the server queues nothing.
        EXPECT_FALSE(
            vault::is_pending(guard.store(), vault::PendingChange::content(items[6].id)).value());
    }

    // Every later pass tries the unreadable row again; nothing else is left to apply.
    SyncReport again;
    // A batch size of 0 must neither stall the pass nor make it skip the waiting rows: the
    // unreadable one is still tried once.
    ASSERT_TRUE(apply_server_changes(vault_, again, 0));
    EXPECT_EQ(again.applied, 0u);
    EXPECT_EQ(again.failed, 1u);
}

// 1500 rows in batches of 500 make three batches, so there are two gaps in which the waiting
// thread can get in.
TEST_F(ServerApplyTest, AThreadWaitingForTheStoreGetsItBetweenBatches) {
    constexpr std::size_t rows = 1500;
    {
        auto guard = held();
        // One transaction for all the inserts, so the database commits once and not 1500 times.
        auto transaction = guard.store().transaction();
        ASSERT_TRUE(transaction);
        for (std::size_t i = 0; i < rows; ++i) {
            ASSERT_TRUE(vault::upsert_server_item(
                guard.store(), row_of(vt::note_item("n" + std::to_string(i))), false));
        }
        ASSERT_TRUE(transaction->commit());
    }
    // At the first row the pass writes, another thread asks for the store; the pass goes on only
    // once that thread is waiting. It must get the store after the first batch, not the last.
    std::atomic<bool> asked{false};
    std::thread waiter;
    // Starts at a value no count can have, so a query that never ran cannot pass for a result. It
    // needs no atomic, because it is read only after the thread is joined.
    std::int64_t seen_applied = -1;
    {
        auto guard = held();
        guard.store().set_change_listener([&] {
            // The listener runs again for later writes, but only the first call may start the
            // thread: assigning to a `std::thread` that is still joinable ends the process.
            if (asked.exchange(true)) {
                return;
            }
            waiter = std::thread([&] {
                // Blocks here while the pass holds the store, which is what makes the vault
                // contended.
                auto guard = vault_.lock();
                ASSERT_TRUE(guard);
                auto count = guard->store().conn().prepare(
                    "SELECT count(*) FROM server_items WHERE applied = 1");
                ASSERT_TRUE(count && count->step().value_or(false));
                seen_applied = count->integer(0).value_or(-1);
            });
            // Without this wait the pass could finish all its batches before the new thread got as
            // far as asking, and the count would say nothing about the gaps.
            while (!vault_.contended()) {
                std::this_thread::yield();
            }
        });
    }
    SyncReport report;
    ASSERT_TRUE(apply_server_changes(vault_, report, 500));
    // The listener refers to locals of this test, while the vault belongs to the fixture and
    // outlives them, so it is taken out before they go.
    held().store().set_change_listener({});
    ASSERT_TRUE(waiter.joinable());
    waiter.join();
    EXPECT_EQ(report.applied, rows);
    // Exactly one batch: 1500 would mean that the thread got the store only after the last one.
    EXPECT_EQ(seen_applied, 500);
}

// Three cases: trashed here with the change still pending, against a live server copy, stays in
// the trash; trashed here with nothing pending, against a live copy, comes out; live here but
// trashed on the server goes in with the server's time.
TEST_F(ServerApplyTest, TheTrashFollowsTheServerUnlessATrashOrRestoreIsPending) {
    const vault::Item kept_in_trash = vt::note_item("a");
    const vault::Item restored = vt::note_item("b");
    const vault::Item trashed = vt::note_item("c");
    {
        auto guard = held();
        for (const vault::Item* item : {&kept_in_trash, &restored, &trashed}) {
            ASSERT_TRUE(vault::save_item(guard.store(), *item));
            ASSERT_TRUE(
                vault::clear_pending(guard.store(), vault::PendingChange::content(item->id)));
        }
        // Trashing queues a change of its own kind, apart from the content change cleared above.
        // It stays pending for this item and is cleared for `restored`.
        ASSERT_TRUE(vault::trash_item(guard.store(), kept_in_trash.id, 1700000000000));
        ASSERT_TRUE(vault::trash_item(guard.store(), restored.id, 1700000000000));
        ASSERT_TRUE(vault::clear_pending(guard.store(), vault::PendingChange::trash(restored.id)));
        vault::ServerItemRow live = row_of(kept_in_trash);
        ASSERT_TRUE(vault::upsert_server_item(guard.store(), live, false));
        ASSERT_TRUE(vault::upsert_server_item(guard.store(), row_of(restored), false));
        vault::ServerItemRow in_trash = row_of(trashed);
        in_trash.trashed_at = 1700000005000;
        ASSERT_TRUE(vault::upsert_server_item(guard.store(), in_trash, false));
    }
    SyncReport report;
    ASSERT_TRUE(apply_server_changes(vault_, report, 500));
    // The item with the pending trash counts too: its content is applied and only its trash time
    // is left alone.
    EXPECT_EQ(report.applied, 3u);
    auto guard = held();
    EXPECT_EQ(vault::item_trashed_at(guard.store(), kept_in_trash.id).value(), 1700000000000);
    // `value()` unwraps the outcome of the call and leaves an optional time, so `nullopt` means
    // "not in the trash" and not a failed lookup.
    EXPECT_EQ(vault::item_trashed_at(guard.store(), restored.id).value(), std::nullopt);
    EXPECT_EQ(vault::item_trashed_at(guard.store(), trashed.id).value(), 1700000005000);
}

// Items with no readable working copy: a new one arrives with the server's trash time; a row that
// cannot be read takes the server's trash time too (here none) as it is written again.
TEST_F(ServerApplyTest, ArrivingItemsTakeTheServersTrashTime) {
    const vault::Item live = vt::note_item("a");
    const vault::Item trashed = vt::note_item("b");
    const vault::Item unreadable = vt::note_item("c");
    {
        auto guard = held();
        ASSERT_TRUE(vault::save_item(guard.store(), unreadable));
        ASSERT_TRUE(
            vault::clear_pending(guard.store(), vault::PendingChange::content(unreadable.id)));
        ASSERT_TRUE(vault::trash_item(guard.store(), unreadable.id, 1700000000000));
        // Both kinds of pending change are cleared, so that nothing local has a claim against the
        // server's trash time.
        ASSERT_TRUE(
            vault::clear_pending(guard.store(), vault::PendingChange::trash(unreadable.id)));
        // Written with plain SQL because `save_item` would seal a proper body. The row and its
        // trash time stay; only the sealed content is spoiled.
        auto damage = guard.store().conn().prepare(
            "UPDATE items SET nonce = x'00', ciphertext = x'00' WHERE id = ?1");
        ASSERT_TRUE(damage);
        ASSERT_TRUE(damage->bind(1, vault::ByteView(unreadable.id.span())).run());
        // Makes sure that the damage took effect, since otherwise the test would run on an
        // ordinary readable item.
        ASSERT_FALSE(vault::read_item(guard.store(), unreadable.id));
        ASSERT_TRUE(vault::upsert_server_item(guard.store(), row_of(live), false));
        vault::ServerItemRow in_trash = row_of(trashed);
        in_trash.trashed_at = 1700000005000;
        ASSERT_TRUE(vault::upsert_server_item(guard.store(), in_trash, false));
        ASSERT_TRUE(vault::upsert_server_item(guard.store(), row_of(unreadable), false));
    }
    SyncReport report;
    ASSERT_TRUE(apply_server_changes(vault_, report, 500));
    EXPECT_EQ(report.applied, 3u);
    auto guard = held();
    EXPECT_EQ(vault::item_trashed_at(guard.store(), live.id).value(), std::nullopt);
    EXPECT_EQ(vault::item_trashed_at(guard.store(), trashed.id).value(), 1700000005000);
    EXPECT_EQ(vault::item_trashed_at(guard.store(), unreadable.id).value(), std::nullopt);
    // The damaged item opens again, which shows that its content was rewritten from the server
    // copy and not just its trash time.
    for (const vault::Item* item : {&live, &trashed, &unreadable}) {
        EXPECT_TRUE(vault::read_item(guard.store(), item->id));
    }
}

TEST_F(ServerApplyTest, ALockedOrClosedVault) {
    const vault::Item item = vt::note_item("a");
    {
        auto guard = held();
        ASSERT_TRUE(vault::upsert_server_item(guard.store(), row_of(item), false));
        // This locks the vault's contents, not access to the store; access is given back when the
        // guard goes at the end of the block.
        guard.store().lock();
    }
    SyncReport report;
    // A locked vault is no error: the pass succeeds, applies nothing and leaves the row waiting
    // for a later one. A closed vault, below, is an error.
    ASSERT_TRUE(apply_server_changes(vault_, report, 500));
    EXPECT_EQ(report.applied, 0u);
    EXPECT_FALSE(applied(item.id));
    vault_.close();
    auto closed = apply_server_changes(vault_, report, 500);
    ASSERT_FALSE(closed);
    EXPECT_TRUE(closed.error().is<ClientError::Closed>());
}

TEST_F(ServerApplyTest, NothingToApplyOnlyWhileNoRowOrRecordWaits) {
    // The idle round skips the apply passes on this answer, so a row or record it misses would
    // wait for the next page that brings something.
    const vault::Item item = vt::note_item("a");
    const auto nothing = [&] {
        auto guard = held();
        auto idle = nothing_to_apply(guard.store());
        EXPECT_TRUE(idle);
        return idle.value_or(false);
    };
    EXPECT_TRUE(nothing());
    {
        auto guard = held();
        ASSERT_TRUE(vault::upsert_server_item(guard.store(), row_of(item), false));
    }
    EXPECT_FALSE(nothing());
    SyncReport report;
    ASSERT_TRUE(apply_server_changes(vault_, report, 500));
    ASSERT_TRUE(applied(item.id));
    EXPECT_TRUE(nothing());
    {
        auto guard = held();
        // The record's bytes are just filler: nothing here opens them, and the test marks the
        // record as applied itself.
        ASSERT_TRUE(vault::upsert_server_record(
            guard.store(), vault::ServerRecordRow{"favorites", 1, vault::Bytes(40, 1)}, false));
    }
    EXPECT_FALSE(nothing());
    {
        auto guard = held();
        ASSERT_TRUE(vault::mark_server_record_applied(guard.store(), "favorites"));
    }
    EXPECT_TRUE(nothing());
    held().store().lock();
    // Everything has been applied by now, yet a locked store must not answer that nothing waits.
    // The call itself still has to succeed, as the lambda checks.
    EXPECT_FALSE(nothing());
}

TEST(ServerApplyIds, PeopleOfItemsAndCirclesSortedOnce) {
    const vault::IdBytes a{1};
    const vault::IdBytes b{2};
    const vault::IdBytes c{3};
    ItemJson first;
    first.author_id = c;
    first.access.granted_by = a;
    ItemJson second;
    second.author_id = a;
    second.access.granted_by = b;
    // Four fields name three people: `a` granted the first item and wrote the second, and appears
    // once.
    EXPECT_EQ(sorted_item_ids({first, second}), (std::set<vault::IdBytes>{a, b, c}));
    EXPECT_TRUE(sorted_item_ids({}).empty());

    SpaceJson space;
    space.signed_by = c;
    // The key is optional and has to be set before its wrapper can be filled in.
    space.key = KeyWrapJson{};
    space.key->wrapped_by = b;
    GroupJson group;
    group.signed_by = a;
    group.space_key = KeyWrapJson{};
    group.space_key->wrapped_by = vault::IdBytes{4};
    // Signers and key wrappers count alike, for spaces and for groups, so four fields give four
    // ids.
    EXPECT_EQ(circle_people_ids({space}, {group}),
              (std::set<vault::IdBytes>{a, b, c, vault::IdBytes{4}}));
}

}  // namespace
}  // namespace vorlamen::sync
