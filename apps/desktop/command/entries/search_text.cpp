/*
 * Folds text for the list's search and finds a word in it. `find_word` picks its route by word
 * length, a 16-byte filter with a plain tail or `memmem`, and `contains_word` is its yes-or-no
 * form. The compare is bytewise, so text and word must be folded alike.
 */
#include "command/entries/search_text.h"

#include <emmintrin.h>

#include <string.h>
#include <cstring>

#include "vault/base/search_fold.h"

namespace vorlamen::command {

void append_folded(vault::SecretString& out, std::string_view text) {
    vault::fold_for_search_into(text, out);
}

std::size_t find_word(std::string_view text, std::string_view word) noexcept {
    const std::size_t n = word.size();
    if (n == 0) {
        return 0;
    }
    if (n > text.size()) {
        return std::string_view::npos;
    }
    const char* s = text.data();
    std::size_t i = 0;
    if (n <= 16) {
        // SSE2 is part of the x86-64 baseline: compare the word's first and last byte at 16
        // candidate positions at once, and confirm each candidate with a plain compare.
        const __m128i first = _mm_set1_epi8(word.front());
        const __m128i last = _mm_set1_epi8(word.back());
        // The second load reads up to byte i + n + 14, and the bound keeps that inside the text.
        // With n = 3 and 20 bytes one block runs (18 <= 20), leaving positions 16 and 17 to the
        // tail.
        for (; i + n - 1 + 16 <= text.size(); i += 16) {
            const __m128i at_first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            const __m128i at_last =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + n - 1));
            auto mask = static_cast<unsigned>(_mm_movemask_epi8(
                _mm_and_si128(_mm_cmpeq_epi8(first, at_first), _mm_cmpeq_epi8(last, at_last))));
            while (mask != 0) {
                // The lowest set bit is the earliest position, so the first occurrence wins.
                const unsigned bit = static_cast<unsigned>(__builtin_ctz(mask));
                // The filter has already settled words of one or two bytes; for n = 1 the length n
                // - 2 would wrap.
                if (n <= 2 || std::memcmp(s + i + bit + 1, word.data() + 1, n - 2) == 0) {
                    return i + bit;
                }
                mask &= mask - 1;
            }
        }
    }
    if (n <= 16) {
        // The last positions, fewer than 16: a plain compare, cheaper here than memmem's set-up.
        for (; i + n <= text.size(); ++i) {
            if (s[i] == word.front() && std::memcmp(s + i + 1, word.data() + 1, n - 1) == 0) {
                return i;
            }
        }
        return std::string_view::npos;
    }
    const void* found = ::memmem(s + i, text.size() - i, word.data(), n);
    return found == nullptr ? std::string_view::npos
                            : static_cast<std::size_t>(static_cast<const char*>(found) - s);
}

bool contains_word(std::string_view text, std::string_view word) noexcept {
    return find_word(text, word) != std::string_view::npos;
}

}  // namespace vorlamen::command
