#pragma once

// The JSON bodies of an item push: PUT v1/items/{id} from a `PreparedPush`, and POST
// v1/items/{id}/rekey from a `RekeyedPush`. Members are inserted in their fixed order and absent
// optional members left out; bytes are base64url without padding, ids hyphenated lower-case
// text, versions and epochs integers. None of the writers fails.

#include <cstdint>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "sync/engine/push_preparation.h"
#include "vault/base/bytes.h"
#include "vault/base/transcript.h"
#include "vault/crypto/permissions.h"
#include "vault/crypto/signing_key.h"
#include "vault/crypto/statements.h"
#include "vault/store/server_rows.h"

namespace vorlamen::sync {

// One grantee's grant of a re-keyed item's new key.
struct AccessGrant {
    vault::ItemGrantee grantee;
    vault::ItemPermission permission = vault::ItemPermission::View;
    std::uint64_t item_key_epoch = 0;  // the new epoch; not written, the server takes keyEpoch
    std::uint64_t grantee_key_epoch = 0;
    vault::Bytes wrapped_key;  // the HPKE blob
    vault::Signature signature{};
    friend bool operator==(const AccessGrant&, const AccessGrant&) = default;
};

// A body sealed again under a new key, with its new signature; history versions carry their id.
struct SealedVersion {
    vault::Bytes ciphertext;
    vault::Signature signature{};
    std::optional<vault::IdBytes> id;
    friend bool operator==(const SealedVersion&, const SealedVersion&) = default;
};

// An item push under a new item key, for every grantee and every version of the history.
struct RekeyedPush {
    vault::Bytes ciphertext;
    std::optional<SealedConflict> conflict;
    std::uint64_t base_version = 0;
    std::uint64_t version = 0;
    std::uint64_t key_epoch = 0;  // the old epoch plus one
    vault::Signature signature{};
    std::vector<AccessGrant> access;     // in the grantee list's order
    std::vector<SealedVersion> history;  // in the server's order, each with its id
    SealedVersion previous;              // the server's current body, without id
};

// {granteeKeyEpoch, wrappedKey, signature}.
[[nodiscard]] nlohmann::ordered_json write_item_grant(const vault::ItemGrant& grant);
// {ciphertext, signature} and "id" when the version has one.
[[nodiscard]] nlohmann::ordered_json write_sealed_version(const SealedVersion& version);
// baseVersion, version, keyEpoch, ciphertext, signature, then when present ownerAccess, owner
// {type "space", id} of the destination, creatorAccess, conflict {baseVersion, ciphertext,
// signature}.
[[nodiscard]] nlohmann::ordered_json write_item_owner_fields(const PreparedPush& push);
// The same leading members of a re-key (no grants, no owner), then "access" (granteeType,
// granteeId, permission, granteeKeyEpoch, wrappedKey, signature; a permission read as "fill"
// goes out as "view"), "history" and "previous".
[[nodiscard]] nlohmann::ordered_json write_item_push_body(const RekeyedPush& push);

}  // namespace vorlamen::sync
