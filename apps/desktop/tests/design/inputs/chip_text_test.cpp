/*
 * Checks how typed or pasted text is cut into chips: finished pieces, each ended by a separator,
 * and the rest still being typed. The pieces are views into the input, so the input has to outlive
 * the result.
 */
#include "design/inputs/chip_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorlamen::design {
namespace {

TEST(SplitChipText, CutsAtTheLastSeparator) {
    struct Case {
        std::string_view text;
        std::vector<std::string_view> finished;
        std::string_view rest;
    };
    const std::vector<Case> cases = {
        {"a@b.c, d", {"a@b.c", ""}, "d"},
        {"a@b.c", {}, "a@b.c"},
        {"a@b.c ", {"a@b.c"}, ""},
        {"a,,b;", {"a", "", "b"}, ""},
        {",x", {""}, "x"},
        {"a;b\nc d", {"a", "b", "c"}, "d"},
        {"", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        const ChipText split = split_chip_text(c.text);
        EXPECT_EQ(split.finished, c.finished);
        EXPECT_EQ(split.rest, c.rest);
    }
}

TEST(SplitChipText, PiecesAreSlicesThatRebuildTheText) {
    const std::string text = " x@y.z;;w ,v";
    const ChipText split = split_chip_text(text);
    std::string rebuilt;
    for (const std::string_view piece : split.finished) {
        // The pointer bounds show that a piece lies inside the original text and is not a copy.
        ASSERT_GE(piece.data(), text.data());
        ASSERT_LE(piece.data() + piece.size(), text.data() + text.size());
        rebuilt += piece;
        // The character just past a piece is the separator that ended it. The leading space ends
        // an empty piece at offset 0, so `text[0]` is added back.
        rebuilt += text[static_cast<std::size_t>(piece.data() + piece.size() - text.data())];
    }
    EXPECT_EQ(rebuilt + split.rest, text);
}

}  // namespace
}  // namespace vorlamen::design
