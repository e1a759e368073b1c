#pragma once

// The three-way merge of item JSON, for an edit the server refused because it holds a newer
// version. Values are `vault::JsonValue` trees, whose every text is a secret string; the merged
// object goes back through the item reader.

#include <expected>

#include "vault/base/vault_error.h"
#include "vault/item/item.h"
#include "vault/item_reader/json_value.h"

namespace vorlamen::sync {

// The item's canonical JSON as a value tree; the serialised bytes are wiped.
[[nodiscard]] std::expected<vault::JsonValue, vault::VaultError> item_to_json_value(
    const vault::Item& item);

// A deep copy (values are move-only).
[[nodiscard]] vault::JsonValue copy_json_value(const vault::JsonValue& value);

// Equal values: the same type and content; unsigned, signed and float numbers are different
// kinds (1 and 1.0 differ); objects equal with the same keys holding equal values in any order.
[[nodiscard]] bool same_json_value(const vault::JsonValue& a, const vault::JsonValue& b);

struct MergedValue {
    vault::JsonValue value;
    bool conflict = false;
};

// Merges `left` (this device) and `right` (the server) against `base`. When either is not an
// object, the preferred side wins whole, as a conflict. Otherwise members are visited in left's
// order, then right's members that left lacks; for each (absent values count as null):
// "updated_at" takes left; equal sides, or right unchanged from base, take left; left unchanged
// takes right; two "content" objects merge by the same rules; "site_icon" takes the later
// readable fetched_at (left on a tie); anything else takes the preferred side, as a conflict.
// A member whose result is null is left out. A base that is not an object counts as empty.
[[nodiscard]] MergedValue merge_json_values(const vault::JsonValue& base,
                                            const vault::JsonValue& left,
                                            const vault::JsonValue& right, bool prefer_left);

}  // namespace vorlamen::sync
