#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string_view>

namespace vorlamen::platform {
namespace {

TEST(Utf8, WellFormedTextOnly) {
    struct Row {
        std::string_view text;
        bool valid;
    };
    const Row rows[] = {
        {"", true},
        {"plain", true},
        {"\xC3\xA9", true},           // é
        {"\xE2\x82\xAC", true},       // €
        {"\xF0\x9F\x94\x91", true},   // a four-byte code point
        {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF, the last one
        {"\xC0\x80", false},          // overlong NUL
        {"\xE0\x80\x80", false},      // overlong three-byte form
        {"\xED\xA0\x80", false},      // a surrogate
        {"\xF4\x90\x80\x80", false},  // past U+10FFFF
        {"\xE2\x82", false},          // cut short
        {"\x80", false},              // a lone continuation byte
        {"a\xC3", false},             // cut at the end
        {"\xC3\xA9\xFF", false},      // a byte that never starts a sequence
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.text));
        EXPECT_EQ(is_utf8(row.text), row.valid);
    }
}

}  // namespace
}  // namespace vorlamen::platform
