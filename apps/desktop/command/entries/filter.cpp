/*
 * Runs a parsed query over an entry list and splits the matching entry indexes into primary
 * matches, with every word in the title, and secondary ones. A pass first resolves the query's
 * tags against the list's tag dictionary, then walks the compact search keys, and looks at a full
 * entry only for the space and tag tests. Primary matches are then ordered by a title rank through
 * a stable counting sort. The result object also carries the scratch buffers, so one object should
 * not serve two passes at once. A separate lookup gives the title to show for a scope.
 */
#include "command/entries/filter.h"

#include <algorithm>
#include <array>

#include "command/entries/search_text.h"
#include "vault/base/unicode.h"

namespace vorlamen::command {

namespace {

// Prefixes past this many are tested against the entry's folded tags directly.
constexpr std::size_t prefix_bits = 64;

// Sets `length` to the byte length of the character at `at`, so callers can step by whole
// characters. ASCII is decided without decoding; `at` must be less than `text.size()`.
bool alphanumeric_at(std::string_view text, std::size_t at, std::size_t& length) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c < 0x80) {
        length = 1;
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    }
    const vault::CodePoint point = vault::code_point_at(text, at);
    length = point.length;
    return vault::is_alphanumeric(point.value);
}

bool has_tag_with_prefix(const ListEntry& entry, std::string_view prefix) {
    return std::ranges::any_of(entry.folded_tags(),
                               [prefix](std::string_view tag) { return tag.starts_with(prefix); });
}

}  // namespace

std::uint8_t match_rank(const SearchQuery& query, std::string_view folded_title) {
    if (folded_title == query.joined_words) {
        return 0;
    }
    if (folded_title.starts_with(query.joined_words)) {
        return 1;
    }
    if (query.words.empty()) {
        return 3;
    }
    // Only the first word counts here, and only at the start of a run. For the title "my git-hub"
    // the runs are "my", "git" and "hub": "hub" gives 2, while "it" gives 3.
    const std::string_view first = query.words.front();
    std::size_t at = 0;
    bool in_run = false;
    while (at < folded_title.size()) {
        std::size_t length = 1;
        const bool alnum = alphanumeric_at(folded_title, at, length);
        if (alnum && !in_run) {
            // The run must hold the whole word: find where it ends.
            std::size_t end = at + length;
            while (end < folded_title.size()) {
                std::size_t next = 1;
                if (!alphanumeric_at(folded_title, end, next)) {
                    break;
                }
                end += next;
            }
            if (folded_title.substr(at, end - at).starts_with(first)) {
                return 2;
            }
            // Resuming at the run's end means no character in the middle of a run is taken for a
            // start.
            at = end;
            in_run = true;
            continue;
        }
        in_run = alnum;
        at += length;
    }
    return 3;
}

