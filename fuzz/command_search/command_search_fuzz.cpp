// The command window's rebuild on any search: a search text, chosen tags, a kind, a scope and a
// few items read with the item reader become a list and its sections. Whatever the input, every
// row points into the list, section rows add up to the flat rows, a primary match of a search
// holds every word in its folded title, and each highlight range lies inside its text on
// character boundaries. The list's score keys never change a score: each entry's code-link
// score for a link whose issuer is the search text and whose account name is the first tag (or
// the search text), and its suggestion score for the search text read as a page, equal the
// scores worked out from the entry alone.
//
// Input: a scope byte, a kind byte (255: none), a count of chosen tags (each a sized text), a
// sized search text, then items as sized JSON texts until the input ends.

#include <cstdint>
#include <string>
#include <vector>

#include "command/entries/relevance.h"
#include "command/entries/reload.h"
#include "command/entries/search_text.h"
#include "command/entries/sections.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "vault/base/unicode.h"
#include "vault/item_reader/item_reader.h"

namespace {

using namespace vorlamen;
using fuzz::require;

bool at_character_start(std::string_view text, std::size_t offset) {
    if (offset == text.size()) {
        return true;
    }
    std::size_t at = 0;
    while (at < offset) {
        at += vault::code_point_at(text, at).length;
    }
    return at == offset;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const auto scope = static_cast<command::ListScope>(input.byte() % 8);
    const std::uint8_t kind = input.byte();
    std::vector<std::string> tags(input.byte() % 4);
    for (std::string& tag : tags) {
        tag = std::string(input.sized_text());
    }
    const std::string search(input.sized_text());
    std::vector<vault::Item> items;
    while (!input.empty() && items.size() < 16) {
        const std::string_view json = input.as_text(input.bytes(input.byte() * 4u + 3));
        if (auto item = vault::read_item_json(json)) {
            items.push_back(std::move(*item));
        }
    }
    auto list = command::entry_list_of_items(items);
    // A small list builds.
    require(list.has_value());

    const command::ListLabels labels = command::ListLabels::for_current_locale();
    command::RebuildInput in;
    in.list = *list;
    in.search_text = search;
    in.tag_filters = tags;
    if (kind != 255) {
        in.kind_filter = kind;
    }
    in.scope = scope;
    in.labels = &labels;
    command::RebuildResult result;
    command::rebuild_list(in, result);

    std::size_t rows = 0;
    for (const command::ListSection& section : result.sections) {
        // Sections follow each other.
        require(section.first_row == rows);
        rows += section.row_count;
    }
    // Section rows add up to the flat rows.
    require(rows == result.rows.size());
    for (const command::ListRow& row : result.rows) {
        // Rows point into the list.
        require(row.quick_action || row.entry < (*list)->size());
    }
    const bool search_words = !result.query.words.empty() && scope != command::ListScope::Trash;
    for (const std::uint32_t index : result.filter.primary) {
        // Matches point into the list.
        require(index < (*list)->size());
        if (search_words) {
            for (const std::string_view word : result.query.words) {
                // A primary match holds every word in its title.
                require(command::contains_word((**list)[index].folded_title(), word));
            }
        }
    }
    for (const std::uint32_t index : result.filter.secondary) {
        if (const command::MatchHighlight* found = result.highlights.highlight_for(index)) {
            const std::string_view text = found->text.view();
            for (const command::HighlightRange range : found->ranges) {
                // A range lies inside its text.
                require(range.start < range.end && range.end <= text.size());
                // A range covers whole characters.
                require(at_character_start(text, range.start) &&
                        at_character_start(text, range.end));
            }
        }
    }

    command::RelevanceInput relevance_input;
    if (auto page = vault::parse_url(search)) {
        relevance_input.foreground_page = std::move(*page);
    }
    relevance_input.scope = scope;
    const command::SiteRelevance relevance(std::move(relevance_input));
    const command::CodeLinkWaiting link{vault::SecretString(search),
                                        vault::SecretString(tags.empty() ? search : tags[0])};
    for (std::uint32_t i = 0; i < (*list)->size(); ++i) {
        const command::ListEntry& entry = (**list)[i];
        // The keys only spare work.
        require(relevance.code_link_score_at(**list, i, link) ==
                relevance.code_link_score(entry, link));
        require(relevance.suggestion_score(**list, i) == relevance.suggestion_score(entry));
    }
    return 0;
}
