/*
 * Drives merge_conflicting_item on a real store file with server items that are sealed and signed
 * here. An item is saved and pushed once, which makes version 1 the common base and leaves its
 * grant in first_. A test then saves a local edit, has server_item build version 2 from another
 * copy of the item, and merges the two. server_item reads the grant out of first_, so pushed_once
 * has to run before it. Results are read back from the store: item, server version, pending flag
 * and conflict entry.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "sync/item_merge.h"
#include "sync/key_ring.h"
#include "sync/push_preparation.h"
#include "sync/pushed_items.h"
#include "vault/crypto/hpke.h"
#include "vault/crypto/item_crypto.h"
#include "vault/crypto/statements.h"
#include "vault/store/item_rows.h"
#include "vault/store/items.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::sync {
namespace {

namespace vt = vault::testing;

// A refused edit merged with the server's newer version, on a store of the account.
class MergeConflictingItemTest : public ::testing::Test {
  protected:
    // Members are built in the order they are declared below, so the directory and account exist
    // before the vault, and the vault before its guard. The guard is held for the whole test and
    // destroyed ahead of the vault it came from.
    MergeConflictingItemTest()
        : account_(vt::make_account()),
          vault_(std::make_shared<SharedVault>(vt::create_store(dir_ / "vault.db", account_))),
          guard_(*vault_->lock()) {}

    vault::VaultStore& store() { return guard_.store(); }

    // Prepares from what the store holds at the time of the call, so an edit must be saved first.
    // The result has two layers, a possible failure and a possibly absent push, and both must be
    // there before the double dereference.
    PreparedPush prepared(const vault::ItemId& id) {
        auto push = prepare_item_push(guard_, id, 1);
        EXPECT_TRUE(push.has_value() && push->has_value());
        return std::move(**push);
    }

    // The server's item `item` at `version`, sealed with the key the first push granted.
    ItemJson server_item(const vault::Item& item, std::uint64_t version) {
        const vault::ItemGrant& grant = *first_.owner_access;
        ItemJson json;
        json.id = item.id.bytes();
        json.owner = {"user", account_.row.id, false};
        json.version = version;
        json.key_epoch = 1;
        json.author_id = account_.row.id;
        json.updated_at = "2026-01-02T03:04:05Z";
        json.access = {"user",
                       std::nullopt,
                       "manage",
                       1,
                       grant.grantee_key_epoch,
                       grant.wrapped_key,
                       account_.row.id,
                       {}};
        // Only the fields needed to unwrap the item key are filled in. The account's own ring
        // opens the grant, so the new version is sealed with the same item key as the first push.
        auto wrapped = vault::split_wrapped_key(grant.wrapped_key);
        vault::ServerItemRow row;
        row.id = item.id;
        row.item_key_epoch = 1;
        row.grantee_key_epoch = grant.grantee_key_epoch;
        row.wrapped_key = *wrapped;
        row.grantee = {vault::ItemGrantee::Kind::User, account_.row.id};
        const KeyRing ring(account_.keyset, account_.row.id);
        auto key = ring.key_for(row);
        EXPECT_TRUE(key.has_value());
        // The version goes into the seal as well as the JSON, so a body for version 2 has to be
        // sealed as version 2.
        auto body = vault::seal_item(*key, item.id, version, *item.to_canonical_json());
        json.ciphertext = *body;
        // The signature covers the ciphertext, so it can be made only after sealing.
        const vault::Signature signature =
            vault::sign_item_version({json.ciphertext,
                                      item.id,
                                      version,
                                      1,
                                      account_.row.id,
                                      {vault::OwnerRef::Kind::User, account_.row.id}},
                                     account_.keyset.signing_key);
        json.signature.assign(signature.begin(), signature.end());
        const vault::Signature access =
            vault::sign_item_access({item.id,
                                     account_.row.id,
                                     1,
                                     grant.grantee_key_epoch,
                                     *wrapped,
                                     {vault::OwnerRef::Kind::User, account_.row.id},
                                     vault::ItemPermission::Manage},
                                    account_.keyset.signing_key);
        json.access.signature.assign(access.begin(), access.end());
        return json;
    }

    // Pushes `item` as new and has the server accept it at version 1.
    void pushed_once(const vault::Item& item) {
        // The order matters: saving makes the item pending, preparing yields the grant, and
        // server_item in the last step reads that grant from first_.
        ASSERT_TRUE(vault::save_item(store(), item).has_value());
        first_ = prepared(item.id);
        ASSERT_TRUE(
            record_pushed_item(store(), first_.pending, false, server_item(item, 1)).has_value());
    }

    bool content_pending(const vault::ItemId& id) {
        return vault::is_pending(store(), vault::PendingChange::content(id)).value_or(false);
    }

    vt::TempDir dir_;
    vt::TestAccount account_;
    std::shared_ptr<SharedVault> vault_;
    SharedVault::Guard guard_;
    PreparedPush first_;
};

// Notes change on the server at 200 and the title locally at 300, both from the base at 100. No
// member changed twice, so both edits survive, the later time 300 is kept and no conflict is
// stored. The merged item differs from the server's version 2, so it still has to be pushed.
TEST_F(MergeConflictingItemTest, ChangesOnBothSidesOfDifferentMembersAreKept) {
    vault::Item item = vt::note_item("title");
    item.updated_at = 100;
    pushed_once(item);

    vault::Item theirs = item;
    theirs.notes = vault::SecretString("their notes");
    theirs.updated_at = 200;
    vault::Item mine = item;
    mine.title = vault::SecretString("my title");
    mine.updated_at = 300;
    ASSERT_TRUE(vault::save_item(store(), mine).has_value());

    ASSERT_TRUE(
        merge_conflicting_item(guard_, prepared(item.id), server_item(theirs, 2)).has_value());
    auto merged = vault::read_item(store(), item.id);
    ASSERT_TRUE(merged.has_value());
    EXPECT_EQ(merged->title.view(), "my title");
    EXPECT_EQ(merged->notes.view(), "their notes");
    EXPECT_EQ(merged->updated_at, 300);
    EXPECT_EQ(vault::read_server_item(store(), item.id).value()->version, 2u);
    EXPECT_TRUE(content_pending(item.id));
    EXPECT_FALSE(vault::read_conflict(store(), item.id).value().has_value());
}

// Both sides change the same password, the server at 500 and the local edit at 300, so the later
// server value wins. The losing one heads previous_passwords, with the local edit's time 300 as
// its replaced_at.
TEST_F(MergeConflictingItemTest, ALosingLocalPasswordIsKeptAndTheEditSavedAsConflict) {
    vault::Item item = vt::login_item("mail", "first");
    item.updated_at = 100;
    pushed_once(item);

    vault::Item theirs = item;
    theirs.content.login()->password = vault::SecretString("server password");
    theirs.updated_at = 500;
    vault::Item mine = item;
    mine.content.login()->password = vault::SecretString("my password");
    mine.updated_at = 300;
    ASSERT_TRUE(vault::save_item(store(), mine).has_value());

    // Kept in a variable because the stored conflict is compared with the base version of this
    // very push.
    const PreparedPush edit = prepared(item.id);
    ASSERT_TRUE(merge_conflicting_item(guard_, edit, server_item(theirs, 2)).has_value());
    auto merged = vault::read_item(store(), item.id);
    ASSERT_TRUE(merged.has_value());
    const vault::Login& login = *merged->content.login();
    EXPECT_EQ(login.password.view(), "server password");
    ASSERT_FALSE(login.previous_passwords.empty());
    EXPECT_EQ(login.previous_passwords.front().password.view(), "my password");
    EXPECT_EQ(login.previous_passwords.front().replaced_at, 300);
    auto conflict = vault::read_conflict(store(), item.id);
    ASSERT_TRUE(conflict.has_value() && conflict->has_value());
    EXPECT_EQ((*conflict)->base, edit.base_version);
    EXPECT_TRUE(content_pending(item.id));
}

// The body and key are intact and one signature byte is missing, so the refusal comes from the
// signature alone.
TEST_F(MergeConflictingItemTest, AServerItemThatFailsItsChecksChangesNothing) {
    vault::Item item = vt::note_item("title");
    pushed_once(item);
    vault::Item mine = item;
    mine.title = vault::SecretString("mine");
    ASSERT_TRUE(vault::save_item(store(), mine).has_value());
    ItemJson spoiled = server_item(item, 2);
    spoiled.signature.pop_back();
    // Read after the local save but before the push is prepared, so neither the preparation nor
    // the refused merge may raise the count.
    const std::uint64_t before = store().change_count();
    auto merged = merge_conflicting_item(guard_, prepared(item.id), spoiled);
    ASSERT_FALSE(merged.has_value());
    EXPECT_TRUE(merged.error().is<ClientError::InvalidResponse>());
    EXPECT_EQ(store().change_count(), before);
}

}  // namespace
}  // namespace vorlamen::sync
