#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "vault/base/secret.h"
#include "vault/item/item.h"
#include "vault/item/item_content.h"

namespace vorlamen::vault {

// The texts lists show for an item, without translation or formatting. Trimming removes Unicode
// White_Space at both ends; character counts count Unicode scalar values.

// The list line under the title, from the content and the notes by kind; possibly empty, never
// dependent on the title. Any content is accepted; it never fails.
[[nodiscard]] SecretString item_subtitle(const ItemContent& content, std::string_view notes);

// The item's title trimmed of white space when not blank, else `item_subtitle` of its content and
// notes.
[[nodiscard]] SecretString display_title(const Item& item);

// A secure note's subtitle shows at most this many characters; a longer first line keeps one
// character fewer and ends in "…".
inline constexpr std::size_t note_subtitle_characters = 60;

// A person's full name: first, middle and last name joined by single spaces, each empty part left
// out (parts are not trimmed, so one of spaces counts). Empty when all three are.
[[nodiscard]] SecretString identity_display_name(const Identity& identity);

// Two address parts joined with ", ", each empty one left out (parts are not trimmed, so one of
// spaces counts).
[[nodiscard]] SecretString join_present(std::string_view first, std::string_view second);

// An address as a block of up to three lines joined by "\n": line 1 and line 2, then city and
// region, then postal code and country, each pair through `join_present` and empty lines left
// out. Empty when every part is.
[[nodiscard]] SecretString address_text(const Address& address);

// The host a login's address shows as: the WHATWG host of the trimmed text, or of "https://"
// followed by it, serialised (lower-case ASCII, IPv6 in brackets) and without a leading "www."
// when longer than that. Nothing for a blank text, one that gives no host either way, or an empty
// host (as of "file:///x").
[[nodiscard]] std::optional<SecretString> display_host_of(std::string_view url);

// The mask shown in place of a concealed value: one "•" per Unicode scalar value of `value`
// (each invalid UTF-8 byte counting as one), at least `concealed_dots_min` and at most
// `concealed_dots_max`, so it tells a short secret from a long one and nothing more.
inline constexpr std::size_t concealed_dots_min = 3;
inline constexpr std::size_t concealed_dots_max = 12;
[[nodiscard]] std::string concealed_dots(std::string_view value);

}  // namespace vorlamen::vault
