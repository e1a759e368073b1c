#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/i18n/json_tables.h"

namespace vorlamen::i18n {

// Whether `key` is dotted camelCase ASCII: parts of ASCII letters, digits and "_", each starting
// with a lower-case letter, joined by single dots ("common.cancel", "vault.kinds.credit_card").
[[nodiscard]] bool is_key_name(std::string_view key) noexcept;

// The names of the "%{name}" placeholders in `text`; none when a "%{" has no "}" after it.
[[nodiscard]] std::optional<std::set<std::string>> placeholder_names(std::string_view text);

// Whether `text` holds "Mac" as a whole word (not inside "Machine"); such texts must name the
// computer in the platform's own words.
[[nodiscard]] bool names_mac(std::string_view text) noexcept;

// Every fault of the two tables, each as one line: a key held by one table only, placeholders
// that differ for a key, an unclosed "%{", a key that is not a key name, and a text naming
// "Mac". Empty when both tables are sound.
[[nodiscard]] std::vector<std::string> check_tables(const TablePairs& en, const TablePairs& pt_br);

// Reads both JSON texts and checks them; also gives the reading faults (a repeated key, a value
// that is not a string, a text that is not one object).
[[nodiscard]] std::vector<std::string> check_table_texts(std::string_view en_json,
                                                         std::string_view pt_br_json);

}  // namespace vorlamen::i18n
