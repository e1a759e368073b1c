/*
 * Tests the base64url, base64, base32 and hex codecs against fixed vectors, damaged texts, random
 * bytes and libsodium. A Codec value picks the function to call in a few dispatch helpers, so one
 * table or loop can cover plain, secret and write-into-buffer forms alike. The secret forms are
 * copied into ordinary strings and byte vectors there, which lets a test compare them directly
 * with the plain ones. Random input comes from generators with fixed seeds, so a failure repeats
 * on the next run.
 */
#include "vault/base/encoding.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace vorlamen::vault {

// Stands in the namespace of DecodeError, outside the unnamed one, because gtest finds it by
// argument-dependent lookup.
void PrintTo(const DecodeError& error, std::ostream* out) {
    *out << error.text();
}

namespace {

using namespace std::string_view_literals;
using Reason = DecodeError::Reason;

// Base32, SecretKey and Otp share the base32 functions and differ in the alphabet passed to them.
// The helpers below send these three through their default branch, so a new codec that is not
// base32 needs a case of its own in each.
enum class Codec { Base64Url, Base64, Base32, SecretKey, Otp, Hex };

const char* name_of(Codec codec) {
    switch (codec) {
        case Codec::Base64Url:
            return "base64url";
        case Codec::Base64:
            return "base64";
        case Codec::Base32:
            return "base32";
        case Codec::SecretKey:
            return "secret key base32";
        case Codec::Otp:
            return "one-time-code base32";
        case Codec::Hex:
            return "hex";
    }
    return "";
}

const Base32Alphabet& alphabet_of(Codec codec) {
    switch (codec) {
        case Codec::SecretKey:
            return secret_key_base32;
        case Codec::Otp:
            return otp_secret_base32;
        // The base64 and hex values would land here too, but the callers handle those before
        // asking for an alphabet.
        default:
            return rfc4648_base32;
    }
}

std::string encode(Codec codec, ByteView bytes) {
    switch (codec) {
        case Codec::Base64Url:
            return encode_base64url(bytes);
        case Codec::Base64:
            return encode_base64(bytes);
        case Codec::Hex:
            return encode_hex(bytes);
        default:
            return encode_base32(alphabet_of(codec), bytes);
    }
}

std::string encode_secret(Codec codec, ByteView bytes) {
    switch (codec) {
        case Codec::Base64Url:
            // The view points into a temporary, so the string must be built within the same
            // expression.
            return std::string(encode_base64url_secret(bytes).view());
        case Codec::Base64:
            return std::string(encode_base64_secret(bytes).view());
        case Codec::Hex:
            return std::string(encode_hex_secret(bytes).view());
        default:
            return std::string(encode_base32_secret(alphabet_of(codec), bytes).view());
    }
}

std::expected<Bytes, DecodeError> decode(Codec codec, std::string_view text) {
    switch (codec) {
        case Codec::Base64Url:
            return decode_base64url(text);
        case Codec::Base64:
            return decode_base64(text);
        case Codec::Hex:
            return decode_hex(text);
        default:
            return decode_base32(alphabet_of(codec), text);
    }
}

std::expected<Bytes, DecodeError> decode_secret(Codec codec, std::string_view text) {
    // The lambda's declared return type gives the four calls one common result, so the error check
    // and the copy below are written once.
    auto secret = [&]() -> std::expected<SecretBytes, DecodeError> {
        switch (codec) {
            case Codec::Base64Url:
                return decode_base64url_secret(text);
            case Codec::Base64:
                return decode_base64_secret(text);
            case Codec::Hex:
                return decode_hex_secret(text);
            default:
                return decode_base32_secret(alphabet_of(codec), text);
        }
    }();
    if (!secret) {
        return std::unexpected(secret.error());
    }
    return Bytes(secret->data(), secret->data() + secret->size());
}

// The length bound depends on the number of characters alone, so base32 needs no alphabet here.
std::size_t max_decoded_length(Codec codec, std::size_t text_length) {
    switch (codec) {
        case Codec::Base64Url:
            return base64url_max_decoded_length(text_length);
        case Codec::Base64:
            return base64_max_decoded_length(text_length);
        case Codec::Hex:
            return hex_max_decoded_length(text_length);
        default:
            return base32_max_decoded_length(text_length);
    }
}

// On success the result is the number of bytes written at the front of out, which may be larger
// than that.
std::expected<std::size_t, DecodeError> decode_into(Codec codec, std::string_view text,
                                                    std::span<std::uint8_t> out) {
    switch (codec) {
        case Codec::Base64Url:
            return decode_base64url_into(text, out);
        case Codec::Base64:
            return decode_base64_into(text, out);
        case Codec::Hex:
            return decode_hex_into(text, out);
        default:
            return decode_base32_into(alphabet_of(codec), text, out);
    }
}

// The round-trip test loops over this list, so a codec left out of it is not tried there.
constexpr Codec all_codecs[] = {Codec::Base64Url, Codec::Base64, Codec::Base32,
                                Codec::SecretKey, Codec::Otp,    Codec::Hex};

Bytes bytes_of(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// The same base32 text written with the Secret Key symbols: each symbol keeps its value.
std::string to_key_symbols(std::string_view standard) {
    std::string out;
    for (const char c : standard) {
        // M stands at place 12 of the standard symbols and becomes the key symbol at place 12. The
        // text must hold standard symbols alone, without padding: find returns npos for anything
        // else, and that is no valid index.
        out += secret_key_base32.symbols[rfc4648_base32.symbols.find(c)];
    }
    return out;
}

// RFC 4648 section 10 test vectors (base16 in lower case, base32 and base64url without padding).
struct Rfc4648Row {
    const char* bytes;
    const char* base64;
    const char* base32;
    const char* base16;
};
// Lengths 0 to 6 reach every remainder of the 3-byte base64 group and the 5-byte base32 group. The
// byte 'f' is 0x66, or 01100110: in groups of five bits, filled with zeros, that is 01100 11000,
// values 12 and 24, so "MY".
constexpr Rfc4648Row rfc4648_rows[] = {
    {"", "", "", ""},
    {"f", "Zg==", "MY", "66"},
    {"fo", "Zm8=", "MZXQ", "666f"},
    {"foo", "Zm9v", "MZXW6", "666f6f"},
    {"foob", "Zm9vYg==", "MZXW6YQ", "666f6f62"},
    {"fooba", "Zm9vYmE=", "MZXW6YTB", "666f6f6261"},
    {"foobar", "Zm9vYmFy", "MZXW6YTBOI", "666f6f626172"},
};

TEST(Codecs, Rfc4648VectorsBothWays) {
    for (const Rfc4648Row& row : rfc4648_rows) {
        SCOPED_TRACE(row.bytes);
        std::string base64url = row.base64;
        // Dropping the padding is enough to get base64url, since none of these vectors holds + or
        // /, the two symbols that differ.
        base64url.erase(std::remove(base64url.begin(), base64url.end(), '='), base64url.end());
        const std::pair<Codec, std::string> texts[] = {
            {Codec::Base64Url, base64url},
            {Codec::Base64, row.base64},
            {Codec::Base32, row.base32},
            {Codec::Otp, row.base32},
            {Codec::SecretKey, to_key_symbols(row.base32)},
            {Codec::Hex, row.base16},
        };
        for (const auto& [codec, text] : texts) {
            SCOPED_TRACE(name_of(codec));
            EXPECT_EQ(encode(codec, as_bytes(row.bytes)), text);
            EXPECT_EQ(decode(codec, text), bytes_of(row.bytes));
        }
    }
}

TEST(Codecs, DecodesSmallTexts) {
    struct Row {
        const char* name;
        Codec codec;
        std::string_view text;
        Bytes bytes;
    };
    // "-_8" has the values 62, 63 and 60: 111110 111111 111100 gives 0xfb, 0xff and two spare zero
    // bits. "I0" reads as 1 and 0, so 00001 00000 gives 0x08. "MZ" is 01100 11001, which gives
    // 0x66 and leaves 01; the one-time-code alphabet accepts that, while plain base32 refuses the
    // same text in the next test.
    const Row rows[] = {
        {"one byte", Codec::Base64Url, "QQ", {0x41}},
        {"url symbols", Codec::Base64Url, "-_8", {0xfb, 0xff}},
        {"standard symbols", Codec::Base64, "+/8=", {0xfb, 0xff}},
        {"O reads as 0", Codec::SecretKey, "OO", {0x00}},
        {"I reads as 1", Codec::SecretKey, "I0", {0x08}},
        {"L reads as 1", Codec::SecretKey, "L0", {0x08}},
        {"set trailing bits ignored", Codec::Otp, "MZ", {0x66}},
        {"all trailing bits set", Codec::Otp, "MZXW7", {0x66, 0x6f, 0x6f}},
        {"every hex digit",
         Codec::Hex,
         "0123456789abcdef",
         {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(decode(row.codec, row.text), row.bytes);
    }
}

// The rows also fix the order of the checks: length first, then characters from the front, then
// trailing bits. That is why "=" is a wrong length and "QR=" an outside character, although R
// alone would fail for its trailing bits.
TEST(Codecs, RefusesWithReasonAndPosition) {
    struct Row {
        const char* name;
        Codec codec;
        std::string_view text;
        DecodeError error;
    };
    // A wrong length is reported at the last character, so five characters give 4. Base32 lengths
    // of 8k+1, 8k+3 and 8k+6 are wrong because their last symbol completes no byte: three symbols
    // carry 15 bits, one byte and 7 bits over. In "QR" the R is 17, or 010001, and its four low
    // bits should be zero. The zero-byte row passes its length, as a plain literal would end at
    // that byte.
    const Row rows[] = {
        {"4k+1 of one", Codec::Base64Url, "A", {Reason::WrongLength, 0}},
        {"4k+1 of five", Codec::Base64Url, "AAAAA", {Reason::WrongLength, 4}},
        {"length before characters", Codec::Base64Url, "=", {Reason::WrongLength, 0}},
        {"padding", Codec::Base64Url, "AA==", {Reason::OutsideAlphabet, 2}},
        {"standard symbol", Codec::Base64Url, "AB+/", {Reason::OutsideAlphabet, 2}},
        {"space", Codec::Base64Url, "AAA ", {Reason::OutsideAlphabet, 3}},
        {"line feed", Codec::Base64Url, "AAAA\nA", {Reason::OutsideAlphabet, 4}},
        {"non-ASCII byte", Codec::Base64Url, "A\xff", {Reason::OutsideAlphabet, 1}},
        {"zero byte", Codec::Base64Url, std::string_view("AAA\0", 4), {Reason::OutsideAlphabet, 3}},
        {"trailing bits of 4k+2", Codec::Base64Url, "QR", {Reason::NonZeroTrailingBits, 1}},
        {"trailing bits of 4k+3", Codec::Base64Url, "AAB", {Reason::NonZeroTrailingBits, 2}},
        {"characters before trailing bits", Codec::Base64Url, "QR=", {Reason::OutsideAlphabet, 2}},

        {"not a multiple of 4", Codec::Base64, "Zg=", {Reason::WrongLength, 2}},
        {"unpadded", Codec::Base64, "Zg", {Reason::WrongLength, 1}},
        {"three padding characters", Codec::Base64, "Z===", {Reason::OutsideAlphabet, 1}},
        {"only padding", Codec::Base64, "====", {Reason::OutsideAlphabet, 0}},
        {"padding inside", Codec::Base64, "Zm=v", {Reason::OutsideAlphabet, 2}},
        {"padding then more", Codec::Base64, "Zg==Zg==", {Reason::OutsideAlphabet, 2}},
        {"url symbols", Codec::Base64, "-_8=", {Reason::OutsideAlphabet, 0}},
        {"trailing bits before ==", Codec::Base64, "Zh==", {Reason::NonZeroTrailingBits, 1}},
        {"trailing bits before =", Codec::Base64, "Zm9=", {Reason::NonZeroTrailingBits, 2}},

        {"8k+1", Codec::Base32, "M", {Reason::WrongLength, 0}},
        {"8k+3", Codec::Base32, "MZX", {Reason::WrongLength, 2}},
        {"8k+6", Codec::Base32, "MZXW6YTBOIMZXW", {Reason::WrongLength, 13}},
        {"lower case", Codec::Base32, "my", {Reason::OutsideAlphabet, 0}},
        {"digit outside", Codec::Base32, "MZXW1", {Reason::OutsideAlphabet, 4}},
        {"padding", Codec::Base32, "MZXW6YQ=", {Reason::OutsideAlphabet, 7}},
        {"trailing bits", Codec::Base32, "MZ", {Reason::NonZeroTrailingBits, 1}},
        {"lengths still checked", Codec::Otp, "MZX", {Reason::WrongLength, 2}},
        {"symbols still checked", Codec::Otp, "MZXW1", {Reason::OutsideAlphabet, 4}},
        {"U is no symbol", Codec::SecretKey, "0U", {Reason::OutsideAlphabet, 1}},
        {"readings are upper case", Codec::SecretKey, "o0", {Reason::OutsideAlphabet, 0}},
        {"trailing bit in the last symbol",
         Codec::SecretKey,
         "01",
         {Reason::NonZeroTrailingBits, 1}},

        {"odd length", Codec::Hex, "abc", {Reason::WrongLength, 2}},
        {"one digit", Codec::Hex, "6", {Reason::WrongLength, 0}},
        {"upper case", Codec::Hex, "666F", {Reason::OutsideAlphabet, 3}},
        {"past f", Codec::Hex, "0g", {Reason::OutsideAlphabet, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SCOPED_TRACE(name_of(row.codec));
        EXPECT_EQ(decode(row.codec, row.text), std::unexpected(row.error));
        // The secret decoder must give the same reason and position as the plain one.
        EXPECT_EQ(decode_secret(row.codec, row.text), std::unexpected(row.error));
    }
}

// Long texts are read in blocks: a refused character is found at its place in any block, the
// first of several is the one named, and the last partial block is read as before.
TEST(Codecs, RefusesInsideLongTextsAtThePosition) {
    std::mt19937 generator(4648);
    // 150 bytes are 50 whole groups of three, so both codecs write 200 characters and base64 adds
    // no padding. Each of the 200 places therefore holds a symbol that can be damaged.
    Bytes bytes(150);
    for (auto& b : bytes) {
        b = static_cast<std::uint8_t>(generator());
    }
    for (const Codec codec : {Codec::Base64Url, Codec::Base64}) {
        SCOPED_TRACE(name_of(codec));
        const std::string text = encode(codec, bytes);
        ASSERT_EQ(decode(codec, text), bytes);
        for (std::size_t at = 0; at < text.size(); ++at) {
            SCOPED_TRACE(at);
            // An ASCII character that is no symbol, a byte that is negative where char is signed,
            // and the zero byte.
            for (const char refused : {'.', '\xff', '\0'}) {
                std::string damaged = text;
                damaged[at] = refused;
                const DecodeError error{Reason::OutsideAlphabet, at};
                EXPECT_EQ(decode(codec, damaged), std::unexpected(error));
                // A second fault 70 characters further on must not change the reported place. With
                // 200 characters this applies to places 0 to 129.
                if (at + 70 < text.size()) {
                    damaged[at + 70] = refused;
                    EXPECT_EQ(decode_secret(codec, damaged), std::unexpected(error));
                }
            }
        }
    }
}

TEST(Codecs, ErrorTextsNameReasonAndPosition) {
    EXPECT_EQ((DecodeError{Reason::WrongLength, 4}).text(), "wrong length at 4");
    EXPECT_EQ((DecodeError{Reason::OutsideAlphabet, 2}).text(),
              "a character outside the alphabet at 2");
    EXPECT_EQ((DecodeError{Reason::NonZeroTrailingBits, 1}).text(), "non-zero trailing bits at 1");
}

TEST(SecretKeyBase32, SixteenBytesUseTheEightClosingSymbols) {
    const Bytes zeros(16, 0);
    EXPECT_EQ(encode_base32(secret_key_base32, zeros), std::string(26, '0'));

    // 26 symbols carry 130 bits, so only symbols whose two low bits are zero may close the text.
    for (const char last : secret_key_base32.symbols) {
        SCOPED_TRACE(std::string(1, last));
        const std::string text = std::string(25, '0') + last;
        const auto decoded = decode_base32(secret_key_base32, text);
        // These eight symbols are the ones with values 0, 4, 8 and so on up to 28. C is 12, or
        // 01100, and ends in two zero bits, so it may stand last; any other symbol is refused at
        // its index, 25.
        if (std::string_view("048CGMRW").find(last) != std::string_view::npos) {
            ASSERT_TRUE(decoded.has_value());
            EXPECT_EQ(decoded->size(), 16u);
            EXPECT_EQ(encode_base32(secret_key_base32, *decoded), text);
        } else {
            EXPECT_EQ(decoded, std::unexpected(DecodeError{Reason::NonZeroTrailingBits, 25}));
        }
    }
}

TEST(SecretKeyBase32, ConfusableLettersReadAsDigits) {
    // The text is 26 symbols long, the length for 16 bytes. It closes with 0 because a final 1 is
    // 00001 and would leave a trailing bit set.
    const std::string canonical = "10" + std::string(23, '1') + "0";
    const auto expected = decode_base32(secret_key_base32, canonical);
    ASSERT_TRUE(expected.has_value());
    for (const char* typed : {"IO", "LO", "1O", "I0"}) {
        SCOPED_TRACE(typed);
        std::string text = canonical;
        text[0] = typed[0];
        text[25] = typed[1];
        // Replaces the 23 ones in the middle, so the reading is tried at those places as well as
        // at the front. For "1O" this changes nothing, and the last symbol alone differs from the
        // canonical text.
        std::replace(text.begin() + 2, text.end() - 1, '1', typed[0]);
        const auto decoded = decode_base32(secret_key_base32, text);
        EXPECT_EQ(decoded, expected);
        // The extra readings are input only: the text written back is the canonical one.
        EXPECT_EQ(encode_base32(secret_key_base32, *decoded), canonical);
    }
}

TEST(Codecs, RoundTripsRandomBytes) {
    std::mt19937 generator(20240611);
    for (const Codec codec : all_codecs) {
        SCOPED_TRACE(name_of(codec));
        // Starts with the empty input and goes through every remainder of the group sizes many
        // times, with several whole groups before it.
        for (std::size_t length = 0; length <= 70; ++length) {
            SCOPED_TRACE(length);
            Bytes bytes(length);
            for (auto& b : bytes) {
                b = static_cast<std::uint8_t>(generator());
            }
            const std::string text = encode(codec, bytes);
            EXPECT_EQ(encode_secret(codec, bytes), text);
            EXPECT_EQ(decode(codec, text), bytes);
            EXPECT_EQ(decode_secret(codec, text), bytes);
            // Without padding, a valid text length belongs to one byte length, so the bound is
            // exact. With padding, 1, 2 and 3 bytes all take four characters, and the length can
            // only be an upper bound.
            if (codec != Codec::Base64) {
                EXPECT_EQ(max_decoded_length(codec, text.size()), length);
            } else {
                EXPECT_LE(length, max_decoded_length(codec, text.size()));
            }
        }
    }
}

// Whatever a decoder had written before it found the fault (it may be a secret) is wiped.
TEST(Codecs, FailedDecodeIntoWipesTheOutput) {
    struct Row {
        const char* name;
        Codec codec;
        std::string text;
        bool small_output;
    };
    // The texts are long and their fault sits at or near the end, so much is decoded before it is
    // found. Symbols with all bits set decode to 0xff, which makes any byte left behind show up.
    // The lengths themselves are valid: 401 characters plus "=" make 402, which is 4k+2, so the
    // fault is the character and not the length.
    const Row rows[] = {
        {"base64url, bad last character", Codec::Base64Url, std::string(401, '_') + "=", false},
        {"base64url, trailing bits", Codec::Base64Url, std::string(403, '_'), false},
        {"base64url, output too small", Codec::Base64Url, std::string(400, '_'), true},
        {"base64, padding inside", Codec::Base64, std::string(402, '/') + "=A", false},
        {"base64, trailing bits", Codec::Base64, std::string(402, '/') + "==", false},
        {"base32, bad last character", Codec::Base32, std::string(407, '7') + "1", false},
        {"base32, trailing bits", Codec::SecretKey, std::string(402, 'Z'), false},
        {"hex, bad last character", Codec::Hex, std::string(401, 'f') + "F", false},
        {"hex, output too small", Codec::Hex, std::string(400, 'f'), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::size_t room = max_decoded_length(row.codec, row.text.size());
        // The 0xaa filling is not zero either, so a byte the decoder neither wrote nor wiped fails
        // the check at the end.
        std::vector<std::uint8_t> out(row.small_output ? room - 1 : room, 0xaa);
        const auto result = decode_into(row.codec, row.text, out);
        ASSERT_FALSE(result.has_value());
        if (row.small_output) {
            // The texts of these rows are valid; a buffer one byte short is reported as a wrong
            // length at the last character.
            EXPECT_EQ(result.error(), (DecodeError{Reason::WrongLength, row.text.size() - 1}));
        }
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::uint8_t b) { return b == 0; }));
    }
}

TEST(Codecs, DecodeIntoFillsTheFrontOfALargerBuffer) {
    std::vector<std::uint8_t> out(8, 0xaa);
    ASSERT_EQ(decode_base64_into("Zm8=", out), 2u);
    EXPECT_EQ(out[0], 'f');
    EXPECT_EQ(out[1], 'o');
    // Two bytes were decoded, and the byte after them keeps its filling: success leaves the rest
    // of the buffer alone.
    EXPECT_EQ(out[2], 0xaa);
}

// gtest runs suites whose names end in DeathTest before the others.
TEST(CodecsDeathTest, MisuseStopsTheProgram) {
    const std::uint8_t bytes[] = {1, 2, 3};
    // Five characters are too few for the hex text of three bytes, which needs 6, and too many for
    // base64url, which needs 4. Both calls stop, so the size must match exactly and a larger
    // buffer is refused too.
    char out[5];
    EXPECT_DEATH(encode_hex_into(bytes, out), "the output buffer does not have the encoded length");
    EXPECT_DEATH(encode_base64url_into(bytes, out), "the output buffer");
    const Base32Alphabet repeated{"AACDEFGHIJKLMNOPQRSTUVWXYZ234567", "", "", false};
    EXPECT_DEATH((void)decode_base32(repeated, "AA"), "not a valid base32 specification");
}

TEST(Base32Alphabet, ValidityCheck) {
    struct Row {
        const char* name;
        Base32Alphabet alphabet;
        bool valid;
    };
    // The second string lists extra characters to accept and the third the symbol each one reads
    // as, place by place. So "ab" with "AB" is valid, "01" with "O" leaves 1 without a partner,
    // and "0" with "1" fails because 1 is not among the symbols.
    const Row rows[] = {
        {"the key alphabet", secret_key_base32, true},
        {"31 symbols", {"ABCDEFGHIJKLMNOPQRSTUVWXYZ23456", "", "", false}, false},
        {"repeated symbol", {"AACDEFGHIJKLMNOPQRSTUVWXYZ234567", "", "", false}, false},
        {"non-ASCII symbol", {"ABCDEFGHIJKLMNOPQRSTUVWXYZ23456\xc3", "", "", false}, false},
        {"reading of a symbol", {"ABCDEFGHIJKLMNOPQRSTUVWXYZ234567", "A", "B", false}, false},
        {"reading as no symbol", {"ABCDEFGHIJKLMNOPQRSTUVWXYZ234567", "0", "1", false}, false},
        {"unpaired reading", {"ABCDEFGHIJKLMNOPQRSTUVWXYZ234567", "01", "O", false}, false},
        {"lower-case readings", {"ABCDEFGHIJKLMNOPQRSTUVWXYZ234567", "ab", "AB", false}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(is_valid_base32_alphabet(row.alphabet), row.valid);
    }
}

// libsodium's codecs as the independent reference: the same text for the same bytes, and the same
// verdict on random and mutated texts (no ignored characters, the whole text consumed).
class AgainstLibsodium : public ::testing::Test {
  protected:
    // sodium_init returns 1 when the library is already set up, as it is from the second test on,
    // and -1 on failure.
    void SetUp() override { ASSERT_GE(sodium_init(), 0); }

    static std::string sodium_base64(ByteView bytes, int variant) {
        // The length includes the closing zero byte, which the resize below removes. One byte in
        // the padded variant takes 5, and 4 characters remain.
        std::string out(sodium_base64_ENCODED_LEN(bytes.size(), variant), '\0');
        sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), variant);
        out.resize(out.size() - 1);
        return out;
    }

    static std::optional<Bytes> sodium_decode(std::string_view text, int variant) {
        Bytes out(text.size() + 1);  // room to spare, and never a null buffer
        std::size_t length = 0;
        // The first null pointer names no characters to ignore. The second gives no place to
        // report where reading stopped, which makes libsodium fail when part of the text is left
        // over.
        if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length,
                              nullptr, variant) != 0) {
            return std::nullopt;
        }
        out.resize(length);
        return out;
    }

    Bytes random_bytes(std::size_t length) {
        Bytes bytes(length);
        for (auto& b : bytes) {
            b = static_cast<std::uint8_t>(generator_());
        }
        return bytes;
    }

    // Gives 0 up to bound - 1, so bound must not be 0.
    std::size_t below(std::size_t bound) { return generator_() % bound; }

    static bool has_non_ascii(std::string_view text) {
        return std::any_of(text.begin(), text.end(),
                           [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    }

    // gtest builds a new fixture object for each test, so each one starts the same sequence,
    // whichever tests ran before it.
    std::mt19937 generator_{4648};
};

TEST_F(AgainstLibsodium, EncodesTheSameText) {
    for (std::size_t length = 0; length < 200; ++length) {
        SCOPED_TRACE(length);
        const Bytes bytes = random_bytes(length);
        EXPECT_EQ(encode_base64url(bytes),
                  sodium_base64(bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING));
        EXPECT_EQ(encode_base64(bytes), sodium_base64(bytes, sodium_base64_VARIANT_ORIGINAL));
        // sodium_bin2hex writes a closing zero byte as well; pop_back takes it off again.
        std::string hex(bytes.size() * 2 + 1, '\0');
        sodium_bin2hex(hex.data(), hex.size(), bytes.data(), bytes.size());
        hex.pop_back();
        EXPECT_EQ(encode_hex(bytes), hex);
    }
}

TEST_F(AgainstLibsodium, ReadsNonAsciiBytesAsASymbolWhereWeRefuseThem) {
    // The one known difference, shown so that a libsodium that mends it is noticed.
    EXPECT_EQ(sodium_decode("\x80"
                            "AAA",
                            sodium_base64_VARIANT_URLSAFE_NO_PADDING),
              sodium_decode("_AAA", sodium_base64_VARIANT_URLSAFE_NO_PADDING));
    // The literal is split because a hex escape takes in all hex digits that follow, and A is one.
    EXPECT_EQ(decode_base64url("\x80"
                               "AAA"),
              std::unexpected(DecodeError{Reason::OutsideAlphabet, 0}));
}

TEST_F(AgainstLibsodium, AcceptsAndRefusesTheSameTexts) {
    struct Variant {
        const char* name;
        int sodium_variant;
        std::string (*encode)(ByteView);
        std::expected<Bytes, DecodeError> (*decode)(std::string_view);
    };
    const Variant variants[] = {
        {"base64url", sodium_base64_VARIANT_URLSAFE_NO_PADDING, encode_base64url, decode_base64url},
        {"base64", sodium_base64_VARIANT_ORIGINAL, encode_base64, decode_base64},
    };
    // Symbols of both alphabets, padding, and a few characters of neither.
    const std::string_view pool = "AQZagz09+/-_=== \n.\0\xff"sv;
    for (const Variant& variant : variants) {
        SCOPED_TRACE(variant.name);
        std::size_t accepted = 0;
        for (int round = 0; round < 20000; ++round) {
            std::string text;
            if (round % 2 == 0) {
                const std::size_t length = below(12);
                for (std::size_t i = 0; i < length; ++i) {
                    // The pool holds = three times, so padding comes up three times as often as
                    // any other character. Its sv suffix keeps the characters after the zero byte.
                    text += pool[below(pool.size())];
                }
            } else {
                // One edit of a valid text: a replaced, removed or added character.
                text = variant.encode(random_bytes(below(10)));
                // The place may be one past the end, where a character can still be added.
                // Replacing or removing there does nothing, so the text stays valid.
                const std::size_t at = below(text.size() + 1);
                const char c = pool[below(pool.size())];
                switch (below(3)) {
                    case 0:
                        if (at < text.size()) {
                            text[at] = c;
                        }
                        break;
                    case 1:
                        if (at < text.size()) {
                            text.erase(at, 1);
                        }
                        break;
                    default:
                        text.insert(at, 1, c);
                }
            }
            SCOPED_TRACE(text);
            const auto ours = variant.decode(text);
            if (has_non_ascii(text)) {
                // libsodium 1.0.18 reads every byte from 0x80 up as the symbol of value 63 (its
                // char is signed and its masks expect 0 to 255); those bytes are no symbols.
                EXPECT_FALSE(ours.has_value());
                // No comparison for these texts, as the two decoders are known to differ on them.
                // They do not count as accepted.
                continue;
            }
            const auto theirs = sodium_decode(text, variant.sodium_variant);
            // Stops on the first disagreement, so theirs holds a value whenever ours does and can
            // be read below.
            ASSERT_EQ(ours.has_value(), theirs.has_value());
            if (ours) {
                ++accepted;
                EXPECT_EQ(*ours, *theirs);
                // Encoding the result must give back the very same text: no two accepted texts
                // stand for the same bytes.
                EXPECT_EQ(variant.encode(*ours), text);
            }
        }
        // Both verdicts must have come up often for the comparison to mean something.
        EXPECT_GT(accepted, 2000u);
        EXPECT_LT(accepted, 18000u);
    }
}

}  // namespace
}  // namespace vorlamen::vault
