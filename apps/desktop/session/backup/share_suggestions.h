#pragma once

// The recipients the share sheet offers for a typed text: the typed address itself when the
// sheet takes it for a full e-mail address, then the known people by address, each only while
// not in the item's access list and while its label holds the typed text.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "account/share_candidates/share_candidates.h"
#include "vault/store/people_rows.h"

namespace vorlamen::backup {

// What the sheet knows of the people it may offer.
struct SharePeople {
    bool loaded = false;
    std::vector<vault::PersonRow> people;  // in the order offered
    // `recipient_key`s of the recipients already listed on the item.
    std::vector<std::string> chosen_keys;
};

// One offered recipient with the typed text's byte range in its label.
struct SuggestionRow {
    account::sharing::ShareCandidate candidate;
    std::size_t begin = 0;
    std::size_t end = 0;
    friend bool operator==(const SuggestionRow&, const SuggestionRow&) = default;
};

// Every suggestion for `typed` (trimmed first; nothing for an empty text or unloaded people), in
// order, without a limit. `typed_is_email`: the sheet takes the text for a full address.
[[nodiscard]] std::vector<SuggestionRow> share_suggestions(const SharePeople& people,
                                                           std::string_view typed,
                                                           bool typed_is_email);

}  // namespace vorlamen::backup
