#include "command/entries/highlight.h"

#include <algorithm>

#include "command/entries/search_text.h"
#include "vault/base/search_fold.h"
#include "vault/base/unicode.h"

namespace vorlamen::command {

void next_match_ranges(const SearchQuery& query, std::string_view folded_title,
                       std::string_view candidate, HighlightScratch& scratch,
                       std::vector<HighlightRange>& out) {
    bool folded = false;
    for (const std::string_view word : query.words) {
        if (word.empty() || contains_word(folded_title, word)) {
            continue;
        }
        if (!folded) {
            vault::fold_with_offsets(candidate, scratch.folded);
            folded = true;
        }
        const std::size_t at = find_word(scratch.folded.text.view(), word);
        if (at == std::string_view::npos) {
            continue;
        }
        const std::size_t start = scratch.folded.offsets[at];
        const std::size_t last = scratch.folded.offsets[at + word.size() - 1];
        const std::size_t end = last + vault::code_point_at(candidate, last).length;
        out.push_back({static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end)});
    }
}

std::optional<MatchHighlight> highlight_entry(const SearchQuery& query, const ListEntry& entry,
                                              HighlightScratch& scratch) {
    std::optional<MatchHighlight> best;
    const auto consider = [&](std::string_view text, bool monospace) {
        scratch.ranges.clear();
        next_match_ranges(query, entry.folded_title(), text, scratch, scratch.ranges);
        // On a tie the earlier candidate stays.
        if (scratch.ranges.empty() || (best && best->ranges.size() >= scratch.ranges.size())) {
            return;
        }
        best.emplace();
        best->text = vault::SecretString(text);
        best->ranges = scratch.ranges;
        best->monospace = monospace;
    };
    // A concealed detail (a person's tax id as dots) is never searched, so never highlighted.
    if (!entry.detail_concealed) {
        consider(entry.detail, entry.detail_monospace);
    }
    for (const std::string_view url : entry.urls) {
        consider(url, false);
    }
    for (const std::string_view tag : entry.tags()) {
        scratch.candidate.clear();
        scratch.candidate.push_back('#');
        scratch.candidate.append(tag);
        consider(scratch.candidate.view(), false);
    }
    consider(entry.card_digits, true);
    return best;
}

void MatchHighlights::reset(const EntryList* list, const SearchQuery* query,
                            std::span<const std::uint32_t> secondary) {
    list_ = list;
    query_ = query;
    secondary_ = secondary;
    computed_.clear();
}

const MatchHighlight* MatchHighlights::highlight_for(std::size_t entry_index) const {
    if (list_ == nullptr || query_ == nullptr ||
        !std::binary_search(secondary_.begin(), secondary_.end(), entry_index)) {
        return nullptr;
    }
    const auto index = static_cast<std::uint32_t>(entry_index);
    auto found = computed_.find(index);
    if (found == computed_.end()) {
        found = computed_.emplace(index, highlight_entry(*query_, (*list_)[index], scratch_)).first;
    }
    return found->second ? &*found->second : nullptr;
}

}  // namespace vorlamen::command
