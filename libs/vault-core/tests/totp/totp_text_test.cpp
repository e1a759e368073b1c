/*
 * Checks how otpauth links and bare base32 secrets become a TotpRecord, and how a record becomes a
 * link again. The two reading tests walk tables whose rows pair a text with either the expected
 * fields or the expected error, and hand each result to check. The writing tests read their links
 * back with read_otpauth_uri and demand an equal record. The last test pins the numbers and two of
 * the texts of TotpError.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "vault/base/bytes.h"
#include "vault/item/totp_record.h"
#include "vault/totp/totp.h"

namespace vorlamen::vault {
namespace {

// "12345678901234567890" (the RFC 6238 SHA-1 seed) in RFC 4648 base32.
constexpr std::string_view seed_base32 = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ";
// Must stay the decoded form of seed_base32, since rows compare the decoded secret with it.
constexpr std::string_view seed = "12345678901234567890";

// The defaults are what the reader fills in when a link carries just a secret, so Expected{}
// stands for that case and a row names only the fields that differ.
struct Expected {
    std::string_view secret = seed;
    TotpAlgorithm algorithm = TotpAlgorithm::SHA1;
    std::uint8_t digits = 6;
    std::uint32_t period = 30;
};

struct Row {
    const char* name;
    std::string text;
    std::expected<Expected, TotpError> expected;
};

// A failed ASSERT returns from check alone, so the calling loop goes on with the next row.
void check(const Row& row, const std::expected<TotpRecord, TotpError>& got) {
    SCOPED_TRACE(row.name);
    if (!row.expected) {
        ASSERT_FALSE(got.has_value());
        EXPECT_EQ(got.error(), row.expected.error());
        return;
    }
    ASSERT_TRUE(got.has_value()) << describe(got.error());
    EXPECT_EQ(got->secret(), SecretBytes(as_bytes(row.expected->secret)));
    EXPECT_EQ(got->algorithm(), row.expected->algorithm);
    EXPECT_EQ(got->digits(), row.expected->digits);
    EXPECT_EQ(got->period(), row.expected->period);
}

// The query is appended as it is, so rows must do their own percent-encoding.
std::string link(std::string_view query) {
    return "otpauth://totp/Example:alice?" + std::string(query);
}

// Errors come in two stages. While walking the pairs, the first one that cannot be read ends the
// walk; afterwards the presence of a secret is checked, then the ranges. So digits=300, too big
// for 8 bits, wins over a later algorithm=MD5, while digits=9 is readable and loses to a missing
// secret.
TEST(ReadOtpauthUri, ReadsPairsInOrderAndTheFirstBadOneDecides) {
    const std::string secret = "secret=" + std::string(seed_base32);
    // A raw + in a query decodes to a space, so digits=+7 reads as " 7" and fails, while %2B7
    // reads as +7 and gives 7. With digits=255 and period=0 both values are readable and out of
    // range, and the digits are the ones reported.
    const Row rows[] = {
        {"only a secret takes the defaults", link(secret), Expected{}},
        {"letter case of scheme, host and keys is free",
         "OTPAUTH://TOTP/x?SECRET=" + std::string(seed_base32) + "&Digits=8",
         Expected{.digits = 8}},
        {"all four pairs", link(secret + "&algorithm=SHA512&digits=7&period=45"),
         Expected{.algorithm = TotpAlgorithm::SHA512, .digits = 7, .period = 45}},
        {"algorithm in lower case", link(secret + "&algorithm=sha256"),
         Expected{.algorithm = TotpAlgorithm::SHA256}},
        {"secret in lower case with spaces and padding",
         link("secret=gezd%20gnbv-gy3t+qojq-GEZDGNBVGY3TQOJQ%3D%3D"), Expected{}},
        {"an unencoded + reads as a space, not a sign", link(secret + "&digits=+7"),
         std::unexpected(TotpError::BadDigits)},
        {"one leading + before a number", link(secret + "&digits=%2B7&period=%2B45"),
         Expected{.digits = 7, .period = 45}},
        {"two leading +", link(secret + "&digits=%2B%2B7"), std::unexpected(TotpError::BadDigits)},
        {"a lone +", link(secret + "&period=%2B"), std::unexpected(TotpError::BadPeriod)},
        {"a later secret replaces an earlier", link("secret=AAAA&" + secret), Expected{}},
        {"issuer and unknown keys are ignored", link("issuer=Example&image=x&" + secret),
         Expected{}},
        {"the label is not read", "otpauth://totp/%ZZ?" + secret, Expected{}},
        {"host hotp", "otpauth://hotp/x?" + secret, std::unexpected(TotpError::NotOtpauth)},
        {"no host", "otpauth:totp?" + secret, std::unexpected(TotpError::NotOtpauth)},
        {"another scheme", "https://totp/x?" + secret, std::unexpected(TotpError::NotOtpauth)},
        {"not a URL", "otpauth://totp:99999/x?" + secret, std::unexpected(TotpError::NotOtpauth)},
        {"no secret", link("digits=6"), std::unexpected(TotpError::BadSecret)},
        {"an empty secret", link("secret="), std::unexpected(TotpError::BadSecret)},
        {"a secret outside base32", link("secret=GEZ1"), std::unexpected(TotpError::BadSecret)},
        {"MD5", link(secret + "&algorithm=MD5"), std::unexpected(TotpError::BadAlgorithm)},
        {"an empty algorithm", link(secret + "&algorithm="),
         std::unexpected(TotpError::BadAlgorithm)},
        {"digits 9 fails at the bounds", link(secret + "&digits=9"),
         std::unexpected(TotpError::BadDigits)},
        {"digits 300 fails while reading, before a bad algorithm",
         link(secret + "&digits=300&algorithm=MD5"), std::unexpected(TotpError::BadDigits)},
        {"a bad algorithm before digits 300", link(secret + "&algorithm=MD5&digits=300"),
         std::unexpected(TotpError::BadAlgorithm)},
        {"digits 255 is read, then bounded", link(secret + "&digits=255&period=0"),
         std::unexpected(TotpError::BadDigits)},
        {"digits not a number", link(secret + "&digits=6a"), std::unexpected(TotpError::BadDigits)},
        {"period 0", link(secret + "&period=0"), std::unexpected(TotpError::BadPeriod)},
        {"period 601", link(secret + "&period=601"), std::unexpected(TotpError::BadPeriod)},
        {"period 600", link(secret + "&period=600"), Expected{.period = 600}},
        {"period past 32 bits", link(secret + "&period=4294967296"),
         std::unexpected(TotpError::BadPeriod)},
        {"period of 2^32-1 is read, then bounded", link(secret + "&period=4294967295"),
         std::unexpected(TotpError::BadPeriod)},
        {"a bad pair ends the walk before a later secret", link("period=x&" + secret),
         std::unexpected(TotpError::BadPeriod)},
        {"a bad secret ends the walk before a bad digits", link("secret=1&digits=300"),
         std::unexpected(TotpError::BadSecret)},
        {"both bad, missing secret comes last", link("digits=9"),
         std::unexpected(TotpError::BadSecret)},
    };
    for (const Row& row : rows) {
        check(row, read_otpauth_uri(row.text));
    }
}

// Text that starts with otpauth: after white space, in capitals or not, is read as a link and
// keeps the link reader's error. Other text is taken as base32: otpauth1//totp lacks the colon
// right after the word and fails as a bad secret.
TEST(ReadTotpText, ReadsBareSecretsAndLinks) {
    const Row rows[] = {
        {"canonical secret", std::string(seed_base32), Expected{}},
        {"lower case, spaces, dashes and padding",
         " gezd gnbv-gy3tqojq\tgezdgnbvgy3tqojq== ", Expected{}},
        {"a link in capitals", "OTPAUTH://TOTP/x?secret=" + std::string(seed_base32) + "&digits=8",
         Expected{.digits = 8}},
        {"a link after white space", "\u00A0 otpauth://totp/x?secret=" + std::string(seed_base32),
         Expected{}},
        {"a link's error is kept", "otpauth://hotp/x?secret=" + std::string(seed_base32),
         std::unexpected(TotpError::NotOtpauth)},
        {"otpauth without its colon is read as a secret", "otpauth1//totp",
         std::unexpected(TotpError::BadSecret)},
        {"empty", "", std::unexpected(TotpError::BadSecret)},
        {"only padding", "=", std::unexpected(TotpError::BadSecret)},
        {"only white space", " \t ", std::unexpected(TotpError::BadSecret)},
        {"outside the alphabet", "GEZDGNBV1", std::unexpected(TotpError::BadSecret)},
    };
    for (const Row& row : rows) {
        check(row, read_totp_text(row.text));
    }
}

TEST(OtpauthUri, WritesTheLabelAsOnePathSegmentAndReadsBack) {
    const auto record = *TotpRecord::make(SecretBytes(as_bytes(seed)), TotpAlgorithm::SHA1, 6, 30);
    // The link names all four parameters in this order, even where they equal the defaults.
    const std::string query =
        "?secret=" + std::string(seed_base32) + "&algorithm=SHA1&digits=6&period=30";
    struct LabelRow {
        const char* name;
        std::string_view label;
        std::string_view path;
    };
    // Tabs and line ends are dropped before the dot check: a dot followed by a tab shrinks to a
    // lone dot and writes nothing. URL parsers drop a path segment of one dot and let two dots
    // remove the segment before, so neither could stand as a label. The percent sign itself
    // becomes %25, which keeps a label's own %d from reading as an escape.
    const LabelRow rows[] = {
        {"label with a space, a slash, @ and :", "Example:alice@x y/z", "Example:alice@x%20y%2Fz"},
        {"characters that end or change a segment", "a#b?c%d\"e<f>g`h{i}j",
         "a%23b%3Fc%25d%22e%3Cf%3Eg%60h%7Bi%7Dj"},
        {"tab, line feed and carriage return are dropped", "a\tb\nc\rd", "abcd"},
        {"other controls and DEL", std::string_view("a\x01\x7F", 3), "a%01%7F"},
        {"non-ASCII as UTF-8 bytes", "B\u00FCcher", "B%C3%BCcher"},
        {"kept as they are", "a+b&c=d;e'f|g\\h^", "a+b&c=d;e'f|g\\h^"},
        {"a dot segment adds nothing", ".", ""},
        {"two dots add nothing", "..", ""},
        {"a dot with a tab is still a dot", ".\t", ""},
        {"three dots stay", "...", "..."},
        {"empty", "", ""},
    };
    for (const LabelRow& row : rows) {
        SCOPED_TRACE(row.name);
        const SecretString uri = otpauth_uri(record, row.label);
        EXPECT_EQ(uri, "otpauth://totp/" + std::string(row.path) + query);
        const auto back = read_otpauth_uri(uri.view());
        ASSERT_TRUE(back.has_value());
        // The label is not compared, because the reader ignores it; equality covers the record.
        EXPECT_EQ(*back, record);
    }
}

TEST(OtpauthUri, RoundTripsEveryParameter) {
    for (const auto algorithm :
         {TotpAlgorithm::SHA1, TotpAlgorithm::SHA256, TotpAlgorithm::SHA512}) {
        for (const std::uint8_t digits : {6, 7, 8}) {
            // 1 and 600 are the ends of the accepted range.
            for (const std::uint32_t period : {1u, 30u, 600u}) {
                // The explicit length 3 keeps the leading zero byte, at which a view of the plain
                // literal would end. Three bytes are 24 bits, which base32 writes as 5 symbols
                // with one bit to spare.
                const auto record =
                    *TotpRecord::make(SecretBytes(as_bytes(std::string_view("\x00\xFFz", 3))),
                                      algorithm, digits, period);
                const auto back = read_otpauth_uri(otpauth_uri(record, "x").view());
                ASSERT_TRUE(back.has_value());
                EXPECT_EQ(*back, record);
            }
        }
    }
}

TEST(TotpError, UsesTheStoredSettingTexts) {
    const TotpError all[] = {TotpError::BadSecret, TotpError::NotOtpauth, TotpError::BadAlgorithm,
                             TotpError::BadDigits, TotpError::BadPeriod};
    // Each kind's number must equal its place in the list, from 0 for BadSecret to 4 for
    // BadPeriod, so reordering the enum fails here.
    for (std::size_t kind = 0; kind < std::size(all); ++kind) {
        EXPECT_EQ(std::to_underlying(all[kind]), kind);
    }
    EXPECT_EQ(describe(TotpError::NotOtpauth), "not an otpauth://totp/ URI");
    EXPECT_EQ(describe(TotpError::BadAlgorithm),
              "unsupported algorithm (use SHA1, SHA256 or SHA512)");
}

}  // namespace
}  // namespace vorlamen::vault
