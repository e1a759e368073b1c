#pragma once

// The CSV export: every item as one row of thirteen fixed columns, then extra columns that
// flatten whatever else the item's JSON holds (card numbers, identity details, the site icon...),
// named by their JSON key paths joined by "_" ("credit_card_expiry_month"). Passkeys and the raw
// one-time-code setting never reach the file; concealed custom fields are written in clear.
//
// File: the header (the fixed names, then the extra names in order of first appearance), one
// record per item; "," between fields, a line feed after every record; a field is quoted only when
// it holds a comma, a double quote, a CR or a LF, inner quotes doubled; UTF-8 without a byte-order
// mark. The fields cell holds one custom field a line, "label: value"; a line feed inside a label
// or value is followed by one space, so that the line reads as the same field's. A data cell that
// a spreadsheet would run as a formula (any leading apostrophes, then one
// of = + - @ tab CR) gets one more "'" in front, which the CSV import takes off again for a file
// with this header.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vault/base/secret.h"
#include "vault/base/vault_error.h"
#include "vault/item/item.h"
#include "vault/item_reader/json_value.h"

namespace vorlamen::vault {

inline constexpr std::array<std::string_view, 13> export_csv_columns{
    "type",     "title", "url",    "username", "password", "otpauth", "notes",
    "favorite", "tags",  "fields", "created",  "updated",  "archived"};

// One item's row. Cells are in the order of `export_csv_columns`, unguarded; `extra` holds only
// non-empty texts, each under its column name, in the order the flattening met them.
struct ExportCsvRow {
    std::array<SecretString, 13> cells;
    std::vector<std::pair<std::string, SecretString>> extra;
};

// Whether the CSV export leaves `item` out: the account's own code items (its account key and
// recovery code) are of no use in another manager and, in clear, would hand over the account.
// The encrypted backup keeps them.
[[nodiscard]] bool left_out_of_csv(const Item& item) noexcept;

// The rows of `items`, one at a time, in item order, those `left_out_of_csv` skipped. `next()`
// gives the next row, nothing once every item has had its row, or the first failure (after which it
// gives nothing):
// - Serialization when an item holds a text that is not UTF-8;
// - Corrupted when the item's own JSON does not read back as an object with a content object.
// Every buffer holding an item's JSON is wiped before it is freed.
class ExportCsvRows {
  public:
    explicit ExportCsvRows(std::span<const Item> items) noexcept : items_(items) {}
    [[nodiscard]] std::expected<std::optional<ExportCsvRow>, VaultError> next();

  private:
    std::span<const Item> items_;
    std::size_t next_ = 0;
    bool failed_ = false;
};

[[nodiscard]] inline ExportCsvRows write_export_csv(std::span<const Item> items) noexcept {
    return ExportCsvRows(items);
}

// "YYYY-MM-DDTHH:MM:SSZ" of a time in milliseconds since 1970-01-01 00:00:00 UTC, proleptic
// Gregorian, rounded down to the second (so -1 is "1969-12-31T23:59:59Z"). A year outside 0 to
// 9999 keeps its digits, at least four, with "-" before a year before 0. Defined for every value.
[[nodiscard]] std::string export_date_text(std::int64_t millis);

// The compact JSON text of `value`, escaped as the item writers escape (\" \\ \b \t \n \f \r,
// other control characters as \u00xx, everything else as it stands); floats as the JSON library
// prints them. Iterative, so any depth is written; the text is secret.
[[nodiscard]] SecretString compact_json_text(const JsonValue& value);

// The whole file of `items`, header included; the rows' failures as `ExportCsvRows`. All the bytes
// or one error: whatever was built is wiped on failure.
[[nodiscard]] std::expected<SecretBytes, VaultError> encode_csv_export(std::span<const Item> items);

}  // namespace vorlamen::vault
