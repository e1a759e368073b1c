/*
 * Sets up an account and its store in a temporary folder, then lets a test write, list, trash,
 * lock or close that store in one call each. The helpers that work on the store take a guard from
 * the shared vault and give it back when they return, so nothing stays locked between calls. The
 * tests hand the same shared vault to the code they check and use the helpers to prepare it or to
 * look at the result.
 */
#pragma once

// A scratch vault behind a `SharedVault`, as the transfer windows' tasks find it, with helpers to
// fill it.

#include <memory>
#include <string_view>
#include <vector>

#include "sync/records/shared_vault.h"
#include "vault/store/items.h"
#include "vault/store/server_rows.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::transfer::testing {

class ScratchVault {
  public:
    ScratchVault()
        : account_(vault::testing::make_account()),
          vault_(std::make_shared<sync::SharedVault>(
              vault::testing::create_store(dir_ / "vault.db", account_))) {}

    sync::SharedVault& vault() { return *vault_; }
    const vault::testing::TestAccount& account() const { return account_; }

    vault::Item save(vault::Item item) {
        auto guard = vault_->lock();
        // These are EXPECT checks because a gtest ASSERT returns without a value, which doesn't
        // compile in a function that returns one.
        EXPECT_TRUE(guard.has_value());
        EXPECT_TRUE(vault::save_item(guard->store(), item).has_value());
        return item;
    }
    void trash(const vault::ItemId& id) {
        auto guard = vault_->lock();
        EXPECT_TRUE(vault::trash_item(guard->store(), id, 1'700'000'000'000).has_value());
    }
    std::vector<vault::Item> items(vault::ItemFilter filter) {
        auto guard = vault_->lock();
        auto listed = vault::list_items(guard->store(), filter);
        EXPECT_TRUE(listed.has_value());
        std::vector<vault::Item> out;
        // Each listed entry is moved from and its item taken out, so the caller gets plain items
        // that it can compare after the guard is gone.
        for (auto& shared : *listed) {
            out.push_back(std::move(shared).take());
        }
        return out;
    }
    // A server row for `id` owned as `owner`.
    void server_row(const vault::ItemId& id, vault::ItemOwner owner) {
        // The signatures, keys and ciphertext are filler bytes, so the row serves for its id and
        // owner and not for decryption. The grantee is the scratch account whoever the owner is.
        vault::ServerItemRow row;
        row.id = id;
        row.version = 1;
        row.key_epoch = 1;
        row.ciphertext = vault::Bytes{1};
        row.author = vault::IdBytes{7};
        row.signature.fill(0x55);
        row.permission = vault::ItemPermission::Manage;
        row.level = vault::ItemPermission::Manage;
        row.item_key_epoch = 1;
        row.grantee_key_epoch = 1;
        row.wrapped_key.enc.fill(0x11);
        row.wrapped_key.ciphertext = vault::Bytes(48, 0x22);
        row.granted_by = vault::IdBytes{8};
        row.access_signature.fill(0x66);
        row.updated_at = 1;
        row.owner = owner;
        row.access_count = 1;
        row.grantee = {vault::ItemGrantee::Kind::User, account_.row.id};
        auto guard = vault_->lock();
        ASSERT_TRUE(vault::upsert_server_item(guard->store(), row, true).has_value());
    }
    void lock_store() {
        auto guard = vault_->lock();
        guard->store().lock();
    }
    void close() { vault_->close(); }
    const std::filesystem::path& dir() const { return dir_.path(); }

  private:
    // Members are built in this order: the folder and the account must exist before the store is
    // created from them, and the folder object is destroyed last.
    vault::testing::TempDir dir_;
    vault::testing::TestAccount account_;
    std::shared_ptr<sync::SharedVault> vault_;
};

}  // namespace vorlamen::transfer::testing
