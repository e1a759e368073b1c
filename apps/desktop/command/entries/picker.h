#pragma once

// The tag or type picker that opens under the search field while the last piece of the text
// starts with "#" or "$": tags by use in the scope, or the kinds with their counts.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "command/entries/entry_list.h"
#include "command/entries/labels.h"
#include "command/entries/list_entry.h"
#include "vault/base/secret.h"

namespace vorlamen::command {

// One row of the picker: a tag with its uses, or a kind with its entries in the scope.
struct PickerChoice {
    enum class Kind : std::uint8_t { Tag = 0, Type = 1 };
    Kind kind = Kind::Tag;
    // The tag, for a tag choice; it views the list the picker was built from.
    std::string_view tag;
    // The kind byte, for a type choice.
    std::uint8_t item_kind = 0;
    std::uint64_t count = 0;
    friend bool operator==(const PickerChoice&, const PickerChoice&) = default;
};

// The picker's inputs beside the list.
struct PickerInput {
    std::string_view search_text;
    std::span<const std::string> tag_filters;
    std::optional<std::uint8_t> kind_filter;
    ListScope scope = ListScope::All;
    vault::IdBytes scope_space{};
    bool dismissed = false;
};

// Buffers the picker reuses between rebuilds.
struct PickerScratch {
    std::vector<std::uint64_t> counts;
    std::vector<std::uint32_t> order;
    vault::SecretString prefix;
};

// The next kind the type picker offers after position `from` of the scan order (0 to start),
// with its position, or none: never the account kind nor the chosen kind, and only kinds whose
// keyword or folded label starts with `prefix` (every kind for an empty prefix).
[[nodiscard]] std::optional<std::size_t> next_kind_choice(std::size_t from, std::string_view prefix,
                                                          std::optional<std::uint8_t> kind_filter,
                                                          const ListLabels& labels);

// The picker's choices (empty: no picker) and its kind, into `choices`.
void build_picker(const EntryList& list, const PickerInput& input, const ListLabels& labels,
                  PickerScratch& scratch, std::vector<PickerChoice>& choices,
                  PickerChoice::Kind& kind);

}  // namespace vorlamen::command
