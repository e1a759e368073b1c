/*
 * Builds one in-memory account and derives both vaults and served items from its keys. Item keys
 * are wrapped to the account's public key and signatures are made with its signing key, while each
 * new vault receives a copy of the same keyset, so rows made once fit any vault of that account. A
 * caller makes the account first, then feeds items from mixed_item or its own to served_item, and
 * stores the resulting rows in a vault from fresh_vault. Failed steps go through must or check.
 */
#pragma once

// Helpers of the sync benchmarks: one account whose keyset every fresh vault shares, and items
// signed and sealed for it the way the server hands them out (an ItemJson text and the row a
// vault keeps of it).

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench_check.h"
#include "bench_vault.h"
#include "sync/client/api_client.h"
#include "sync/keys/key_ring.h"
#include "vault/base/encoding.h"
#include "vault/base/item_id.h"
#include "vault/crypto/item_crypto.h"
#include "vault/crypto/key_wrap.h"
#include "vault/crypto/keyset.h"
#include "vault/crypto/statements.h"
#include "vault/item/item.h"
#include "vault/item/login.h"
#include "vault/store/server_rows.h"
#include "vault/store/vault_store.h"

namespace vorlamen::bench {

struct SyncAccount {
    // The members are initialised in this order before the constructor body runs, and the body
    // needs both the unlock key and the keyset to fill the row.
    vault::SecretBytes unlock_key = vault::SecretBytes(vault::key_bytes);
    vault::Keyset keyset = must(vault::new_keyset(), "new_keyset");
    vault::AccountRow row;

    SyncAccount() {
        row.id = vault::new_item_id().bytes();
        row.email = "bench@example.com";
        // These parameters are only recorded in the row; the unlock key above is not derived from
        // them.
        row.kdf = vault::KdfParams{{}, 65536, 3, 4};
        row.keyset_version = 1;
        // The id and the version 1 passed here are the ones stored in the row, so row.id must be
        // set before this call.
        row.keyset = must(vault::seal_keyset(keyset, key(), row.id, 1), "seal_keyset");
        // served_item wraps item keys to this public key, so it must be the counterpart of the
        // secret that fresh_vault copies into the vault.
        row.encryption_public_key = vault::x25519_public_key(key_of(keyset.encryption_secret));
        row.signing_public_key = keyset.signing_key.public_key();
    }
    vault::KeyView key() const { return key_of(unlock_key); }
    // The view does not own its bytes: the SecretBytes must hold at least key_bytes and outlive
    // it.
    static vault::KeyView key_of(const vault::SecretBytes& bytes) {
        return vault::KeyView(bytes.data(), vault::key_bytes);
    }

