#pragma once

// Which entries a scope holds, the filter that applies a query inside a scope and splits the
// matches into primary matches (every word in the title) and secondary ones, and the rank that
// orders the primary matches.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "command/entries/entry_list.h"
#include "command/entries/labels.h"
#include "command/entries/list_entry.h"
#include "command/entries/query.h"

namespace vorlamen::command {

// Whether `scope` (with `space` for `OneSpace`) holds the entry. Any value past `Trash` reads
// as `All`.
[[nodiscard]] inline bool scope_admits(const ListEntry& entry, ListScope scope,
                                       const vault::IdBytes& space) noexcept {
    if (entry.archived) {
        return scope == ListScope::Archived ? !entry.trashed
                                            : scope == ListScope::Trash && entry.trashed;
    }
    switch (scope) {
        case ListScope::Mine:
            return !entry.trashed && entry.mine;
        case ListScope::SharedWithMe:
            return !entry.trashed && entry.shared_with_me;
        case ListScope::SharedByMe:
            return !entry.trashed && entry.mine && entry.shared && !entry.in_space;
        case ListScope::OneSpace:
            return entry.in_space && !entry.trashed && entry.space_id == space;
        case ListScope::Archived:
            return false;
        case ListScope::Trash:
            return entry.trashed;
        case ListScope::All:
            break;
    }
    return !entry.trashed;
}

// `scope_admits` over the scope flags of a search or score key (their bits are the same); for
// `OneSpace` the caller still compares the space.
[[nodiscard]] inline bool scope_admits_flags(std::uint8_t flags, ListScope scope) noexcept {
    const bool trashed = (flags & SearchKey::Trashed) != 0;
    const bool mine = (flags & SearchKey::Mine) != 0;
    const bool in_space = (flags & SearchKey::InSpace) != 0;
    if ((flags & SearchKey::Archived) != 0) {
        return scope == ListScope::Archived ? !trashed : scope == ListScope::Trash && trashed;
    }
    switch (scope) {
        case ListScope::Mine:
            return !trashed && mine;
        case ListScope::SharedWithMe:
            return !trashed && (flags & SearchKey::SharedWithMe) != 0;
        case ListScope::SharedByMe:
            return !trashed && mine && (flags & SearchKey::Shared) != 0 && !in_space;
        case ListScope::OneSpace:
            return in_space && !trashed;
        case ListScope::Archived:
            return false;
        case ListScope::Trash:
            return trashed;
        case ListScope::All:
            break;
    }
    return !trashed;
}

// `scope_admits` over an entry's search key; for `OneSpace` the caller still compares the space.
[[nodiscard]] inline bool scope_admits_key(const SearchKey& key, ListScope scope) noexcept {
    return scope_admits_flags(key.flags, scope);
}

// The matches of one filter pass, as indexes into the list, with the pass's reused buffers.
struct FilterResult {
    std::vector<std::uint32_t> primary;
    std::vector<std::uint32_t> secondary;

    // Scratch kept for its capacity.
    std::vector<std::uint64_t> tag_prefix_bits;
    std::vector<std::uint32_t> chosen_tag_ids;
    std::vector<std::uint8_t> ranks;
    std::vector<std::uint32_t> sorted;
};

// Fills `out` with the entries of `list` that `scope` admits and `query` matches, in list order;
// with words, the primary matches are then ordered by `match_rank`, ties in list order.
void filter_entries(const EntryList& list, const SearchQuery& query, ListScope scope,
                    const vault::IdBytes& space, FilterResult& out);

// 0 when the folded title equals the words joined by single spaces, 1 when it starts with them,
// 2 when a run of alphanumeric characters of the title starts with the first word, else 3.
[[nodiscard]] std::uint8_t match_rank(const SearchQuery& query, std::string_view folded_title);

// The scope's title: its key, or for `OneSpace` the name of the space with `space` (empty when
// none has it). Values past `Trash` take the `All` title.
[[nodiscard]] SectionTitle scope_label(std::span<const SpaceRef> spaces, ListScope scope,
                                       const vault::IdBytes& space);

}  // namespace vorlamen::command
