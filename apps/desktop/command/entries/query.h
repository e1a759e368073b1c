#pragma once

// The search field's text read as a query: plain words that must occur in an entry's texts, "#"
// pieces that ask for a tag prefix and "$" pieces that ask for a kind, together with the tags and
// the kind chosen in the header's pickers.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "command/entries/labels.h"
#include "command/entries/list_entry.h"
#include "vault/base/secret.h"

namespace vorlamen::command {

// Parsed afresh on every rebuild into buffers the rebuild keeps, so that a keystroke allocates
// nothing once they have grown. The views point into `folded`.
struct SearchQuery {
    // The whole search text folded, and the buffer it is folded in.
    std::string folded;
    vault::SecretString fold_buffer;
    // The plain words, folded, in text order; a repeated word as often as typed.
    std::vector<std::string_view> words;
    // Kinds of "$" pieces, in the order found.
    std::vector<std::uint8_t> kinds;
    // The tags chosen in the tag picker, unfolded, oldest first.
    std::vector<std::string> tags;
    // The folded text after "#" of each "#" piece.
    std::vector<std::string_view> tag_prefixes;
    // The kind chosen in the type picker, `no_kind` for none.
    std::uint8_t kind = no_kind;
    // The words joined by single spaces, for the title's rank.
    std::string joined_words;
    // Each distinct word once, for the filter: a repeated word is tested once.
    std::vector<std::string_view> distinct_words;
    // The words seen while parsing, kept for its buckets.
    std::unordered_set<std::string_view> seen;
};

// Fills `query` from the search text, the chosen tags and the chosen kind. `labels` gives the
// folded kind labels of the current locale. Linear in the text's length.
void parse_search_query(std::string_view search_text, std::span<const std::string> tag_filters,
                        std::optional<std::uint8_t> kind_filter, const ListLabels& labels,
                        SearchQuery& query);

// No words, kinds, tags or tag prefixes, and no kind chosen.
[[nodiscard]] bool query_is_empty(const SearchQuery& query) noexcept;

// No kind or tag part: no kinds, tags or tag prefixes and no kind chosen.
[[nodiscard]] bool query_has_only_words(const SearchQuery& query) noexcept;

// Calls `piece(begin, end)` for each piece of `text` between Unicode White_Space runs.
template <class F>
void for_each_piece(std::string_view text, F&& piece);

// The last piece of the raw text split at white space: empty when the text is empty or ends in
// white space.
[[nodiscard]] std::string_view last_piece(std::string_view text) noexcept;

}  // namespace vorlamen::command

#include "vault/base/unicode.h"

template <class F>
void vorlamen::command::for_each_piece(std::string_view text, F&& piece) {
    std::size_t start = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto c = static_cast<unsigned char>(text[at]);
        std::size_t length = 1;
        bool space = false;
        if (c < 0x80) {
            space = c == ' ' || (c >= 0x09 && c <= 0x0D);
        } else {
            const vault::CodePoint point = vault::code_point_at(text, at);
            length = point.length;
            space = vault::is_white_space(point.value);
        }
        if (space) {
            if (at > start) {
                piece(text.substr(start, at - start));
            }
            start = at + length;
        }
        at += length;
    }
    if (text.size() > start) {
        piece(text.substr(start));
    }
}