    // A new vault of this account at `path` (anything there is replaced), unlocked.
    vault::VaultStore fresh_vault(const std::filesystem::path& path) const {
        // The overloads taking an error_code report through it instead of throwing, and removing a
        // file that does not exist is no error.
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
        std::filesystem::remove(path, error);
        // VaultStore::create takes the keyset by move, but the account needs its own for later
        // vaults and for signing. The copy is therefore made part by part, with the signing key
        // rebuilt from its seed.
        vault::Keyset copy{vault::SecretBytes(std::span<const std::uint8_t>(
                               keyset.encryption_secret.data(), keyset.encryption_secret.size())),
                           vault::SigningKey::from_seed(keyset.signing_key.seed()),
                           vault::SecretBytes(std::span<const std::uint8_t>(
                               keyset.record_key.data(), keyset.record_key.size()))};
        check(vault::create_vault_file(path), "create_vault_file");
        return must(
            vault::finish_create(vault::VaultStore::create(path, row, std::move(copy)), path),
            "VaultStore::create");
    }
};

// Item `index` of a fixed mix: logins with a password and a site, and notes of a few lines.
inline vault::Item mixed_item(std::size_t index) {
    vault::Item item;
    // The id is new on each call, so the same index gives the same text but not the same item id.
    item.id = vault::new_item_id();
    item.created_at = 1700000000000;
    item.updated_at = 1700000000000 + static_cast<std::int64_t>(index);
    if (index % 2 == 0) {
        item.title = vault::SecretString("Login " + std::to_string(index));
        vault::Login login;
        login.username = vault::SecretString("user" + std::to_string(index) + "@example.com");
        login.password =
            vault::SecretString("correct horse battery staple " + std::to_string(index));
        login.urls.emplace_back("https://site" + std::to_string(index) + ".example.com/login");
        item.content = std::move(login);
    } else {
        item.title = vault::SecretString("Note " + std::to_string(index));
        item.content = vault::SecureNote{};
        // Only odd indexes come here, so lengths run from 201 to 499: index 1 gives 201, 299 gives
        // 499 and 301 gives 201 again.
        item.notes = vault::SecretString(std::string(200 + index % 300, 'n'));
    }
    return item;
}

// An item as the server keeps it for `account`: owned and written by the account, granted to it.
struct ServedItem {
    vault::ItemId id;
    nlohmann::ordered_json json;  // the ItemJson
    vault::ServerItemRow row;
};

// Works from the inside out: a new item key is wrapped for the account, the item's JSON is sealed
// under that key, then the sealed body and the grant are signed. The version goes into the seal,
// the body signature, the JSON and the row, and these must agree.
inline ServedItem served_item(const SyncAccount& account, const vault::Item& item,
                              std::uint64_t version = 1) {
    const vault::OwnerRef owner{vault::OwnerRef::Kind::User, account.row.id};
    const vault::EpochKey key = must(vault::new_item_key(1), "new_item_key");
    const vault::HpkeCiphertext wrapped =
        must(vault::wrap_item_key(key, item.id, owner, 1, account.row.encryption_public_key),
             "wrap_item_key");
    const vault::SecretBytes body = must(item.to_canonical_json(), "to_canonical_json");
    const vault::Bytes sealed = must(vault::seal_item(key, item.id, version, body), "seal_item");
    // The signature covers the sealed bytes, so sealing has to come first.
    const vault::Signature signature = vault::sign_item_version(
        {sealed, item.id, version, 1, account.row.id, owner}, account.keyset.signing_key);
    // Signs the wrapped key together with both key epochs, the owner and the permission; the JSON
    // and the row must repeat those same values.
    const vault::Signature access = vault::sign_item_access(
        {item.id, account.row.id, 1, 1, wrapped, owner, vault::ItemPermission::Manage},
        account.keyset.signing_key);
    const std::string id = sync::uuid_text(item.id.bytes());
    const std::string account_id = sync::uuid_text(account.row.id);
    ServedItem served{item.id, {}, {}};
    served.json = {{"id", id},
                   {"owner", {{"type", "user"}, {"id", account_id}}},
                   {"version", version},
                   {"keyEpoch", 1},
                   {"ciphertext", vault::encode_base64url(sealed)},
                   {"authorId", account_id},
                   {"signature", vault::encode_base64url(signature)},
                   {"updatedAt", "2026-01-02T03:04:05Z"},
                   {"access",
                    {{"permission", "manage"},
                     {"itemKeyEpoch", 1},
                     {"granteeKeyEpoch", 1},
                     {"wrappedKey", vault::encode_base64url(wrapped.to_blob())},
                     {"grantedBy", account_id},
                     {"signature", vault::encode_base64url(access)}}}};
    // The row holds the same ciphertext, wrapped key and signatures as the JSON, but as binary
    // values instead of base64url text.
    vault::ServerItemRow& row = served.row;
    row.id = item.id;
    row.version = version;
    row.key_epoch = 1;
    row.ciphertext = sealed;
    row.author = account.row.id;
    row.signature = signature;
    row.permission = vault::ItemPermission::Manage;
    row.level = vault::ItemPermission::Manage;
    row.item_key_epoch = 1;
    row.grantee_key_epoch = 1;
    row.wrapped_key = wrapped;
    row.granted_by = account.row.id;
    row.access_signature = access;
    // The JSON's updatedAt in Unix milliseconds: 2026-01-02T03:04:05Z is 1767323045 seconds, times
    // 1000. Change both together.
    row.updated_at = 1767323045000;
    row.owner = vault::ItemOwner{vault::ItemOwner::Kind::User, account.row.id};
    row.grantee = vault::ItemGrantee{vault::ItemGrantee::Kind::User, account.row.id};
    return served;
}

}  // namespace vorlamen::bench
