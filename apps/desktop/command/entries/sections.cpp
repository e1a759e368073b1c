/*
 * Turns an entry list and the current search into the rows and titled sections of the list.
 * `build_sections` resets the result, parses the query, counts the review items in scope and hands
 * over to one of four builders: trash, code link, page request, or home and search. The builders
 * filter and rank in scratch vectors of the result, which the next rebuild reuses, and write rows
 * through one `SectionWriter`. `rebuild_list` does the same and then fills the picker.
 */
#include "command/entries/sections.h"

#include <algorithm>
#include <string>

#include "command/entries/search_text.h"
#include "vault/base/unicode.h"

namespace vorlamen::command {

void EntryRelevance::suggestions(const EntryList& /*list*/, std::size_t /*limit*/,
                                 std::vector<std::uint32_t>& /*out*/) const {}

bool EntryRelevance::for_site(const ListEntry& /*entry*/, const PageContext& /*page*/) const {
    return false;
}

std::uint64_t EntryRelevance::code_link_score(const ListEntry& /*entry*/,
                                              const CodeLinkWaiting& /*link*/) const {
    return 0;
}

// Looks the entry up by position and scores it alone; `build_code_link` asks for scores through
// this form.
std::uint64_t EntryRelevance::code_link_score_at(const EntryList& list, std::uint32_t index,
                                                 const CodeLinkWaiting& link) const {
    return code_link_score(list[index], link);
}

// The page's parsed host comes first, then `rp_id`; with neither the label is empty.
std::string EntryRelevance::site_label(const PageContext& page) const {
    if (page.page && page.page->host) {
        return vault::serialize_host(*page.page->host);
    }
    return page.rp_id.value_or(std::string());
}

namespace {

const EntryRelevance default_relevance;

// Sections hold no rows themselves: each records where its rows start in the shared row vector and
// how many follow. A section opened at 5 rows that gets two entries is start 5, count 2. `open`
// must come before `entry` or `action`, which count into the last section.
class SectionWriter {
  public:
    explicit SectionWriter(RebuildResult& out) : out_(out) {}

    void open(SectionTitle title) {
        out_.sections.push_back(
            {std::move(title), static_cast<std::uint32_t>(out_.rows.size()), 0});
    }
    void entry(std::uint32_t index) {
        // The action is a filler here, as the index is in `action`; the leading flag tells which
        // of the two counts.
        out_.rows.push_back({false, QuickAction::NewItem, index});
        ++out_.sections.back().row_count;
    }
    void action(QuickAction action) {
        out_.rows.push_back({true, action, 0});
        ++out_.sections.back().row_count;
    }
    // Drops the last section when no row went in.
    void close_if_empty() {
        // An empty section added no rows, so removing its record leaves the starts of the others
        // right.
        if (!out_.sections.empty() && out_.sections.back().row_count == 0) {
            out_.sections.pop_back();
        }
    }

