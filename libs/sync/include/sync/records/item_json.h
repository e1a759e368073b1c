#pragma once

// One item as the server keeps it: the sealed content with its version, key epoch, author and
// signature, times, owner, and the account's own key grant for it. The readers check form only:
// owner and grantee types, permission texts, key and signature lengths, signatures and times pass
// them and are judged by the sync engine's item check.

#include <cstddef>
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
#include "vault/base/bytes.h"
#include "vault/base/item_id.h"
#include "vault/base/read_error.h"
#include "vault/base/transcript.h"

namespace vorlamen::sync {

// Who owns an item: "type" ("user" or "space", kept as text) and "id" required, "deleted" false
// when absent and never null; array form of two or three values. The owner of a history entry is
// read by the same record with only "type" and "id" (array form of exactly two), "deleted" false.
struct OwnerJson {
    std::string type;
    vault::IdBytes id{};
    bool deleted = false;
    friend bool operator==(const OwnerJson&, const OwnerJson&) = default;
};

// The grant through which the account holds an item's key; array form of exactly eight values.
// "granteeType" is "user" when absent (never null), "granteeId" UUID text, null or absent (the
// account itself); the other six are required.
struct AccessJson {
    std::string grantee_type = "user";
    std::optional<vault::IdBytes> grantee_id;
    std::string permission;  // "view", "fill", "edit" or "manage" when valid; kept as text
    std::uint64_t item_key_epoch = 0;
    std::uint64_t grantee_key_epoch = 0;
    vault::Bytes wrapped_key;
    vault::IdBytes granted_by{};
    vault::Bytes signature;
    friend bool operator==(const AccessJson&, const AccessJson&) = default;
};

// One server item; array form of exactly thirteen values. Optional: "deletedAt" and "level"
// (text, null or absent: none), "rekeyPending" (false) and "accessCount" (unsigned 32-bit, 1), the
// last two never null. Everything else, "access" included, is required.
struct ItemJson {
    vault::IdBytes id{};
    OwnerJson owner;
    std::uint64_t version = 0;
    std::uint64_t key_epoch = 0;
    vault::Bytes ciphertext;
    vault::IdBytes author_id{};
    vault::Bytes signature;
    std::string updated_at;
    std::optional<std::string> deleted_at;
    bool rekey_pending = false;
    std::uint32_t access_count = 1;
    std::optional<std::string> level;
    AccessJson access;
    friend bool operator==(const ItemJson&, const ItemJson&) = default;
};

// {"item": ItemJson}; array form of exactly one value.
struct ItemResponse {
    ItemJson item;
    friend bool operator==(const ItemResponse&, const ItemResponse&) = default;
};

// The fields of an `ItemJson` and of an `AccessJson`, in their order; every other key is ignored.
enum class ItemJsonField : std::uint8_t {
    Id,
    Owner,
    Version,
    KeyEpoch,
    Ciphertext,
    AuthorId,
    Signature,
    UpdatedAt,
    DeletedAt,
    RekeyPending,
    AccessCount,
    Level,
    Access,
    Ignored,
};
enum class AccessJsonField : std::uint8_t {
    GranteeType,
    GranteeId,
    Permission,
    ItemKeyEpoch,
    GranteeKeyEpoch,
    WrappedKey,
    GrantedBy,
    Signature,
    Ignored,
};

// The field a key names, compared exactly (case and all, the whole key), as the readers match it.
[[nodiscard]] ItemJsonField item_json_field_index(std::string_view key) noexcept;
[[nodiscard]] AccessJsonField access_json_field_index(std::string_view key) noexcept;

// Readers of the whole of `text`: a repeated listed key is refused. Readers of a generic value
// (`parse_api_json`, used for push answers): a key given twice there kept its later value.
[[nodiscard]] std::expected<ItemJson, vault::ReadError> read_item_json(std::string_view text);
[[nodiscard]] std::expected<ItemJson, vault::ReadError> read_item_json_value(
    const nlohmann::ordered_json& value);
[[nodiscard]] std::expected<std::vector<ItemJson>, vault::ReadError> read_item_json_list(
    std::string_view text);
[[nodiscard]] std::expected<ItemResponse, vault::ReadError> read_item_response(
    std::string_view text);
[[nodiscard]] std::expected<AccessJson, vault::ReadError> read_access_json_value(
    const nlohmann::ordered_json& value);
// The element of `array` at `next` as an `AccessJson`, `next` then moved past it; none once `next`
// is at the end. A value that is not an array, or an element that is not an `AccessJson`, is a
// reading error and leaves `next` where it was.
[[nodiscard]] std::expected<std::optional<AccessJson>, vault::ReadError> next_access_json(
    const nlohmann::ordered_json& array, std::size_t& next);

// "v1/items/<id>", the id as 36 lower-case characters.
[[nodiscard]] std::string item_path(const vault::ItemId& item_id);

// Sends `request` and reads its answer by the answer rule as an `ItemResponse`, giving its item:
// 204 or a body that is not one is `InvalidResponse`, another status `Api`, no answer `Network`.
[[nodiscard]] std::expected<ItemJson, ClientError> send_for_item(const ApiClient& client,
                                                                 const Request& request,
                                                                 std::stop_token cancel = {});

// GET the item path with the session token, through `send_for_item`.
[[nodiscard]] std::expected<ItemJson, ClientError> fetch_server_item(const ApiClient& client,
                                                                     std::string_view token,
                                                                     const vault::ItemId& item_id,
                                                                     std::stop_token cancel = {});

}  // namespace vorlamen::sync
