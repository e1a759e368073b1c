#pragma once

// Substring search for the short texts of list scoring (titles, hosts, addresses), written out
// in place: a library search calls out per candidate position, which costs more than the scan.

#include <cstddef>
#include <string_view>

namespace vorlamen::command {

// Whether `text` holds `needle` byte for byte; an empty needle is in every text.
[[nodiscard]] inline bool holds_text(std::string_view text, std::string_view needle) noexcept {
    if (needle.size() > text.size()) {
        return false;
    }
    if (needle.empty()) {
        return true;
    }
    const char first = needle.front();
    const std::size_t last = text.size() - needle.size();
    for (std::size_t at = 0; at <= last; ++at) {
        if (text[at] != first) {
            continue;
        }
        std::size_t same = 1;
        while (same < needle.size() && text[at + same] == needle[same]) {
            ++same;
        }
        if (same == needle.size()) {
            return true;
        }
    }
    return false;
}

}  // namespace vorlamen::command
