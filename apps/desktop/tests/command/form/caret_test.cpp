#include "command/form/caret.h"

#include <gtest/gtest.h>
#include <unicode/ustring.h>

#include <string>

namespace vorlamen::command::form {
namespace {

// UTF-16 length of a UTF-8 prefix by ICU, independently of Qt's decoder.
qsizetype icu_utf16_length(std::string_view utf8) {
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8(nullptr, 0, &length, utf8.data(), static_cast<int32_t>(utf8.size()), &status);
    return length;
}

TEST(Caret, ConvertsBetweenUtf16AndUtf8AtCodePoints) {
    struct Row {
        const char* name;
        std::string_view utf8;
        qsizetype utf16;  // a caret in the line edit
        std::size_t bytes;
    };
    const Row rows[] = {
        {"ASCII", "jane doe", 4, 4},
        {"two-byte letter", "straße", 6, 7},
        {"after the script A", "𝒜straße", 2, 4},
        {"inside its surrogate pair", "𝒜straße", 1, 0},
        {"end of an upper-cased text", "STRASSE", 7, 7},
        {"past the end", "ab", 9, 2},
        {"before the start", "ab", -1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString text = QString::fromUtf8(row.utf8.data(), qsizetype(row.utf8.size()));
        EXPECT_EQ(utf8_caret(text, row.utf16), row.bytes);
        const qsizetype back = utf16_caret(row.utf8, row.bytes);
        EXPECT_EQ(back, icu_utf16_length(row.utf8.substr(0, row.bytes)));
    }
    // A byte offset inside a sequence goes back to its code point's start.
    EXPECT_EQ(utf16_caret("a𝒜b", 3), 1);
    EXPECT_EQ(utf16_caret("a𝒜b", 5), 3);
}

}  // namespace
}  // namespace vorlamen::command::form
