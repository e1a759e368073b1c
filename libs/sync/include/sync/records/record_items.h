#pragma once

// The account's mergeable named records: sealed JSON documents {"items": {id: value}} that map
// item, person or invitation ids to JSON values. This unit opens and reads them, writes them and
// compares them; what the values mean belongs to each record's own code.

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "sync/client/client_error.h"
#include "sync/records/sync_records.h"
#include "vault/base/bytes.h"
#include "vault/base/secret.h"
#include "vault/base/transcript.h"
#include "vault/crypto/keyset.h"
#include "vault/store/server_rows.h"

namespace vorlamen::sync {

// The records pushed and merged between devices, compared exactly (case and length).
inline constexpr std::array<std::string_view, 4> mergeable_record_names = {
    "favorites", "archived", "contacts", "backup-invitations"};
[[nodiscard]] bool is_mergeable_record(std::string_view name) noexcept;

// The "items" map of a record, ordered by the 16 bytes of the id.
using RecordItems = std::map<vault::IdBytes, nlohmann::ordered_json>;

// A sealed record as the server sent or the store keeps it.
struct SealedRecord {
    std::string_view name;
    std::uint64_t version = 0;
    vault::ByteView ciphertext;
};
[[nodiscard]] SealedRecord sealed_record(const RecordJson& record) noexcept;
[[nodiscard]] SealedRecord sealed_record(const vault::ServerRecordRow& row) noexcept;

// Reads a record's plaintext: one JSON object whose member "items" (required, once) is an object
// keyed by UUID text in any of its four forms; other members are skipped. An array holding only
// the items object is read the same. When one id is written twice, in any spelling, the later
// value is kept. `vault::max_json_depth` levels are read, one more refused; only white space may
// follow. InvalidResponse for anything else. The caller keeps and wipes `plaintext`.
[[nodiscard]] std::expected<RecordItems, ClientError> parse_record_items(
    std::string_view plaintext);

// Opens `record` with the keyset's record key for `account_id` and reads its map. A record that
// does not open gives `open_record`'s own `Vault` error; one that does not read, InvalidResponse.
// The plaintext is wiped in every case.
[[nodiscard]] std::expected<RecordItems, ClientError> read_record_items(
    const vault::Keyset& keyset, const vault::IdBytes& account_id, const SealedRecord& record);
// The same with every failure as none, or as an empty map.
[[nodiscard]] std::optional<RecordItems> read_record_items_or_none(const vault::Keyset& keyset,
                                                                   const vault::IdBytes& account_id,
                                                                   const SealedRecord& record);
[[nodiscard]] RecordItems read_record_items_or_empty(const vault::Keyset& keyset,
                                                     const vault::IdBytes& account_id,
                                                     const SealedRecord& record);

// The record's plaintext as compact JSON: {"items":{ then the entries in ascending id order, each
// a lower-case hyphenated id, a colon and the value (object members in their stored order), then
// }}. An empty map gives {"items":{}}.
[[nodiscard]] vault::SecretString write_record_items(const RecordItems& items);

// Equal JSON values: the same type and content; integers by value (1 and 1.0 differ), floats by
// value, strings by text, arrays element by element, objects with the same keys holding equal
// values in any order.
[[nodiscard]] bool same_json_value(const nlohmann::ordered_json& a,
                                   const nlohmann::ordered_json& b);
// The same ids with equal values.
[[nodiscard]] bool same_record_items(const RecordItems& a, const RecordItems& b);

}  // namespace vorlamen::sync