void filter_entries(const EntryList& list, const SearchQuery& query, ListScope scope,
                    const vault::IdBytes& space, FilterResult& out) {
    // Cleared before the early return below, so a query with an unknown tag leaves no matches from
    // the previous pass.
    out.primary.clear();
    out.secondary.clear();

    // Chosen tags and tag prefixes are decided once per distinct tag, not per entry.
    out.chosen_tag_ids.clear();
    // Chosen tags must equal a dictionary tag byte for byte, unlike the prefixes, which are tested
    // against the folded form.
    for (const std::string& tag : query.tags) {
        std::uint32_t id = 0;
        while (id < list.tag_count() && list.tag(id) != tag) {
            ++id;
        }
        if (id == list.tag_count()) {
            return;  // a tag no entry carries
        }
        out.chosen_tag_ids.push_back(id);
    }
    const std::size_t bit_prefixes = std::min(query.tag_prefixes.size(), prefix_bits);
    // Without prefixes the table is empty and is never indexed; otherwise bit p of a tag's value
    // says that the tag starts with prefix p.
    out.tag_prefix_bits.assign(bit_prefixes > 0 ? list.tag_count() : 0, 0);
    for (std::uint32_t id = 0; id < out.tag_prefix_bits.size(); ++id) {
        for (std::size_t p = 0; p < bit_prefixes; ++p) {
            if (list.folded_tag(id).starts_with(query.tag_prefixes[p])) {
                out.tag_prefix_bits[id] |= std::uint64_t{1} << p;
            }
        }
    }
    // Three prefixes give 0b111. The full 64 are handled apart because shifting a 64-bit value by
    // 64 is undefined.
    const std::uint64_t all_prefixes =
        bit_prefixes == prefix_bits ? ~std::uint64_t{0} : (std::uint64_t{1} << bit_prefixes) - 1;

    const std::span<const ListEntry> entries = list.entries();
    const std::span<const SearchKey> keys = list.search_keys();
    const std::string_view texts = list.search_texts();
    const bool tag_tests = !out.chosen_tag_ids.empty() || bit_prefixes > 0;
    for (std::uint32_t index = 0; index < keys.size(); ++index) {
        const SearchKey& key = keys[index];
        if (!scope_admits_key(key, scope)) {
            continue;
        }
        if (query.kind != no_kind && key.kind != query.kind) {
            continue;
        }
        if (!query.kinds.empty() &&
            std::find(query.kinds.begin(), query.kinds.end(), key.kind) == query.kinds.end()) {
            continue;
        }
        // Only these tests reach the entry itself.
        if (scope == ListScope::OneSpace && entries[index].space_id != space) {
            continue;
        }
        if (tag_tests) {
            // Every tag test needs at least one tag, so the flag rejects untagged entries without
            // reading the entry.
            if ((key.flags & SearchKey::Tagged) == 0) {
                continue;
            }
            const ListEntry& entry = entries[index];
            if (!std::all_of(out.chosen_tag_ids.begin(), out.chosen_tag_ids.end(),
                             [ids = entry.tag_ids()](std::uint32_t id) {
                                 return std::find(ids.begin(), ids.end(), id) != ids.end();
                             })) {
                continue;
            }
            if (bit_prefixes > 0) {
                // Different tags may satisfy different prefixes: with prefixes "wo" and "ho", the
                // tags "work" (1) and "home" (2) combine to 3, which is all of them.
                std::uint64_t found = 0;
                for (const std::uint32_t id : entry.tag_ids()) {
                    found |= out.tag_prefix_bits[id];
                }
                if (found != all_prefixes) {
                    continue;
                }
                bool rest = true;
                // Prefixes beyond the 64 bits are checked one by one, stopping at the first that
                // no tag satisfies.
                for (std::size_t p = bit_prefixes; p < query.tag_prefixes.size() && rest; ++p) {
                    rest = has_tag_with_prefix(entry, query.tag_prefixes[p]);
                }
                if (!rest) {
                    continue;
                }
            }
        }
        const std::string_view search = texts.substr(key.offset, key.size);
        // Each entry stops at its first missing word; a repeated word is tested once. The title
        // is the prefix of the search text, so a word is in the title exactly when its first
        // occurrence ends within it.
        bool all_words = true;
        // With no words the loop leaves both flags true, so every entry that got this far is
        // primary.
        bool in_title = true;
        for (const std::string_view word : query.distinct_words) {
            const std::size_t at = find_word(search, word);
            if (at == std::string_view::npos) {
                all_words = false;
                break;
            }
            // For the title "git hub" (7 bytes), "hub" is found at 4 and ends at 7, so it is in
            // the title; an occurrence in a later text ends past 7.
            in_title = in_title && at + word.size() <= key.title_size;
        }
        if (!all_words) {
            continue;
        }
        (in_title ? out.primary : out.secondary).push_back(index);
    }

    // Without words the primary matches stay in list order. Secondary matches are never ranked.
    if (query.words.empty() || out.primary.size() < 2) {
        return;
    }
    // A stable counting sort over the four ranks.
    out.ranks.resize(out.primary.size());
    // Rank r is counted in slot r + 1, so the running sum turns slot r into the first output
    // position of rank r. Ranks 2, 0, 2, 1 count as 0, 1, 1, 2, 0 and sum to 0, 1, 2, 4, 4: rank 2
    // starts at position 2.
    std::array<std::size_t, 5> starts{};
    for (std::size_t i = 0; i < out.primary.size(); ++i) {
        const SearchKey& key = keys[out.primary[i]];
        const std::uint8_t rank = match_rank(query, texts.substr(key.offset, key.title_size));
        out.ranks[i] = rank;
        ++starts[rank + 1];
    }
    for (std::size_t r = 1; r < starts.size(); ++r) {
        starts[r] += starts[r - 1];
    }
    out.sorted.resize(out.primary.size());
    for (std::size_t i = 0; i < out.primary.size(); ++i) {
        // Reading in list order and advancing the slot after each write keeps ties in list order.
        out.sorted[starts[out.ranks[i]]++] = out.primary[i];
    }
    // Swapping keeps both buffers' capacity for the next pass.
    out.primary.swap(out.sorted);
}

// Fixed scopes fill the first field with a key; `OneSpace` leaves it empty and puts the space's
// own name in the third.
SectionTitle scope_label(std::span<const SpaceRef> spaces, ListScope scope,
                         const vault::IdBytes& space) {
    switch (scope) {
        case ListScope::Mine:
            return {"command.mine", {}, {}};
        case ListScope::SharedWithMe:
            return {"vault.categories.shared", {}, {}};
        case ListScope::SharedByMe:
            return {"vault.categories.sharedByMe", {}, {}};
        case ListScope::OneSpace: {
            const auto found = std::find_if(spaces.begin(), spaces.end(),
                                            [&space](const SpaceRef& s) { return s.id == space; });
            return {{}, {}, found != spaces.end() ? found->name : std::string()};
        }
        case ListScope::Archived:
            return {"vault.categories.archived", {}, {}};
        case ListScope::Trash:
            return {"vault.categories.trash", {}, {}};
        case ListScope::All:
            break;
    }
    return {"vault.categories.all", {}, {}};
}

}  // namespace vorlamen::command
