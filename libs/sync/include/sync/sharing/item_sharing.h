#pragma once

// Sharing an item: the verified view of who can use it, granting one person, group or space a
// level, finding a person by e-mail address, and taking a grant back. A grant is the item key
// wrapped for the grantee's public key plus the granter's signature over the item-access
// statement; the view believes only what those signatures prove against keys this vault trusts.
//
// Every function runs on the caller's thread, takes the vault's lock only around its local steps
// and never across a request.

#include <cstdint>
#include <expected>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "platform/random_bytes.h"
#include "sync/account/account_service.h"
#include "sync/client/api_client.h"
#include "sync/client/client_error.h"
#include "sync/records/item_access.h"
#include "sync/records/shared_vault.h"
#include "vault/base/item_id.h"
#include "vault/base/transcript.h"
#include "vault/crypto/permissions.h"
#include "vault/store/people_rows.h"

namespace vorlamen::sync {

// A verified grant to a user.
struct AccessPerson {
    // The account's own address for the account; else the trusted contact's; else the person's.
    std::string email;
    std::optional<std::string> name;  // the person's name when not blank
    vault::IdBytes user_id{};
    bool owner_grant = false;  // the grant of the item's owner
    bool is_self = false;
    bool deleted = false;           // the person's account is deleted
    bool verified = false;          // the contact's safety code was compared
    bool identity_changed = false;  // the contact offered other keys, not yet accepted
    vault::ItemPermission level = vault::ItemPermission::View;
    std::optional<bool> member;  // of the item's space, when the server said
    friend bool operator==(const AccessPerson&, const AccessPerson&) = default;
};

// A verified grant to an ordinary group.
struct AccessGroup {
    std::string name;
    vault::IdBytes group_id{};
    vault::ItemPermission level = vault::ItemPermission::View;
    friend bool operator==(const AccessGroup&, const AccessGroup&) = default;
};

// Who can use an item, as far as the signatures prove it. Empty when the account lost access.
struct ItemAccess {
    std::vector<AccessPerson> people;  // in entry order
    std::vector<AccessGroup> groups;   // in entry order
    // The level of the space's everyone group; the later of several grants.
    std::optional<vault::ItemPermission> everyone_level;
    std::optional<vault::IdBytes> owner_space;  // the owner, for an item a space owns
    std::uint32_t space_members = 0;            // the owner space's member count, 0 when unknown
    friend bool operator==(const ItemAccess&, const ItemAccess&) = default;
};

// The view of `list`, consumed. In order: every listed person whose identity verifies is
// remembered (trust on first use); the granters and group signers the vault does not know are
// fetched (`fetch_unknown_people`); then, under one hold of the vault's lock, the list's item is
// stored as the server's copy when its signatures verify (kept applied only when the stored copy
// was applied at the same version; an older version than stored is not written), and each entry
// is checked: a known permission, a wrapped key over 32 bytes, a 64-byte signature, a trusted
// granter whose item-access signature verifies, and a grantee the account can name (itself, a
// contact or a verified listed person) or a listed group whose public key verifies. An entry that
// fails any check is left out without a word. A grant to a space adds nothing. Failures that end
// it: remembering a person, fetching people, and reading or writing the store.
[[nodiscard]] std::expected<ItemAccess, ClientError> build_item_access(SharedVault& vault,
                                                                       const ApiClient& client,
                                                                       std::string_view token,
                                                                       AccessListJson list,
                                                                       std::stop_token cancel = {});

// `build_item_access` without the network, under the caller's hold of the vault: the listed
// people remembered, the item stored and the entries checked alike, granters and group signers
// taken only from what the vault already trusts (entries of others are left out). Failures:
// remembering a person, and reading or writing the store.
[[nodiscard]] std::expected<ItemAccess, ClientError> check_item_access(SharedVault::Guard& vault,
                                                                       AccessListJson list);

// `fetch_item_access`, then `build_item_access` of the answer.
[[nodiscard]] std::expected<ItemAccess, ClientError> read_item_access(SharedVault& vault,
                                                                      const ApiClient& client,
                                                                      std::string_view token,
                                                                      const vault::ItemId& item_id,
                                                                      std::stop_token cancel = {});

// Puts a grant of item `item_id` for a user, a group or a space at `level`, and gives the
// server's access list after it. Under the vault's lock: the item's server copy (none is
// Api {409, "not_synced"}), its key from the circle keys the vault unlocks, and the grantee's key:
// a user's trusted contact (the account itself is Api {400, "invalid_grantee"}, no contact
// `InvalidResponse`, a contact with unaccepted keys `KeysChanged`), or a cached group or space
// (none is Api {403, "forbidden"}); the key wrapped for it and the statement signed with the
// account's key. Then, with the lock released, the PUT. Nothing is sent on any failure before it.
// A failing random source is Vault(Random).
[[nodiscard]] std::expected<AccessListJson, ClientError> put_item_grant(
    SharedVault& vault, const ApiClient& client, std::string_view token,
    const vault::ItemId& item_id, GranteeType type, const vault::IdBytes& grantee_id,
    vault::ItemPermission level, platform::RandomSource& random = platform::system_random());

// `put_item_grant` for a user, then `build_item_access` of the answer. When the view cannot be
// built, that error is returned; the grant stands.
[[nodiscard]] std::expected<ItemAccess, ClientError> share_with_person(
    SharedVault& vault, const ApiClient& client, std::string_view token,
    const vault::ItemId& item_id, const vault::IdBytes& person_id, vault::ItemPermission level);

// `put_item_grant` for any grantee, then `build_item_access` of the answer.
[[nodiscard]] std::expected<ItemAccess, ClientError> grant_item_access(
    SharedVault& vault, const ApiClient& client, std::string_view token,
    const vault::ItemId& item_id, GranteeType type, const vault::IdBytes& grantee_id,
    vault::ItemPermission level);

// A person found by address and kept as a trusted contact.
struct FoundContact {
    vault::ContactRow contact;
    bool created = false;  // the identity was new to this vault
    friend bool operator==(const FoundContact&, const FoundContact&) = default;
};

// Looks `address` up (White_Space trimmed at both ends, letter case kept; the look-up's errors
// as they come, so an address without an account is the server's 404) and remembers the person's
// identity. The account's own address is Api {400, "invalid_grantee"}; an identity other than
// the trusted one `KeysChanged`; no contact afterwards `InvalidResponse`. Shares nothing.
[[nodiscard]] std::expected<FoundContact, ClientError> share_by_email(SharedVault& vault,
                                                                      const ApiClient& client,
                                                                      std::string_view token,
                                                                      std::string_view address);

// The request step of a removal: DELETE of the grant (`revoke_item_access`).
[[nodiscard]] std::expected<std::optional<AccessListJson>, ClientError> delete_item_grant(
    const ApiClient& client, std::string_view token, const vault::ItemId& item_id, GranteeType type,
    const vault::IdBytes& grantee_id);

// What follows the DELETE: the view of a returned list; with no list, when the grant removed was
// the account's own, the item deleted from this device with everything pending for it and an
// empty view; for any other grantee a fresh `read_item_access`, where 403 or 404 gives an empty
// view and leaves the item (the next pull removes it if the server lists it as removed).
[[nodiscard]] std::expected<ItemAccess, ClientError> finish_item_revoke(
    SharedVault& vault, const ApiClient& client, std::string_view token,
    const vault::ItemId& item_id, GranteeType type, const vault::IdBytes& grantee_id,
    std::optional<AccessListJson> answer);

// `delete_item_grant`, then `finish_item_revoke`. Nothing is granted again.
[[nodiscard]] std::expected<ItemAccess, ClientError> revoke_item_share(
    SharedVault& vault, const ApiClient& client, std::string_view token,
    const vault::ItemId& item_id, GranteeType type, const vault::IdBytes& grantee_id);

}  // namespace vorlamen::sync
