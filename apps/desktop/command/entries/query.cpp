#include "command/entries/query.h"

#include <algorithm>

#include "command/entries/search_text.h"
#include "vault/base/secret.h"
#include "vault/item/item_content.h"

namespace vorlamen::command {

void parse_search_query(std::string_view search_text, std::span<const std::string> tag_filters,
                        std::optional<std::uint8_t> kind_filter, const ListLabels& labels,
                        SearchQuery& query) {
    query.folded.clear();
    query.words.clear();
    query.kinds.clear();
    query.tag_prefixes.clear();
    query.joined_words.clear();
    query.distinct_words.clear();
    query.seen.clear();
    query.fold_buffer.clear();
    append_folded(query.fold_buffer, search_text);
    query.folded.assign(query.fold_buffer.view());
    // Folding is idempotent, so the rest of a "$" piece, folded once more, is the piece itself.
    for_each_piece(query.folded, [&](std::string_view piece) {
        if (piece == "#" || piece == "$") {
            return;
        }
        if (piece.front() == '#') {
            query.tag_prefixes.push_back(piece.substr(1));
            return;
        }
        if (piece.front() == '$') {
            const std::string_view x = piece.substr(1);
            bool matched = false;
            for (const std::uint8_t kind : kind_scan_order) {
                const std::string_view keyword =
                    vault::content_kind_name(static_cast<vault::ContentKind>(kind));
                if (x == keyword || labels.folded_kinds[kind].starts_with(x)) {
                    query.kinds.push_back(kind);
                    matched = true;
                }
            }
            if (matched) {
                return;
            }
        }
        query.words.push_back(piece);
    });
    query.tags.assign(tag_filters.begin(), tag_filters.end());
    query.kind = kind_filter.value_or(no_kind);
    for (const std::string_view word : query.words) {
        if (!query.joined_words.empty()) {
            query.joined_words.push_back(' ');
        }
        query.joined_words.append(word);
        // A few words are compared in place, which allocates nothing; many go through the set.
        const bool repeated =
            query.words.size() <= 8
                ? std::find(query.distinct_words.begin(), query.distinct_words.end(), word) !=
                      query.distinct_words.end()
                : !query.seen.insert(word).second;
        if (!repeated) {
            query.distinct_words.push_back(word);
        }
    }
}

bool query_has_only_words(const SearchQuery& query) noexcept {
    return query.kinds.empty() && query.tags.empty() && query.tag_prefixes.empty() &&
           query.kind == no_kind;
}

bool query_is_empty(const SearchQuery& query) noexcept {
    return query.words.empty() && query_has_only_words(query);
}

std::string_view last_piece(std::string_view text) noexcept {
    std::string_view last;
    bool ends_in_space = text.empty();
    std::size_t end_of_last = 0;
    for_each_piece(text, [&](std::string_view piece) {
        last = piece;
        end_of_last = static_cast<std::size_t>(piece.data() - text.data()) + piece.size();
    });
    ends_in_space = ends_in_space || end_of_last != text.size();
    return ends_in_space ? std::string_view() : last;
}

}  // namespace vorlamen::command
