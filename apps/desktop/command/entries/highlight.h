#pragma once

// Why a secondary match is listed: the first of its texts (detail, addresses, "#" tags, card
// digits) that holds the most of the words its title lacks, with a byte range per such word.
// Computed when a drawn row asks, so that only the rows on screen are folded.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "command/entries/entry_list.h"
#include "command/entries/query.h"
#include "vault/base/search_fold.h"
#include "vault/base/secret.h"

namespace vorlamen::command {

// A byte range [start, end) of a highlight's text, covering whole characters.
struct HighlightRange {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    friend bool operator==(const HighlightRange&, const HighlightRange&) = default;
};

struct MatchHighlight {
    // The chosen text, unfolded, as the entry holds it ("#" and the tag for a tag).
    vault::SecretString text;
    // One range per highlighted word, in the query's word order; ranges may overlap.
    std::vector<HighlightRange> ranges;
    bool monospace = false;
};

// Buffers one highlight computation reuses.
struct HighlightScratch {
    vault::SecretString candidate;
    vault::FoldedText folded;
    std::vector<HighlightRange> ranges;
};

// Appends to `out` the range of each word of `query` (in order; words in `folded_title` and
// empty ones skipped) at its first occurrence in `candidate` folded.
void next_match_ranges(const SearchQuery& query, std::string_view folded_title,
                       std::string_view candidate, HighlightScratch& scratch,
                       std::vector<HighlightRange>& out);

// The highlight of one entry, or none when no candidate text holds a range.
[[nodiscard]] std::optional<MatchHighlight> highlight_entry(const SearchQuery& query,
                                                            const ListEntry& entry,
                                                            HighlightScratch& scratch);

// The highlights of one rebuild's secondary matches, each computed on first request and kept
// until the next rebuild replaces them.
class MatchHighlights {
  public:
    // Forgets every highlight and answers for `secondary` (indexes in ascending order) of
    // `list` under `query`; both must outlive this until the next reset.
    void reset(const EntryList* list, const SearchQuery* query,
               std::span<const std::uint32_t> secondary);
    // The highlight of the entry at `entry_index`, or null when it is no secondary match or
    // none of its texts holds a range.
    [[nodiscard]] const MatchHighlight* highlight_for(std::size_t entry_index) const;

  private:
    const EntryList* list_ = nullptr;
    const SearchQuery* query_ = nullptr;
    std::span<const std::uint32_t> secondary_;
    mutable HighlightScratch scratch_;
    mutable std::unordered_map<std::uint32_t, std::optional<MatchHighlight>> computed_;
};

}  // namespace vorlamen::command
