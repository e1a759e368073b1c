/*
 * Checks the text forms of 16-byte secrets and the decoding of one-time password secrets. Both are
 * base32, but with different rules: a code has a prefix, a fixed length and spare bits that must
 * be zero, while an OTP secret may have varying length, padding and stray trailing bits. The
 * tables of accepted and refused spellings mark the border between typing habits that are forgiven
 * and texts that are not a code.
 */
#include "vault/crypto/code_text.h"

#include <gtest/gtest.h>

#include <string>

#include "test_bytes.h"
#include "vault/testing/released_blocks.h"
#include "vector_file.h"

namespace vorlamen::vault {
namespace {

using testing::from_hex;
using testing::hex_array;
using testing::to_bytes;

constexpr std::array<std::uint8_t, 16> zeros{};

TEST(FormatSecretKey, DisplayGroups) {
    EXPECT_EQ(format_secret_key(zeros, "V1").view(), "V1-000000-00000-00000-00000-00000");
    EXPECT_EQ(format_secret_key(zeros, "R1").view(), "R1-000000-00000-00000-00000-00000");
    // Sixteen bytes are 128 bits, which need 26 symbols of five bits, 130 bits in all. The last
    // symbol therefore holds three data bits and two spare ones: 11100 is 28, written W.
    std::array<std::uint8_t, 16> ones;
    ones.fill(0xff);
    // 128 set bits: 25 symbols Z, then the last three bits with two zero bits after them.
    EXPECT_EQ(format_secret_key(ones, "V1").view(), "V1-ZZZZZZ-ZZZZZ-ZZZZZ-ZZZZZ-ZZZZW");
}

TEST(ParseCodeText, AcceptedSpellings) {
    struct Row {
        const char* name;
        std::string text;
    };
    // Literals with hex escapes are split because an escape takes all hex digits that follow it:
    // "\xA0" directly followed by "000000" would be read as one oversized escape.
    const Row rows[] = {
        {"display form", "V1-000000-00000-00000-00000-00000"},
        {"canonical form", "V100000000000000000000000000"},
        {"lower case with spaces", "v1 000000 00000 00000 00000 00000"},
        {"no-break spaces",
         "V1\xC2\xA0"
         "000000\xC2\xA0"
         "00000-00000-00000-00000"},
        {"ideographic spaces",
         "V1\xE3\x80\x80"
         "000000\xE3\x80\x80"
         "00000 00000 00000 00000"},
        {"line breaks and tabs inside the prefix", "V\n1\t000000-00000\r\n00000-00000-00000"},
        {"O and o read as 0", "V1-O00000-o0000-00000-00000-00000"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto parsed = parse_code_text(row.text, "V1");
        ASSERT_TRUE(parsed);
        EXPECT_EQ(to_bytes(*parsed), Bytes(zeros.begin(), zeros.end()));
    }
}

TEST(ParseCodeText, ConfusableLettersReadAsOne) {
    // "1" in the symbols; the confusable spellings of it decode alike.
    const std::string expected = "V1-100000-00000-00000-00000-00000";
    auto one = parse_code_text(expected, "V1");
    ASSERT_TRUE(one);
    for (const char* typed :
         {"V1-I00000-00000-00000-00000-00000", "V1-i00000-00000-00000-00000-00000",
          "V1-L00000-00000-00000-00000-00000", "V1-l00000-00000-00000-00000-00000"}) {
        SCOPED_TRACE(typed);
        auto parsed = parse_code_text(typed, "V1");
        ASSERT_TRUE(parsed);
        EXPECT_EQ(*parsed, *one);
    }
}

TEST(ParseCodeText, RefusedTexts) {
    struct Row {
        const char* name;
        std::string text;
    };
    // The last symbol 1 is 00001, which sets a spare bit; accepting it would give one key several
    // spellings. Look-alike letters are forgiven in the symbols but not in the prefix, and a
    // full-width digit is not folded to its ASCII form.
    const Row rows[] = {
        {"I for the 1 of the prefix", "VI-000000-00000-00000-00000-00000"},
        {"l for the 1 of the prefix", "Vl-000000-00000-00000-00000-00000"},
        {"the letter U", "V1-U00000-00000-00000-00000-00000"},
        {"an en dash",
         "V1\xE2\x80\x93"
         "000000-00000-00000-00000-00000"},
        {"last symbol 1: data-less bit set", "V1-000000-00000-00000-00000-00001"},
        {"27 characters", "V1-000000-00000-00000-00000-0000"},
        {"29 characters", "V1-000000-00000-00000-00000-000000"},
        {"recovery code as a Secret Key", "R1-000000-00000-00000-00000-00000"},
        {"prefix removed", "000000-00000-00000-00000-000000"},
        {"empty", ""},
        {"only separators", " - - "},
        {"invalid UTF-8 byte", "V1-000000-00000-00000-00000-0000\xFF"},
        {"full-width digit", "V1-000000-00000-00000-00000-0000\xEF\xBC\x90"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(parse_code_text(row.text, "V1"));
    }
}

TEST(ParseCodeText, RoundTripsAndWipes) {
    const auto bytes = hex_array<16>("8f0e55a1c3d2b4e6f7081928374655aa");
    // Must exist before the secrets are made, and the inner block must end before the check, so
    // that their release is recorded.
    testing::ReleasedBlocks blocks;
    {
        const SecretString text = format_secret_key(bytes, recovery_code_prefix);
        EXPECT_EQ(text.size(), code_display_length);
        auto parsed = parse_code_text(text.view(), recovery_code_prefix);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(to_bytes(*parsed), Bytes(bytes.begin(), bytes.end()));
        EXPECT_FALSE(parse_code_text(text.view(), secret_key_prefix));
        // Wrong only in its last symbol, so a decoder working from left to right already holds
        // nearly the whole key when it refuses, and that buffer has to be wiped too.
        EXPECT_FALSE(parse_code_text("V1-000000-00000-00000-00000-0000U", secret_key_prefix));
    }
    EXPECT_TRUE(blocks.all_zeroed());
}

TEST(ParseRecoveryCode, NothingIsInvalidRecoveryCode) {
    auto parsed = parse_recovery_code("r1 000000 00000 00000 00000 00000");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->size(), 16u);
    // Well formed apart from its prefix. The result carries an error kind here, where
    // parse_code_text is only checked for having a value.
    auto refused = parse_recovery_code("V1-000000-00000-00000-00000-00000");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), VaultErrorKind::InvalidRecoveryCode);
}

TEST(DecodeOtpSecret, LenientSpellings) {
    // RFC 4648 section 10: "foobar" is "MZXW6YTBOI".
    const Bytes foobar = {'f', 'o', 'o', 'b', 'a', 'r'};
    struct Row {
        const char* name;
        std::string text;
    };
    const Row rows[] = {
        {"upper case", "MZXW6YTBOI"},
        {"lower case in groups of four", "mzxw 6ytb oi"},
        {"padding and dashes", "MZXW-6YTB-OI======"},
        {"no-break space",
         "MZXW\xC2\xA0"
         "6YTBOI"},
        {"set trailing bits", "MZXW6YTBOJ"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto decoded = decode_otp_secret(row.text);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(to_bytes(*decoded), foobar);
    }
}

TEST(DecodeOtpSecret, Refused) {
    // Texts without any symbol are refused instead of giving an empty secret. "M" has five bits,
    // less than a byte, and "MZX" has 15, one byte and seven bits over, a length that base32 never
    // produces.
    for (const char* text : {"", "====", "  ", "MZXW6YTB1", "M", "MZX", "MZXW6Y\xC3\xA9"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(decode_otp_secret(text));
    }
}

}  // namespace
}  // namespace vorlamen::vault
