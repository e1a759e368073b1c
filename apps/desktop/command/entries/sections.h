#pragma once

// The rebuild: from the entries, the search text, the pickers' choices, the scope and what the
// window was called up for (a waiting code link, a page request) to the sections of rows the
// list draws, the highlights of its secondary matches and the picker. It formats no text and
// reads no store; its result keeps the list and the query it was built from.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "command/entries/entry_list.h"
#include "command/entries/filter.h"
#include "command/entries/highlight.h"
#include "command/entries/labels.h"
#include "command/entries/list_entry.h"
#include "command/entries/picker.h"
#include "command/entries/query.h"
#include "shared/requests/page_request.h"
#include "vault/base/secret.h"
#include "vault/web/url.h"

namespace vorlamen::command {

// One row: an entry (by index into the list) or a quick action.
struct ListRow {
    bool quick_action = false;
    QuickAction action = QuickAction::NewItem;
    std::uint32_t entry = 0;
    friend bool operator==(const ListRow&, const ListRow&) = default;
};

// A section: its title and its rows, a run of the result's flat rows.
struct ListSection {
    SectionTitle title;
    std::uint32_t first_row = 0;
    std::uint32_t row_count = 0;
};

// The first waiting code link, without its secret: the login that takes it is chosen by name.
struct CodeLinkWaiting {
    vault::SecretString issuer;
    vault::SecretString account;
};

// Which entries matter to the page in front, to a page request and to a code link. The default
// knows none: no suggestions, no entry for a site, every code-link score 0.
class EntryRelevance {
  public:
    virtual ~EntryRelevance() = default;
    // Appends the home list's suggestions, best first, at most `limit`.
    virtual void suggestions(const EntryList& list, std::size_t limit,
                             std::vector<std::uint32_t>& out) const;
    // Whether the entry belongs to the requested page.
    [[nodiscard]] virtual bool for_site(const ListEntry& entry, const PageContext& page) const;
    // How well a login fits the waiting code link; 0 for not at all.
    [[nodiscard]] virtual std::uint64_t code_link_score(const ListEntry& entry,
                                                        const CodeLinkWaiting& link) const;
    // The same for the list's entry at `index`; callers that score a list's entries in its
    // order use it, so the memory of the entries after it can be fetched ahead.
    [[nodiscard]] virtual std::uint64_t code_link_score_at(const EntryList& list,
                                                           std::uint32_t index,
                                                           const CodeLinkWaiting& link) const;
    // The site the "For %{site}" title names: the page's host, else the relying party.
    [[nodiscard]] virtual std::string site_label(const PageContext& page) const;
};

// What a rebuild reads besides the list.
struct RebuildInput {
    std::shared_ptr<const EntryList> list;
    std::string_view search_text;
    std::span<const std::string> tag_filters;
    std::optional<std::uint8_t> kind_filter;
    ListScope scope = ListScope::All;
    vault::IdBytes scope_space{};
    std::span<const SpaceRef> spaces;
    // The items with a finding to review, sorted, of every scope.
    std::span<const vault::ItemId> review_items;
    bool picker_dismissed = false;
    const CodeLinkWaiting* code_link = nullptr;
    const PageContext* page = nullptr;
    const EntryRelevance* relevance = nullptr;
    const ListLabels* labels = nullptr;
};

// The sections home and search lists take suggestions from.
inline constexpr std::size_t suggestion_limit = 5;

// An entry with the key a section sorts it by and its position before sorting.
struct RankedRow {
    std::uint64_t key = 0;
    std::uint32_t position = 0;
    std::uint32_t entry = 0;
};

// One rebuild's result. Reused: rebuilding into a result that held an earlier one keeps its
// buffers, so that a keystroke allocates nothing once they have grown. Not movable: the
// highlights view its list and query.
struct RebuildResult {
    RebuildResult() = default;
    RebuildResult(const RebuildResult&) = delete;
    RebuildResult& operator=(const RebuildResult&) = delete;

    std::shared_ptr<const EntryList> list;
    SearchQuery query;
    std::vector<ListRow> rows;
    std::vector<ListSection> sections;
    MatchHighlights highlights;
    std::vector<PickerChoice> picker;
    PickerChoice::Kind picker_kind = PickerChoice::Kind::Tag;
    // The items to review that the scope holds: the security row's count, and whether it shows.
    std::size_t review_count = 0;

    // The rebuild's reused buffers.
    FilterResult filter;
    PickerScratch picker_scratch;
    std::vector<std::uint32_t> candidates;
    std::vector<RankedRow> scores;
    std::vector<std::uint8_t> placed;

    [[nodiscard]] std::span<const ListRow> section_rows(const ListSection& section) const {
        return std::span<const ListRow>(rows).subspan(section.first_row, section.row_count);
    }
};

// The rows of all sections in order; a row's position is its flat index.
[[nodiscard]] inline std::span<const ListRow> flat_rows(const RebuildResult& result) {
    return result.rows;
}

// The sections and the secondary matches' highlights, into `out`.
void build_sections(const RebuildInput& input, RebuildResult& out);

// `build_sections`, then the picker.
void rebuild_list(const RebuildInput& input, RebuildResult& out);

// The flat index of the first entry row, or 0 when there is none.
[[nodiscard]] std::size_t first_entry_row(const RebuildResult& result);

}  // namespace vorlamen::command
