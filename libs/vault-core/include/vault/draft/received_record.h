#pragma once

// The record "received": the ids of items received from other people that were already
// announced. Written as {"items": [ids]}, each id a lower-case hyphenated UUID text.

#include <expected>
#include <set>
#include <string>
#include <string_view>

#include "vault/base/item_id.h"
#include "vault/base/read_error.h"

namespace vorlamen::vault {

// The ordered set of ids in the record's JSON text, read by the stored-JSON rules: an object
// whose "items" holds an array of UUID texts (other keys skipped, a missing "items" gives the
// empty set), or the bare array. A repeated "items", an element that is not a UUID text, or any
// other fault is an error, and no partial set is returned. The caller wipes `text`.
[[nodiscard]] std::expected<std::set<ItemId>, ReadError> id_set_from_items(std::string_view text);

// The record's text for `ids`: {"items":[…]} with each id as lower-case hyphenated UUID text, in
// ascending order of the id bytes (the set's own order), and no white space. Cannot fail.
[[nodiscard]] std::string received_record_json(const std::set<ItemId>& ids);

}  // namespace vorlamen::vault
