#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vorlamen::design {

// The characters that end a value typed into a chip field: comma, semicolon, space, line feed.
inline constexpr std::string_view chip_separators = ",; \n";

// Typed text cut at its separators: the finished values before the last separator (slices of
// the input, in order; empty ones kept) and the unfinished text after it.
struct ChipText {
    std::vector<std::string_view> finished;
    std::string rest;
};

// Never fails and trims nothing. Without a separator, `finished` is empty and `rest` is the
// whole text; otherwise joining `finished` with single separators as they stood, the last
// separator and `rest` rebuilds `text`. One pass over the text; the slices borrow `text`.
[[nodiscard]] ChipText split_chip_text(std::string_view text);

}  // namespace vorlamen::design
