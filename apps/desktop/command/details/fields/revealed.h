#pragma once

// What a revealed value and a row's copy button show: the value cut into runs of digits, symbols
// and plain characters for colouring, a revealed card number in groups of four, and the field name
// in "Copy %{field}".

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vault/base/secret.h"

namespace vorlamen::command::details {

enum class RunClass : std::uint8_t { Plain = 0, Digit = 1, Symbol = 2 };

// Bytes [begin, end) of a value, on code-point boundaries.
struct RevealRun {
    std::size_t begin = 0;
    std::size_t end = 0;
    RunClass kind = RunClass::Plain;
    friend bool operator==(const RevealRun&, const RevealRun&) = default;
};

// The runs that tile `value`: ASCII 0-9 are digits; Alphabetic or White_Space characters are
// plain; every other character (an invalid byte included) is a symbol. Neighbours of one class
// form one run. Empty for an empty value.
[[nodiscard]] std::vector<RevealRun> reveal_runs(std::string_view value);

// A revealed card number: White_Space dropped, the rest cut into groups of four code points from
// the start (the last may be shorter), joined by one space.
[[nodiscard]] vault::SecretString group_revealed_card(std::string_view number);

// The name a copy button gives a row with `label`: the label with its first character lowered,
// unless it has fewer than two characters or its second is upper-case (so "PIN" stays).
[[nodiscard]] std::string copy_field_name(std::string_view label);

// "Copy %{field}" with the field from `copy_field_name`.
[[nodiscard]] std::string copy_label(std::string_view label);

}  // namespace vorlamen::command::details
