#pragma once

// Re-keys an item the server marked rekey-pending: a new item key at the next epoch, every body
// the server keeps for the item sealed again under it and signed by the account, and the new key
// wrapped for every grantee that still has access. Reads the store only; writes nothing.

#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "sync/client/client_error.h"
#include "sync/engine/push_bodies.h"
#include "sync/engine/push_preparation.h"
#include "sync/records/item_access.h"
#include "sync/records/item_json.h"
#include "sync/records/item_versions.h"
#include "sync/records/shared_vault.h"
#include "vault/base/transcript.h"
#include "vault/crypto/permissions.h"
#include "vault/crypto/public_key.h"
#include "vault/store/server_rows.h"

namespace vorlamen::sync {

// One holder of the new item key, with the permission it keeps.
struct Grantee {
    GranteeType kind = GranteeType::User;
    vault::IdBytes id{};
    vault::ItemPermission permission = vault::ItemPermission::View;
    friend bool operator==(const Grantee&, const Grantee&) = default;
};

// A public key that came with a new owner, for the grantee of that kind and id.
struct OwnerKey {
    GranteeType kind = GranteeType::User;
    vault::IdBytes id{};
    vault::PublicKey public_key{};
    std::uint64_t key_epoch = 0;
    friend bool operator==(const OwnerKey&, const OwnerKey&) = default;
};

// The owner an item moves to. A space carries its X25519 public key and key epoch and the users
// that may keep the manage permission under it.
struct NewOwner {
    vault::ItemOwner::Kind kind = vault::ItemOwner::Kind::User;
    vault::IdBytes id{};
    struct SpaceKeys {
        vault::PublicKey public_key{};
        std::uint64_t key_epoch = 0;
        std::vector<vault::IdBytes> managers;
    };
    std::optional<SpaceKeys> space;
};

struct RekeyGrantees {
    std::vector<Grantee> grantees;
    std::vector<OwnerKey> owner_keys;
};

// The owner a history version names: none is `fallback`; "space" and "user" are that kind; any
// other type is `InvalidResponse`.
[[nodiscard]] std::expected<vault::ItemOwner, ClientError> parse_owner_type(
    const std::optional<OwnerJson>& owner, const vault::ItemOwner& fallback);

// The grantees of the new key. Without a new owner: one per entry in the list's order, "fill"
// read as view; another grantee type or permission is `InvalidResponse`. With one: group and
// space entries dropped, users kept (the new owner itself at manage; a manager under a space with
// key material kept at manage only when in its manager set, else edit), then a user owner
// appended at manage unless listed, or a space appended at manage with its key and its everyone
// group, when the store holds one, at view with that group's key. A space without key material
// is `InvalidResponse`.
[[nodiscard]] std::expected<RekeyGrantees, ClientError> rekey_grantees(
    vault::VaultStore& store, const std::vector<EntryJson>& entries,
    const std::optional<NewOwner>& new_owner);

// Re-keys `prepared` (a push of an item the server holds) at its server row's key epoch plus one.
// The access list must be this item's; every history version must be at the old key epoch, of
// kind "version" or "conflict", with a 64-byte signature by a signer the account knows that
// verifies; every group or space grantee must be listed with a public key whose statement
// verifies, and every other user must be a contact whose keys did not change unconfirmed
// (`KeysChanged` otherwise). Failed checks are `InvalidResponse`, a failed signature check its
// `Vault` error; store, random and sealing failures pass through. Item keys and opened bodies are
// wiped on every path. `account_key_epoch` is the epoch of the account's encryption key.
[[nodiscard]] std::expected<RekeyedPush, ClientError> rekey_item(
    SharedVault::Guard& vault, const PreparedPush& prepared, const AccessListJson& access,
    const std::vector<VersionJson>& versions, std::uint64_t account_key_epoch,
    const std::optional<NewOwner>& new_owner = std::nullopt);

}  // namespace vorlamen::sync