  private:
    RebuildResult& out_;
};

SectionTitle keyed(std::string_view key) {
    return {key, {}, {}};
}

// Every word must occur somewhere in the label, in any order. A query without words would match
// every label, so callers ask only once the query is known not to be empty.
bool label_holds_words(const ListLabels& labels, QuickAction action, const SearchQuery& query) {
    const std::string_view label = labels.folded_actions[static_cast<std::size_t>(action)];
    return std::all_of(query.words.begin(), query.words.end(),
                       [label](std::string_view word) { return contains_word(label, word); });
}

// Orders `items` by `key` descending, ties by their position: a total key, so the plain sort
// keeps equal keys in order without the buffer a stable sort takes. `keys` keeps each item's key
// in the sorted order.
template <class Key>
void sort_descending(std::vector<std::uint32_t>& items, std::vector<RankedRow>& keys, Key key) {
    keys.clear();
    for (std::uint32_t i = 0; i < items.size(); ++i) {
        keys.push_back({key(items[i]), i, items[i]});
    }
    std::sort(keys.begin(), keys.end(), [](const RankedRow& a, const RankedRow& b) {
        // Without the position, entries with equal keys could change places from one rebuild to
        // the next.
        return a.key != b.key ? a.key > b.key : a.position < b.position;
    });
    for (std::size_t i = 0; i < keys.size(); ++i) {
        items[i] = keys[i].entry;
    }
}

// Primary and secondary matches share one section, since the time of trashing decides the order
// and not the kind of match. The scope is fixed to the trash, while the chosen space still narrows
// it.
void build_trash(const RebuildInput& input, RebuildResult& out, SectionWriter& sections) {
    const EntryList& list = *input.list;
    filter_entries(list, out.query, ListScope::Trash, input.scope_space, out.filter);
    out.candidates.assign(out.filter.primary.begin(), out.filter.primary.end());
    out.candidates.insert(out.candidates.end(), out.filter.secondary.begin(),
                          out.filter.secondary.end());
    // Latest first, entries without a time last; the key shifts every time above 0.
    sort_descending(out.candidates, out.scores, [&list](std::uint32_t index) -> std::uint64_t {
        const auto& at = list[index].trashed_at;
        if (!at) {
            return 0;
        }
        // A time of 0 becomes 2^63 + 1, above the 0 of an entry without a time. Adding 2^63 also
        // keeps negative times below positive ones in the unsigned compare.
        return static_cast<std::uint64_t>(*at) + (std::uint64_t{1} << 63) + 1;
    });
    if (out.candidates.empty()) {
        return;
    }
    sections.open(keyed("trash.section"));
    for (const std::uint32_t index : out.candidates) {
        sections.entry(index);
    }
}

void build_code_link(const RebuildInput& input, RebuildResult& out, SectionWriter& sections) {
    const EntryList& list = *input.list;
    const EntryRelevance& relevance = *input.relevance;
    filter_entries(list, out.query, input.scope, input.scope_space, out.filter);
    // Both branches below offer only entries that pass this test, whatever else the filter let
    // through.
    const auto editable_login = [&list](std::uint32_t index) {
        return list[index].kind == 0 && list[index].can_edit;
    };
    if (!query_is_empty(out.query)) {
        sections.open(keyed("command.results"));
        for (const auto* matches : {&out.filter.primary, &out.filter.secondary}) {
            for (const std::uint32_t index : *matches) {
                if (editable_login(index)) {
                    sections.entry(index);
                }
            }
        }
        sections.close_if_empty();
        if (query_has_only_words(out.query) &&
            label_holds_words(*input.labels, QuickAction::NewLoginWithCode, out.query)) {
            sections.open(keyed("command.actions"));
            sections.action(QuickAction::NewLoginWithCode);
        }
        // A search ends here: its results keep the filter's order and are not scored against the
        // link.
        return;
    }
    out.candidates.clear();
    for (const std::uint32_t index : out.filter.primary) {
        if (editable_login(index)) {
            out.candidates.push_back(index);
        }
    }
    // Afterwards `scores[i]` belongs to `candidates[i]`, so the entries with a score form a
    // prefix. Scores 0, 7, 0, 7 for a, b, c, d give b, d, a, c and `scored` = 2; the unscored rest
    // stays in the filter's order.
    sort_descending(out.candidates, out.scores, [&](std::uint32_t index) {
        return relevance.code_link_score_at(list, index, *input.code_link);
    });
    std::size_t scored = 0;
    while (scored < out.scores.size() && out.scores[scored].key > 0) {
        ++scored;
    }
    if (scored > 0) {
        sections.open(keyed("command.suggested"));
        for (std::size_t i = 0; i < scored; ++i) {
            sections.entry(out.candidates[i]);
        }
    }
    // Without a query the action is offered even when no entry fits, between the suggestions and
    // the rest.
    sections.open(keyed("command.actions"));
    sections.action(QuickAction::NewLoginWithCode);
    if (scored < out.candidates.size()) {
        sections.open(scope_label(input.spaces, input.scope, input.scope_space));
        for (std::size_t i = scored; i < out.candidates.size(); ++i) {
            sections.entry(out.candidates[i]);
        }
    }
}

// `for_site` decides which entries belong to the page. Without a query it alone does, and scope
// and space play no part; with one, an entry must also pass the filter, which applies both.
void build_page_request(const RebuildInput& input, RebuildResult& out, SectionWriter& sections) {
    const EntryList& list = *input.list;
    const EntryRelevance& relevance = *input.relevance;
    out.candidates.clear();
    // One mark per entry of the list lets the filter's indices be tested directly below.
    out.placed.assign(list.size(), 0);
    for (std::uint32_t index = 0; index < list.size(); ++index) {
        if (relevance.for_site(list[index], *input.page)) {
            out.candidates.push_back(index);
            out.placed[index] = 1;
        }
    }
    sections.open({"command.forSite", "site", relevance.site_label(*input.page)});
    if (!query_is_empty(out.query)) {
        filter_entries(list, out.query, input.scope, input.scope_space, out.filter);
        for (const auto* matches : {&out.filter.primary, &out.filter.secondary}) {
            for (const std::uint32_t index : *matches) {
                if (out.placed[index] != 0) {
                    sections.entry(index);
                }
            }
        }
    } else {
        sort_descending(out.candidates, out.scores, [&list](std::uint32_t index) {
            // Adding 2^63 turns signed order into unsigned order: -1 becomes 2^63 - 1 and 0
            // becomes 2^63.
            return static_cast<std::uint64_t>(list[index].updated_at) + (std::uint64_t{1} << 63);
        });
        for (const std::uint32_t index : out.candidates) {
            sections.entry(index);
        }
    }
    sections.close_if_empty();
}

// Serves the home view when the query is empty and the search results otherwise. In scope All,
// home shows suggestions, favorites and actions before the remaining entries; `placed` keeps an
// entry from appearing twice.
void build_home_or_search(const RebuildInput& input, RebuildResult& out, SectionWriter& sections) {
    const EntryList& list = *input.list;
    const bool empty = query_is_empty(out.query);
    const bool archived = input.scope == ListScope::Archived;
    // Set while the home actions are still owed: scope All writes them before the entries, other
    // scopes after them. The archive gets none.
    bool actions_waiting = false;
    const auto add_actions = [&] {
        sections.open(keyed("command.actions"));
        sections.action(QuickAction::NewItem);
        sections.action(QuickAction::Generator);
        // Relies on `build_sections` having counted the review items before it calls a builder.
        if (out.review_count != 0) {
            sections.action(QuickAction::Security);
        }
    };
    out.candidates.clear();
    if (empty && !archived) {
        actions_waiting = true;
        if (input.scope == ListScope::All) {
            input.relevance->suggestions(list, suggestion_limit, out.candidates);
            // The limit is enforced here as well, and the loop below skips indices out of range or
            // repeated. The cut comes first, so a repeated index uses up a place.
            if (out.candidates.size() > suggestion_limit) {
                out.candidates.resize(suggestion_limit);
            }
            out.placed.assign(list.size(), 0);
            if (!out.candidates.empty()) {
                sections.open(keyed("command.suggested"));
                for (const std::uint32_t index : out.candidates) {
                    if (index < list.size() && out.placed[index] == 0) {
                        sections.entry(index);
                        out.placed[index] = 1;
                    }
                }
                sections.close_if_empty();
            }
            sections.open(keyed("command.favorites"));
            for (std::uint32_t index = 0; index < list.size(); ++index) {
                const ListEntry& entry = list[index];
                // Favorites are read straight from the list and not through the filter, so
                // archived and trashed entries have to be excluded here.
                if (entry.favorite && entry.kind != 5 && !entry.archived && !entry.trashed &&
                    out.placed[index] == 0) {
                    sections.entry(index);
                    out.placed[index] = 1;
                }
            }
            sections.close_if_empty();
            add_actions();
            actions_waiting = false;
        }
    }
    filter_entries(list, out.query, input.scope, input.scope_space, out.filter);
    // This receives the addresses of the list and of `out.query`; `build_sections` resets it to
    // null before parsing the next query.
    out.highlights.reset(input.list.get(), &out.query, out.filter.secondary);
    // Only home in scope All fills `placed`. Elsewhere it is empty and must not be indexed.
    const bool any_placed = !out.placed.empty();
    const auto placed = [&](std::uint32_t index) { return any_placed && out.placed[index] != 0; };
    sections.open(empty ? scope_label(input.spaces, input.scope, input.scope_space)
                        : keyed("command.results"));
    for (const std::uint32_t index : out.filter.primary) {
        if (!placed(index)) {
            sections.entry(index);
        }
    }
    sections.close_if_empty();
    // The title carries the count, so the rows are counted before the section opens. Three
    // secondary matches with one already placed give "2".
    std::uint32_t secondary = 0;
    for (const std::uint32_t index : out.filter.secondary) {
        secondary += placed(index) ? 0 : 1;
    }
    if (secondary > 0) {
        sections.open({"command.otherResults", "count", std::to_string(secondary)});
        for (const std::uint32_t index : out.filter.secondary) {
            if (!placed(index)) {
                sections.entry(index);
            }
        }
    }
    if (!empty && !archived) {
        if (query_has_only_words(out.query)) {
            sections.open(keyed("command.actions"));
            for (const QuickAction action :
                 {QuickAction::NewItem, QuickAction::Generator, QuickAction::Security}) {
                // A search finds the security action by its label even when nothing is up for
                // review, unlike the home view.
                if (label_holds_words(*input.labels, action, out.query)) {
                    sections.action(action);
                }
            }
            sections.close_if_empty();
        }
    } else if (actions_waiting) {
        add_actions();
    }
}

}  // namespace

// Vectors are cleared rather than replaced, which keeps their capacity for the next rebuild.
// Labels and relevance may be null in `input`, and so may the list, which gives no rows.
void build_sections(const RebuildInput& input, RebuildResult& out) {
    static const ListLabels no_labels;
    const ListLabels& labels = input.labels != nullptr ? *input.labels : no_labels;
    out.list = input.list;
    out.rows.clear();
    out.sections.clear();
    out.placed.clear();
    out.highlights.reset(nullptr, nullptr, {});
    out.review_count = 0;
    // Parsed before the check for a list, so `out.query` matches the input even when there is
    // nothing to show.
    parse_search_query(input.search_text, input.tag_filters, input.kind_filter, labels, out.query);
    if (out.list == nullptr) {
        return;
    }
    // Items of other scopes are not this list's to review: an empty space offers none.
    for (const vault::ItemId& id : input.review_items) {
        // An id the list no longer holds is skipped and not counted.
        const std::optional<std::size_t> index = out.list->index_of(id);
        if (index && scope_admits((*out.list)[*index], input.scope, input.scope_space)) {
            ++out.review_count;
        }
    }
    // The copy lets defaults stand in for null pointers, so the builders dereference labels and
    // relevance unchecked.
    RebuildInput in = input;
    in.labels = &labels;
    if (in.relevance == nullptr) {
        in.relevance = &default_relevance;
    }
    SectionWriter sections(out);
    // The order sets precedence: the trash wins over a waiting code link, and a code link over a
    // page request.
    if (in.scope == ListScope::Trash) {
        build_trash(in, out, sections);
    } else if (in.code_link != nullptr) {
        build_code_link(in, out, sections);
    } else if (in.page != nullptr) {
        build_page_request(in, out, sections);
    } else {
        build_home_or_search(in, out, sections);
    }
}

void rebuild_list(const RebuildInput& input, RebuildResult& out) {
    build_sections(input, out);
    // Cleared before the early return, so a missing list leaves no picker from the last rebuild.
    out.picker.clear();
    if (out.list == nullptr) {
        return;
    }
    static const ListLabels no_labels;
    const PickerInput picker{input.search_text, input.tag_filters, input.kind_filter,
                             input.scope,       input.scope_space, input.picker_dismissed};
    build_picker(*out.list, picker, input.labels != nullptr ? *input.labels : no_labels,
                 out.picker_scratch, out.picker, out.picker_kind);
}

// Gives the first row that is not an action: 1 when one action precedes the entries. The result is
// also 0 when there are no entries or no rows, so 0 does not prove that an entry is there.
std::size_t first_entry_row(const RebuildResult& result) {
    for (std::size_t i = 0; i < result.rows.size(); ++i) {
        if (!result.rows[i].quick_action) {
            return i;
        }
    }
    return 0;
}

}  // namespace vorlamen::command
