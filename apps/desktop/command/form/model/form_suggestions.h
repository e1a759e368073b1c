#pragma once

// The item form's suggestion lists, built in one pass over the live items: the hashtags in use
// and the e-mail addresses found in user names and e-mail fields. Item texts come from other
// people's shares too, so they are taken as any Unicode of any length; every copy made here is a
// wiping text.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "vault/base/secret.h"
#include "vault/item/item.h"

namespace vorlamen::command::form {

// An address found in the vault: the trimmed text as first met, and how many items hold it.
struct KnownEmail {
    vault::SecretString address;
    std::uint64_t uses = 0;
    friend bool operator==(const KnownEmail&, const KnownEmail&) = default;
};

struct FormSuggestions {
    // Every hashtag once, ordered by its lower-case form (equal forms keep the listing order);
    // case variants stay apart ("Home", "home").
    std::vector<vault::SecretString> vault_tags;
    // The lower-case form of each of `vault_tags`, at the same place.
    std::vector<vault::SecretString> vault_tags_lower;
    // Grouped by lower-case form; by uses (most first), then the group's latest `updated_at`,
    // then the text in byte order.
    std::vector<KnownEmail> known_emails;
};

// The text an item offers as an address: a login's user name, an identity's or an account's
// e-mail; empty for the other kinds.
[[nodiscard]] std::string_view email_candidate(const vault::Item& item) noexcept;

// Whether `text` (already trimmed) reads as an address: exactly one "@", not first, something
// after it, a "." after it that does not come right after it, no "." at the end, no White_Space.
[[nodiscard]] bool is_email_candidate(std::string_view text) noexcept;

// The two lists of `items` (in listing order). O(n log n) in the number of items and tags,
// linear in their text. The items are only read.
[[nodiscard]] FormSuggestions build_form_suggestions(std::span<const vault::Item* const> items);

}  // namespace vorlamen::command::form
