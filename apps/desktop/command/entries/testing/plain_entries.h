#pragma once

// Entry lists from plain records, for tests and benchmarks: no store, no item.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "command/entries/entry_list.h"

namespace vorlamen::command::testing {

// An entry with owned texts; `fields` gives every other field (its texts are ignored).
struct PlainEntry {
    ListEntry fields;
    std::string title;
    std::string detail;
    std::string username;
    std::string card_digits;
    std::vector<std::string> urls;
    std::vector<std::string> passkey_sites;
    std::vector<std::string> tags;
    std::optional<std::string> sign_in_provider;
    std::optional<std::string> site_key;
};

// A live entry of `kind` the account owns and may edit, with `title` and a fresh id.
[[nodiscard]] PlainEntry plain_entry(std::string title, std::uint8_t kind = 0);

// The list of `entries`, in their order or, with `sort`, by lower-cased title.
[[nodiscard]] std::shared_ptr<const EntryList> entry_list_of(std::span<const PlainEntry> entries,
                                                             bool sort = false);

}  // namespace vorlamen::command::testing
