/*
 * Builds one candidate list, the typed address ahead of the known people, and lets
 * `ShareCandidateWalk` pick the rows that match the text and aren't chosen yet.
 */
#include "session/backup/share_suggestions.h"

#include <utility>

#include "vault/base/unicode.h"

namespace vorlamen::backup {

std::vector<SuggestionRow> share_suggestions(const SharePeople& people, std::string_view typed,
                                             bool typed_is_email) {
    using account::sharing::RecipientKind;
    using account::sharing::ShareCandidate;
    const std::string_view text = vault::trim(typed);
    std::vector<SuggestionRow> rows;
    if (text.empty() || !people.loaded) {
        return rows;
    }
    std::vector<ShareCandidate> candidates;
    // One more than the known people, for the typed address.
    candidates.reserve(people.people.size() + 1);
    std::string typed_key;
    if (typed_is_email) {
        const std::string address(text);
        candidates.push_back({address, {RecipientKind::Person, address, address}});
        typed_key = account::sharing::recipient_key(candidates.back().recipient);
    }
    for (const vault::PersonRow& person : people.people) {
        // Compared by `recipient_key` and not by spelling, the form `chosen_keys` uses too.
        ShareCandidate known{person.email, {RecipientKind::Person, person.email, person.email}};
        // The typed address is offered once, as typed.
        if (typed_is_email && account::sharing::recipient_key(known.recipient) == typed_key) {
            continue;
        }
        candidates.push_back(std::move(known));
    }
    account::sharing::ShareCandidateWalk walk(nullptr, candidates, people.chosen_keys, text);
    while (auto next = account::sharing::next_new_recipient(walk)) {
        // The candidate is copied into the row, because the list the walk points into ends with
        // this call.
        rows.push_back({*next->candidate, next->begin, next->end});
    }
    return rows;
}

}  // namespace vorlamen::backup
