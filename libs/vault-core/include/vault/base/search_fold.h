#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "vault/base/secret.h"

namespace vorlamen::vault {

// The one text folding for searching: each code point is decomposed canonically (NFD, Hangul
// syllables into their jamo; no compatibility decompositions, so U+FB01 stays), decomposed code
// points of General Category Mn, Mc or Me are dropped, and each remaining one takes its lower-case
// mapping alone, without context: no final sigma ("ΟΔΟΣ" gives "οδοσ") and no case folding (ß
// stays). Code points below U+00C0 take an ASCII path in which only A-Z change. Invalid UTF-8
// folds as U+FFFD per byte, so the result is always valid UTF-8, and folding it again changes
// nothing. The Unicode data are the ICU library's (Unicode 15.0 with ICU 72). Folded texts are
// compared and searched, never shown; they are secret texts because item texts go through them.
[[nodiscard]] SecretString fold_for_search(std::string_view utf8);

// `fold_for_search(utf8)` appended to `out`, which keeps what it held before; reusing `out` across
// calls allocates only when its capacity grows.
void fold_for_search_into(std::string_view utf8, SecretString& out);

// A folded text with the way back to its source, for marking matches in the text shown.
struct FoldedText {
    SecretString text;
    // `offsets[i]` is the source byte offset of the code point that gave `text[i]`; one more entry
    // at the end holds the source's size. Never decreasing, each at a code point start, so a range
    // [a, b) of `text` came from the source range [offsets[a], offsets[b]).
    std::vector<std::size_t> offsets;
};

// The same bytes as `fold_for_search(utf8)` with their source offsets.
[[nodiscard]] FoldedText fold_with_offsets(std::string_view utf8);

// `fold_with_offsets(utf8)` into `out`, replacing what it held but keeping both capacities.
void fold_with_offsets(std::string_view utf8, FoldedText& out);

}  // namespace vorlamen::vault
