#pragma once

// The server's copy of an item as the benchmarks that re-seal items start from: the account
// holds it at manage through its own grant of a new item key at epoch 1, and its version is
// sealed under that key and signed by the account for its owner.

#include <algorithm>
#include <cstdint>

#include "bench_check.h"
#include "vault/base/item_id.h"
#include "vault/crypto/epoch_key.h"
#include "vault/crypto/item_crypto.h"
#include "vault/crypto/keyset.h"
#include "vault/crypto/public_key.h"
#include "vault/crypto/statements.h"
#include "vault/store/server_rows.h"

namespace vorlamen::bench {

struct SignedServerRow {
    vault::EpochKey key;  // the item key, epoch 1
    vault::ServerItemRow row;
};

// The row of `item_id` at `version` owned by `owner`, its body `body` sealed under a new item key
// wrapped for the account (`account_id`, `keyset`). Stops the program on failure.
inline SignedServerRow signed_server_row(const vault::Keyset& keyset,
                                         const vault::IdBytes& account_id,
                                         const vault::ItemId& item_id, std::uint64_t version,
                                         const vault::ItemOwner& owner, vault::ByteView body) {
    const vault::OwnerRef self{vault::OwnerRef::Kind::User, account_id};
    vault::EpochKey key = must(vault::new_item_key(1), "new_item_key");
    const vault::PublicKey own_public =
        vault::x25519_public_key(vault::KeyView(keyset.encryption_secret.data(), vault::key_bytes));
    const vault::ItemGrant grant =
        must(vault::initial_item_grant(key, item_id, account_id, self, 1, own_public, keyset),
             "initial_item_grant");

    vault::ServerItemRow row;
    row.id = item_id;
    row.version = version;
    row.key_epoch = 1;
    row.permission = vault::ItemPermission::Manage;
    row.level = vault::ItemPermission::Manage;
    row.item_key_epoch = 1;
    row.grantee_key_epoch = 1;
    std::copy_n(grant.wrapped_key.begin(), row.wrapped_key.enc.size(), row.wrapped_key.enc.begin());
    row.wrapped_key.ciphertext.assign(grant.wrapped_key.begin() + row.wrapped_key.enc.size(),
                                      grant.wrapped_key.end());
    row.author = account_id;
    row.granted_by = account_id;
    row.access_signature = grant.signature;
    row.owner = owner;
    row.grantee = {vault::ItemGrantee::Kind::User, account_id};
    row.ciphertext = must(vault::seal_item(key, item_id, version, body), "seal_item");
    const vault::OwnerRef owner_ref{owner.kind == vault::ItemOwner::Kind::Space
                                        ? vault::OwnerRef::Kind::Org
                                        : vault::OwnerRef::Kind::User,
                                    owner.id};
    row.signature = vault::sign_item_version(
        {row.ciphertext, item_id, version, 1, account_id, owner_ref}, keyset.signing_key);
    return {std::move(key), std::move(row)};
}

}  // namespace vorlamen::bench
