/*
 * Checks the functions that judge eight bytes at once inside one 64-bit word, and the loads that
 * fill such a word. The helpers build a word byte by byte and read one byte of a result mask, so
 * the expected answer comes from plain comparisons.
 */
#include "vault/base/byte_words.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace vorlamen::vault {
namespace {

std::uint64_t word_of(const std::array<std::uint8_t, 8>& bytes) {
    std::uint64_t word = 0;
    // Starts at the last byte, so bytes[0] ends up lowest, at place 0.
    for (int i = 7; i >= 0; --i) {
        word = word << 8 | bytes[i];
    }
    return word;
}

bool high_bit_at(std::uint64_t mask, int place) {
    // The byte must be exactly 0x80 or the answer is false, so a stray lower bit counts as no
    // match.
    return ((mask >> (8 * place)) & 0xFF) == 0x80;
}

// Every byte value at every place, among neighbours at either end of the range a test may
// carry over: a test that lets one byte's sum reach the next fails here.
TEST(ByteWords, EachByteIsJudgedAloneAtEveryPlace) {
    struct Range {
        std::uint8_t low;
        std::uint8_t high;
    };
    constexpr std::array ranges{Range{'0', '9'}, Range{'a', 'f'}, Range{0, 0x7F}, Range{0x7F, 0x7F},
                                Range{0, 0}};
    for (const std::uint8_t neighbour : {0x00, 0x7F, 0x80, 0xFF}) {
        for (int place = 0; place < 8; ++place) {
            for (int value = 0; value < 256; ++value) {
                std::array<std::uint8_t, 8> bytes{};
                bytes.fill(neighbour);
                bytes[place] = static_cast<std::uint8_t>(value);
                const std::uint64_t word = word_of(bytes);
                const bool digit = value >= '0' && value <= '9';
                ASSERT_EQ(high_bit_at(bytes_not_digits(word), place), !digit)
                    << "value " << value << " at " << place << " among " << int{neighbour};
                // The digit check above takes all 256 values, while the range check needs all
                // eight bytes below 0x80. One high neighbour is enough to skip it.
                if (value >= 0x80 || neighbour >= 0x80) {
                    continue;  // outside what the range test accepts
                }
                for (const Range range : ranges) {
                    ASSERT_EQ(high_bit_at(bytes_in_range(word, range.low, range.high), place),
                              value >= range.low && value <= range.high)
                        << "value " << value << " at " << place << " in [" << int{range.low} << ", "
                        << int{range.high} << "]";
                }
            }
        }
    }
}

TEST(ByteWords, LoadsPutTheFirstByteLowest) {
    const char text[] = "0123456789";
    EXPECT_EQ(load_little_endian<8>(text), 0x3736'3534'3332'3130ULL);
    // Reads "6789" from the middle of the text: '6' is 0x36 and lands lowest.
    EXPECT_EQ(load_little_endian<4>(text + 6), 0x3938'3736ULL);
}

}  // namespace
}  // namespace vorlamen::vault
