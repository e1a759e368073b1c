#pragma once

// An item's history as the server keeps it: its earlier versions and the conflicting edits kept
// beside them, each sealed and signed like the item. Opening the entries and checking their
// signatures is the callers' work.

#include <cstdint>
#include <expected>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "sync/client/api_client.h"
#include "sync/client/client_error.h"
#include "sync/records/item_json.h"
#include "vault/base/bytes.h"
#include "vault/base/item_id.h"
#include "vault/base/read_error.h"
#include "vault/base/transcript.h"

namespace vorlamen::sync {

// One history entry; array form of exactly ten values. "signedBy" (UUID text) and "owner" ({"type",
// "id"}, array form of two values) are none when null or absent; the other eight are required.
// "kind" ("version" or "conflict" when known) is kept as text.
struct VersionJson {
    vault::IdBytes id{};
    std::string kind;
    std::uint64_t version = 0;
    std::uint64_t key_epoch = 0;
    vault::Bytes ciphertext;
    vault::IdBytes author_id{};
    std::optional<vault::IdBytes> signed_by;  // none: the author signed
    std::optional<OwnerJson> owner;           // its "deleted" is always false
    vault::Bytes signature;
    std::string created_at;
    friend bool operator==(const VersionJson&, const VersionJson&) = default;
};

// {"versions": [VersionJson…]}, required, in the server's order; array form of one value.
struct VersionsJson {
    std::vector<VersionJson> versions;
    friend bool operator==(const VersionsJson&, const VersionsJson&) = default;
};

[[nodiscard]] std::expected<VersionsJson, vault::ReadError> read_versions_json(
    std::string_view text);

// GET "v1/items/<id>/versions" with the session token; the entries in the server's order. 204 or
// a body that is not a `VersionsJson` is `InvalidResponse`, another status `Api`, no answer
// `Network`.
[[nodiscard]] std::expected<std::vector<VersionJson>, ClientError> fetch_item_versions(
    const ApiClient& client, std::string_view token, const vault::ItemId& item_id,
    std::stop_token cancel = {});

}  // namespace vorlamen::sync
