#pragma once

// An item's access: every key grant the server keeps for it, and the calls that read the list, put
// one grantee's grant and remove it. The calls only carry grants; making, signing and checking
// them is their callers' work.

#include <cstdint>
#include <expected>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "sync/client/api_client.h"
#include "sync/client/client_error.h"
#include "sync/records/circle_records.h"
#include "sync/records/item_json.h"
#include "sync/records/people.h"
#include "vault/base/bytes.h"
#include "vault/base/item_id.h"
#include "vault/base/read_error.h"
#include "vault/base/transcript.h"
#include "vault/crypto/permissions.h"
#include "vault/crypto/signing_key.h"
#include "vault/store/server_rows.h"

namespace vorlamen::sync {

// One grant on an item; all nine values required, array form of exactly nine. Texts are kept as
// they came ("granteeType" "user", "group" or "space"; "permission" a level name when valid).
struct EntryJson {
    std::string grantee_type;
    vault::IdBytes grantee_id{};
    std::string permission;
    std::uint64_t item_key_epoch = 0;
    std::uint64_t grantee_key_epoch = 0;
    vault::Bytes wrapped_key;
    vault::IdBytes granted_by{};
    vault::Bytes signature;
    bool owner = false;  // the grant of the item's owner
    friend bool operator==(const EntryJson&, const EntryJson&) = default;
};

// An item's access list: the item (its "access" the caller's own grant), every grant, the people
// who hold or made user grants, and the groups and spaces named by them. "item", "entries" and
// "people" are required; "groups" and "spaces" are empty when absent and never null; array form
// of three to five values.
struct AccessListJson {
    ItemJson item;
    std::vector<EntryJson> entries;
    std::vector<PersonJson> people;
    std::vector<CircleKeyJson> groups;
    std::vector<CircleKeyJson> spaces;
    friend bool operator==(const AccessListJson&, const AccessListJson&) = default;
};

// From the whole of `text` (a repeated listed key refused), or from a generic value (the revoke
// answer: a key given twice there kept its later value).
[[nodiscard]] std::expected<AccessListJson, vault::ReadError> read_access_list_json(
    std::string_view text);
[[nodiscard]] std::expected<AccessListJson, vault::ReadError> read_access_list_json_value(
    const nlohmann::ordered_json& value);

// Whom a grant is for; one enumeration with the store's.
using GranteeType = vault::ItemGrantee::Kind;

// "user", "group" or "space": the grantee's path segment.
[[nodiscard]] std::string_view grantee_type_segment(GranteeType type) noexcept;

// The grant a caller puts on an item for one grantee.
struct ItemGrant {
    GranteeType grantee_type = GranteeType::User;
    vault::IdBytes grantee_id{};
    vault::ItemPermission permission = vault::ItemPermission::View;
    std::uint64_t item_key_epoch = 0;
    std::uint64_t grantee_key_epoch = 0;
    vault::Bytes wrapped_key;  // any length: the server and the grantee judge it
    vault::Signature signature{};
};

// "v1/items/<item>/access" and "v1/items/<item>/access/<segment>/<grantee>", ids as 36
// lower-case characters.
[[nodiscard]] std::string item_access_path(const vault::ItemId& item_id);
[[nodiscard]] std::string grant_path(const vault::ItemId& item_id, GranteeType type,
                                     const vault::IdBytes& grantee_id);

// The body of a grant: exactly {"permission", "itemKeyEpoch", "granteeKeyEpoch", "wrappedKey",
// "signature"} in that order, bytes in base64url (the signature as 86 characters).
[[nodiscard]] nlohmann::ordered_json grant_body(const ItemGrant& grant);

// GET the access path with the session token; 204 or a body that is not an `AccessListJson` is
// `InvalidResponse`, another status `Api`, no answer `Network`.
[[nodiscard]] std::expected<AccessListJson, ClientError> fetch_item_access(
    const ApiClient& client, std::string_view token, const vault::ItemId& item_id,
    std::stop_token cancel = {});

// PUT the grant's path with its body; the answer is the access list after the grant, read as by
// `fetch_item_access`.
[[nodiscard]] std::expected<AccessListJson, ClientError> share_item_key(
    const ApiClient& client, std::string_view token, const vault::ItemId& item_id,
    const ItemGrant& grant, std::stop_token cancel = {});

// DELETE the grant's path, no body. A 204, or any JSON value but an object holding "entries", is
// none: the server sent no access list. An object holding "entries" is read as an
// `AccessListJson` from its generic value (`InvalidResponse` when it is not one); a 2xx body that
// is not one JSON value is `InvalidResponse`. What none means for the local item is the caller's
// decision; nothing is changed here.
[[nodiscard]] std::expected<std::optional<AccessListJson>, ClientError> revoke_item_access(
    const ApiClient& client, std::string_view token, const vault::ItemId& item_id, GranteeType type,
    const vault::IdBytes& grantee_id, std::stop_token cancel = {});

}  // namespace vorlamen::sync
