/*
 * Checks which entries are imported from one-time-code links: an otpauth link gives one entry or
 * none, and a migration link gives those its payload holds. Input that cannot be used gives an
 * empty list and not an error. The import tables go through read(), which copies the importer's
 * results into plain Entry values that can be compared and printed. Migration payloads come from
 * binary files or short byte lists and are wrapped by migration_link, so those rows also pass
 * through percent-decoding and base64. The last test covers the scheme check, which does not look
 * at the rest of the link.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "vault/base/bytes.h"
#include "vault/base/encoding.h"
#include "vault/totp/totp.h"

namespace vorlamen::vault {
namespace {

// Base32 of the 20 ASCII bytes "12345678901234567890": 32 characters of 5 bits make 160 bits, so
// no padding is needed.
constexpr std::string_view seed_base32 = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ";

// The defaults are SHA1, 6 digits and 30 seconds, so a row spells out only what differs from them.
// Rows fill the members by position, and reordering them would change what the tables mean.
struct Entry {
    std::string issuer;
    std::string account;
    std::string secret;
    TotpAlgorithm algorithm = TotpAlgorithm::SHA1;
    std::uint8_t digits = 6;
    std::uint32_t period = 30;
    friend bool operator==(const Entry&, const Entry&) = default;
};

// Called by gtest when a comparison fails. The secret appears as its length, since it may hold
// bytes that are not text, and digits is cast to int because a uint8_t would print as a character.
void PrintTo(const Entry& entry, std::ostream* out) {
    *out << "{" << entry.issuer << " | " << entry.account << " | " << entry.secret.size()
         << " secret bytes | " << totp_algorithm_name(entry.algorithm) << " | " << int(entry.digits)
         << " | " << entry.period << "}";
}

// Copies each part into its own string, because the views point into the importer's entries, which
// are gone once the loop ends. The order of the list is kept and counts in the comparisons.
std::vector<Entry> read(std::string_view text) {
    std::vector<Entry> entries;
    for (const OtpauthEntry& entry : import_otpauth_links(text)) {
        const auto secret = entry.totp.secret().span();
        entries.push_back({std::string(entry.issuer.view()), std::string(entry.account.view()),
                           std::string(secret.begin(), secret.end()), entry.totp.algorithm(),
                           entry.totp.digits(), entry.totp.period()});
    }
    return entries;
}

TEST(ImportOtpauthLinks, ReadsOneEntryFromAnOtpauthLink) {
    const std::string secret = "secret=" + std::string(seed_base32);
    const std::string seed = "12345678901234567890";
    struct Row {
        const char* name;
        std::string text;
        std::vector<Entry> entries;
    };
    // The label is percent-decoded, split at its first colon, and both halves are trimmed:
    // "%20Ex%C3%A4mple%20:%20alice:b%20" gives the issuer "Exämple" and the account "alice:b". An
    // issuer pair wins unless it is blank. With "&issuer=%20&issuer=Later" the first pair trims to
    // nothing, the second is not read, and the label's "Example" stands. Port 70000 is above
    // 65535, so that text is not a URL.
    const Row rows[] = {
        {"issuer from the label when the pair is empty",
         "otpauth://totp/Example:alice?" + secret + "&issuer=",
         {{"Example", "alice", seed}}},
        {"the issuer pair wins",
         "otpauth://totp/Example:alice?issuer=Other&" + secret,
         {{"Other", "alice", seed}}},
        {"no colon: only the pair gives an issuer",
         "otpauth://totp/alice?" + secret,
         {{"", "alice", seed}}},
        {"no colon with an issuer pair",
         "otpauth://totp/alice?" + secret + "&ISSUER=Other",
         {{"Other", "alice", seed}}},
        {"only the first issuer pair is read",
         "otpauth://totp/Example:alice?" + secret + "&issuer=%20&issuer=Later",
         {{"Example", "alice", seed}}},
        {"the label is decoded, trimmed and split at the first colon",
         "otpauth://totp///%20Ex%C3%A4mple%20:%20alice:b%20?" + secret,
         {{"Ex\u00E4mple", "alice:b", seed}}},
        {"raw non-ASCII and spaces in the label",
         "otpauth://totp/B\u00FCcher GmbH:al ice?" + secret,
         {{"B\u00FCcher GmbH", "al ice", seed}}},
        {"an ill-formed UTF-8 escape reads as U+FFFD",
         "otpauth://totp/a%FF:b%E2%82?" + secret,
         {{"a\uFFFD", "b\uFFFD", seed}}},
        {"an issuer pair is form-decoded and trimmed",
         "otpauth://totp/x?" + secret + "&issuer=+Big+Co%21+",
         {{"Big Co!", "x", seed}}},
        {"parameters come from the link",
         "  otpauth://TOTP/x?" + secret + "&algorithm=sha512&digits=8&period=60\n",
         {{"", "x", seed, TotpAlgorithm::SHA512, 8, 60}}},
        {"a link the record refuses", "otpauth://totp/x?" + secret + "&digits=9", {}},
        {"host hotp", "otpauth://hotp/x?" + secret, {}},
        {"not a URL", "otpauth://totp:70000/x?" + secret, {}},
        {"another scheme", "https://example.com/?" + secret, {}},
        {"plain text", "hello", {}},
        {"empty", "", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(read(row.text), row.entries);
    }
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. A missing file is
// reported by name and then reads as empty.
Bytes payload_file(std::string_view name) {
    std::ifstream file(
        std::string(VORLAMEN_TOTP_TEST_DATA_DIR) + "/migration/" + std::string(name) + ".bin",
        std::ios::binary);
    EXPECT_TRUE(file) << name;
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The payload in a link, base64 with "+", "/" and "=" percent-encoded as an exporter writes it.
std::string migration_link(ByteView payload) {
    std::string link = "otpauth-migration://offline?data=";
    // These are the three base64 characters that are not letters or digits. A bare "+" above all
    // has to be escaped, as the reader turns it into a space.
    for (const char c : encode_base64(payload)) {
        if (c == '+') {
            link += "%2B";
        } else if (c == '/') {
            link += "%2F";
        } else if (c == '=') {
            link += "%3D";
        } else {
            link += c;
        }
    }
    return link;
}

// Payloads built by `protoc --encode` from the .txtpb files in tests/totp/data/migration.
TEST(ImportOtpauthLinks, ReadsMigrationPayloads) {
    const std::string sha1_seed = "12345678901234567890";
    const std::string sha512_seed =
        "1234567890123456789012345678901234567890123456789012345678901234";
    // Kept in a variable because three rows cut it short. The offsets 46 and 20 and the 3 bytes
    // off the end fit the present layout of this file, and have to be worked out again if its
    // fields change.
    const Bytes two_totp = payload_file("two_totp_entries");
    struct Row {
        const char* name;
        Bytes payload;
        std::vector<Entry> entries;
    };
    // Damage costs only what comes after it: messages complete before a cut are kept, and an entry
    // with an unsupported algorithm or digit count is dropped without its neighbours. In 0xFF 0xFF
    // 0xFF every byte says that another follows, so not even the first key can be read.
    const Row rows[] = {
        {"two messages, one of them HOTP",
         payload_file("two_entries_one_hotp"),
         {{"Example", "alice@example.com", sha1_seed}}},
        {"algorithm 4 and digits 3 drop their entries",
         payload_file("unknown_algorithm_and_digits"),
         {{"Issuer", "kept", "12345678901234567890123456789012", TotpAlgorithm::SHA256, 8}}},
        {"two entries",
         two_totp,
         {{"First", "one", sha1_seed}, {"Second", "two", sha512_seed, TotpAlgorithm::SHA512}}},
        {"cut inside the second message",
         Bytes(two_totp.begin(), two_totp.end() - 3),
         {{"First", "one", sha1_seed}}},
        {"cut inside the second message's length",
         Bytes(two_totp.begin(), two_totp.begin() + 46),
         {{"First", "one", sha1_seed}}},
        {"cut inside the first message", Bytes(two_totp.begin(), two_totp.begin() + 20), {}},
        {"wire type 3 after the secret ends that message, which still counts",
         payload_file("group_after_secret"),
         {{"", "Grouped", sha1_seed}, {"", "After the group", sha1_seed}}},
        {"names, issuers, empty and missing secrets",
         payload_file("names_and_issuers"),
         {{"Label issuer", "alice", "1"},
          {"Field issuer", "bob", "2"},
          {"", "carol", "3"},
          {"Bad\uFFFD", "d\uFFFDve", "4"},
          {"", "later secret", "replaced"}}},
        {"an empty payload", {}, {}},
        {"a payload that is not a message", {0xFF, 0xFF, 0xFF}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(read(migration_link(row.payload)), row.entries);
    }
}

TEST(ImportOtpauthLinks, ReadsOnlyAValidDataPair) {
    const Bytes payload = payload_file("plus_in_base64");
    const std::string base64 = encode_base64(payload);
    // Makes sure the payload suits the test: without a "+" in its base64, the row with unencoded
    // data would decode well and show nothing.
    ASSERT_NE(base64.find('+'), std::string::npos);
    constexpr std::string_view link_start = "otpauth-migration://offline?data=";
    // Leaves the encoded value alone, to be placed behind other prefixes. link_start must
    // therefore stay equal to the start that migration_link writes.
    const std::string encoded = migration_link(payload).substr(link_start.size());
    std::string unpadded = migration_link(payload_file("two_totp_entries"));
    // Two "=" were written as "%3D" each, so the padding is the last 6 characters.
    ASSERT_TRUE(unpadded.ends_with("%3D%3D"));
    unpadded.resize(unpadded.size() - 6);

    // In base64 "+" stands for the bits 111110, and FB EF BE is that pattern four times when it
    // begins on a three-byte boundary.
    const std::vector<Entry> one{{"", "plus", "xx\xFB\xEF\xBE"}};
    struct Row {
        const char* name;
        std::string text;
        std::vector<Entry> entries;
    };
    // The first "data" pair decides even when it is invalid: "AA" lacks its padding, and the good
    // pair after it is not tried. Trimming follows form-decoding, so a "+" at the end becomes a
    // space and goes, while one inside the value becomes a space that spoils the base64. The key
    // must be in lower case, unlike the issuer key of an otpauth link, which is also read as
    // "ISSUER".
    const Row rows[] = {
        {"percent-encoded data", std::string(link_start) + encoded, one},
        {"any host, scheme in capitals", "OTPAUTH-MIGRATION://x/y?data=" + encoded, one},
        {"an unencoded + reads as a space", std::string(link_start) + base64, {}},
        {"the first data pair decides", "otpauth-migration://offline?data=AA&data=" + encoded, {}},
        {"a later data pair is not read", std::string(link_start) + encoded + "&data=AA", one},
        {"the value is trimmed", std::string(link_start) + "%20" + encoded + "+", one},
        {"a key in another case is not data", "otpauth-migration://offline?DATA=" + encoded, {}},
        {"no data pair", "otpauth-migration://offline?x=1", {}},
        {"missing padding", unpadded, {}},
        {"not base64", std::string(link_start) + "Cg0K*Xh4", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(read(row.text), row.entries);
    }
}

TEST(IsOneTimeCodeLink, LooksOnlyAtTheScheme) {
    struct Row {
        std::string_view text;
        bool expected;
    };
    // What counts is the text before the first colon, or the whole text if there is none, compared
    // without regard to case. So "otpauth" alone passes and "otpauthx" does not. A leading space
    // fails here, although import_otpauth_links accepts one.
    const Row rows[] = {
        {"otpauth://totp/x", true},
        {"OTPAUTH-MIGRATION://offline", true},
        {"otpauth", true},
        {"OtpAuth:anything at all", true},
        {"otpauth-migration", true},
        {" otpauth://totp/x", false},
        {"otpauthx://totp", false},
        {"https://example.com", false},
        {"", false},
        {":otpauth", false},
        {"otpauth-migrations:", false},
        {"otp auth:", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(is_one_time_code_link(row.text), row.expected);
    }
}

}  // namespace
}  // namespace vorlamen::vault
