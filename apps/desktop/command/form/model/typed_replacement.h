#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "vault/base/secret.h"
#include "vault/draft/draft.h"

namespace vorlamen::command::form {

// What a change of one field input makes of its text while the user types.
struct TypedReplacement {
    // The input's new whole text; only when it differs from the typed text byte for byte.
    std::optional<vault::SecretString> text;
    // Where the caret goes in `text`, as a byte offset on a code point boundary (the cardholder
    // name only, so typing in the middle keeps the caret after the typed character).
    std::optional<std::size_t> caret;
    // The phone's new region: two ASCII upper-case letters, from a number typed with "+".
    std::optional<std::string> region;
};

// The rule of `field` for its typed `text` (any bytes, any length), with the caret at byte
// offset `caret` (clamped into the text, and back to a code point start):
// - cardholder name: upper-cased by full case mapping ("ß" gives "SS"), the caret after the
//   upper-cased text before it;
// - card number, expiry and security code (with `card_number`, field 6's text): their input
//   formatters;
// - phone: a text beginning with "+" (after leading white space) takes the region of its
//   calling code when that is a two-letter region (a non-geographic "+800" keeps
//   `phone_region`); then the text is laid out in the region.
// Every other field has no rule. Each rule maps its own output to itself, so a second pass over
// the result changes nothing. Nothing fails; unreadable text comes back without a replacement.
[[nodiscard]] TypedReplacement typed_replacement(vault::FieldId field, std::string_view text,
                                                 std::size_t caret, std::string_view phone_region,
                                                 std::string_view card_number);

// The card expiry as it reads after leaving the field: a text that `parse_card_expiry` reads
// becomes the two-digit month, "/" and the four-digit year ("3/27" gives "03/2027"); nothing when
// it does not read or already reads so.
[[nodiscard]] std::optional<vault::SecretString> normalized_card_expiry(std::string_view text);

// The hashtag that leaving the tag input commits: the typed text trimmed, unless it is empty or
// equals an existing tag byte for byte (letter case counts: "Work" and "work" are two tags).
[[nodiscard]] std::optional<std::string_view> committed_tag(std::span<const std::string> tags,
                                                            std::string_view typed) noexcept;

// The start of the code point holding byte `offset` of `utf8`, walking as `code_point_at`
// does; `utf8.size()` for an offset at or past the end.
[[nodiscard]] std::size_t code_point_boundary(std::string_view utf8, std::size_t offset) noexcept;

}  // namespace vorlamen::command::form
