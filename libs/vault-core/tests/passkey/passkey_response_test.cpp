/*
 * Checks the byte strings a passkey answer is made of, and then whole answers. Client data and
 * attestation objects are compared with literal bytes, since a verifier hashes or parses exactly
 * what was sent. The assertion tests start from one stored passkey and one matching request and
 * vary a single thing at a time: verification, counter, key or relying party. An assertion also
 * writes the new counter back into the passkey it is given, so the tests look at that object as
 * well as at the answer.
 */
#include "vault/passkey/passkey_response.h"

#include <gtest/gtest.h>

#include <string>

#include "passkey_test_support.h"
#include "vault/base/encoding.h"

namespace vorlamen::vault {
namespace {

using passkey_test::key_file;
using passkey_test::openssl_verifies;
using passkey_test::sha256;

// Keeps zero bytes and raw UTF-8 as they are, so the comparison with the expected JSON is byte for
// byte.
std::string text_of(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

TEST(PasskeyClientData, IsTheExactJson) {
    // 0xFB repeated yields the groups "-_v7", which use both characters that base64url has in
    // place of + and /. Ten groups of three bytes give 40 characters and the last two bytes give
    // "-_s", 43 in all.
    const Bytes challenge32(32, 0xFB);
    struct Row {
        const char* name;
        std::string_view type;
        Bytes challenge;
        std::string_view origin;
        std::string_view json;
    };
    const Row rows[] = {
        {"a 32-byte challenge is 43 characters, unpadded", "webauthn.get", challenge32,
         "https://example.com",
         R"({"type":"webauthn.get","challenge":"-_v7-_v7-_v7-_v7-_v7-_v7-_v7-_v7-_v7-_v7-_s","origin":"https://example.com","crossOrigin":false})"},
        {"an empty challenge",
         "webauthn.create",
         {},
         "https://a.example",
         R"({"type":"webauthn.create","challenge":"","origin":"https://a.example","crossOrigin":false})"},
        {"quote and backslash are escaped",
         "webauthn.get",
         {0x01},
         "https://x\"y\\z",
         R"({"type":"webauthn.get","challenge":"AQ","origin":"https://x\"y\\z","crossOrigin":false})"},
        {"controls become \\u escapes with lower-case hex",
         "a\x1f",
         {},
         std::string_view("\n\x00\x7f", 3),
         "{\"type\":\"a\\u001f\",\"challenge\":\"\",\"origin\":\"\\u000a\\u0000\x7f\","
         "\"crossOrigin\":false}"},
        {"non-ASCII stays raw UTF-8",
         "webauthn.get",
         {},
         "https://b\u00FCcher.de/\u2603",
         "{\"type\":\"webauthn.get\",\"challenge\":\"\",\"origin\":\"https://b\u00FCcher.de/"
         "\u2603\",\"crossOrigin\":false}"},
        {"a slash is not escaped",
         "t",
         {},
         "a/b",
         R"({"type":"t","challenge":"","origin":"a/b","crossOrigin":false})"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(text_of(passkey_client_data(row.type, row.challenge, row.origin)), row.json);
    }
    EXPECT_EQ(encode_base64url(challenge32).size(), 43u);
}

TEST(PasskeyAttestation, WritesTheNoneFormatWithShortestHeads) {
    // A3 "fmt" "none" "attStmt" {} "authData", as CBOR text strings (RFC 8949 section 3).
    const Bytes prefix{0xA3, 0x63, 'f', 'm', 't',  0x64, 'n', 'o', 'n', 'e', 0x67, 'a', 't', 't',
                       'S',  't',  'm', 't', 0xA0, 0x68, 'a', 'u', 't', 'h', 'D',  'a', 't', 'a'};
    struct Row {
        std::size_t length;
        Bytes head;
    };
    // The lengths sit on both sides of each change of head size. Up to 23 the length is part of
    // the first byte, 0x40 + 23 = 0x57. From 24 one length byte follows 0x58, from 256 two follow
    // 0x59, and from 65536 four follow 0x5A, highest byte first.
    const Row rows[] = {
        {0, {0x40}},
        {23, {0x57}},
        {24, {0x58, 24}},
        {37, {0x58, 0x25}},
        {164, {0x58, 0xA4}},
        {255, {0x58, 0xFF}},
        {256, {0x59, 1, 0}},
        {65535, {0x59, 0xFF, 0xFF}},
        {65536, {0x5A, 0, 1, 0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.length);
        Bytes data(row.length);
        for (std::size_t i = 0; i < data.size(); ++i) {
            // The cast wraps at 256 and 7 is odd, so 256 neighbouring bytes all differ and shifted
            // or lost data would be noticed.
            data[i] = static_cast<std::uint8_t>(i * 7);
        }
        const Bytes expected = concat_bytes(prefix, row.head, data);
        EXPECT_EQ(passkey_attestation(data), expected);
    }
}

// The relying party equals the one in example_request, so an assertion is refused only if a test
// changes the key or the request. With the default count of 0 the passkey has no counter.
Passkey stored_passkey(std::string_view key_name, std::uint32_t sign_count = 0) {
    Passkey passkey;
    passkey.credential_id = SecretBytes(ByteView(Bytes(32, 0xC1)));
    passkey.rp_id = SecretString("example.com");
    passkey.user_handle = SecretBytes(ByteView(Bytes{1, 2, 3}));
    passkey.user_name = SecretString("alice");
    // key_file returns empty bytes for a file it cannot open, so a wrong name appears as
    // NotP256Key and not as a file error.
    passkey.private_key = key_file(key_name);
    passkey.sign_count = sign_count;
    passkey.created_at = 1700000000000;
    return passkey;
}

const PasskeyRequest example_request{"example.com", "https://example.com"};
const Bytes challenge{0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90};

TEST(PasskeyAssertion, SignsAuthenticatorDataAndClientDataHash) {
    // The count of 0 is needed for the repeated request at the end: it stays 0, so both calls sign
    // the same bytes. A running counter would change the authenticator data and with it the
    // signature.
    Passkey passkey = stored_passkey("p256");
    const auto answer =
        passkey_assertion(example_request, passkey, challenge, UserVerification::Verified);
    // The message is evaluated only on failure, which matters because error() may not be read from
    // a successful result.
    ASSERT_TRUE(answer.has_value()) << describe(answer.error());

    EXPECT_EQ(answer->client_data_json,
              passkey_client_data("webauthn.get", challenge, "https://example.com"));
    const Bytes rp_hash = sha256(as_bytes("example.com"));
    // Authenticator data starts with the 32-byte hash of the relying party, followed by one flag
    // byte at 32 and the four counter bytes from 33.
    EXPECT_TRUE(std::equal(rp_hash.begin(), rp_hash.end(), answer->authenticator_data.begin()));
    EXPECT_EQ(answer->authenticator_data[32], 0x1D);

    // What gets signed is the authenticator data followed by the hash of the client data, not the
    // client data itself. The verifier then applies SHA-256 once more to this whole message.
    const Bytes signed_bytes =
        concat_bytes(answer->authenticator_data, sha256(answer->client_data_json));
    EXPECT_TRUE(openssl_verifies(passkey.private_key, signed_bytes, answer->signature));
    // The counter-check: with the hash of another client data text the same signature must fail,
    // which shows that the verifier does not accept just anything.
    const Bytes tampered = concat_bytes(answer->authenticator_data, sha256(as_bytes("{}")));
    EXPECT_FALSE(openssl_verifies(passkey.private_key, tampered, answer->signature));

    // RFC 6979 nonces: the same request gives the same signature.
    const auto again =
        passkey_assertion(example_request, passkey, challenge, UserVerification::Verified);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->signature, answer->signature);
}

// The two values differ in the user-verified bit, 0x04. The remaining 0x19 is 0x01 for user
// present, 0x08 for backup eligible and 0x10 for backed up, and is set in both cases.
TEST(PasskeyAssertion, FlagsSayWhetherTheUserWasVerified) {
    struct Row {
        UserVerification verification;
        std::uint8_t flags;
    };
    for (const Row row :
         {Row{UserVerification::Verified, 0x1D}, Row{UserVerification::NotVerified, 0x19}}) {
        Passkey passkey = stored_passkey("p256");
        const auto answer =
            passkey_assertion(example_request, passkey, challenge, row.verification);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->authenticator_data[32], row.flags);
    }
}

TEST(PasskeyAssertion, AdvancesAndStoresTheCounter) {
    struct Row {
        const char* name;
        std::uint32_t stored;
        std::array<std::uint8_t, 4> field;
        std::uint32_t stored_after;
    };
    // A count of 0 is never raised, and the highest 32-bit value stays where it is instead of
    // wrapping to 0, which would read as no counter. Between them the count goes up by one before
    // signing: 0x00FFFFFF is sent as 01 00 00 00 and stored as 0x01000000.
    const Row rows[] = {
        {"zero means no counter", 0, {0, 0, 0, 0}, 0},
        {"one", 1, {0, 0, 0, 2}, 2},
        {"seven", 7, {0, 0, 0, 8}, 8},
        {"across a byte", 0x00FFFFFF, {0x01, 0, 0, 0}, 0x01000000},
        {"one below the maximum", 4294967294u, {0xFF, 0xFF, 0xFF, 0xFF}, 4294967295u},
        {"the maximum stays", 4294967295u, {0xFF, 0xFF, 0xFF, 0xFF}, 4294967295u},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Passkey passkey = stored_passkey("p256", row.stored);
        const auto answer =
            passkey_assertion(example_request, passkey, challenge, UserVerification::NotVerified);
        ASSERT_TRUE(answer.has_value());
        EXPECT_TRUE(std::equal(row.field.begin(), row.field.end(),
                               answer->authenticator_data.begin() + 33));
        // The stored count must be the one that was signed, otherwise the next answer could repeat
        // a value.
        EXPECT_EQ(passkey.sign_count, row.stored_after);
    }
}

TEST(PasskeyAssertion, RefusesAndChangesNothing) {
    struct Row {
        const char* name;
        std::string_view key;
        PasskeyRequest request;
        std::optional<PasskeyError> error;  // nothing: the key is a usable P-256 key
    };
    // Valid scalars run from 1 to n - 1, where n is the group order, so both ends are accepted and
    // 0 and n are refused. The garbage key appears twice: with a foreign relying party that error
    // comes first, with the right one the key is at fault.
    const Row rows[] = {
        {"another relying party",
         "p256",
         {"login.example.com", "https://login.example.com"},
         PasskeyError::ForeignRelyingParty},
        {"the relying party compared byte for byte",
         "p256",
         {"EXAMPLE.com", "https://example.com"},
         PasskeyError::ForeignRelyingParty},
        {"the relying party decides before the key",
         "garbage",
         {"other.example", "https://x"},
         PasskeyError::ForeignRelyingParty},
        {"P-384", "p384", example_request, PasskeyError::NotP256Key},
        {"secp256k1", "secp256k1", example_request, PasskeyError::NotP256Key},
        {"RSA", "rsa_2048", example_request, PasskeyError::NotP256Key},
        {"Ed25519", "ed25519", example_request, PasskeyError::NotP256Key},
        {"encrypted PKCS#8", "p256_encrypted", example_request, PasskeyError::NotP256Key},
        {"SEC 1 without PKCS#8", "p256_sec1_not_pkcs8", example_request, PasskeyError::NotP256Key},
        {"a trailing byte", "p256_trailing_byte", example_request, PasskeyError::NotP256Key},
        {"truncated", "p256_truncated", example_request, PasskeyError::NotP256Key},
        {"scalar 0", "p256_scalar_zero", example_request, PasskeyError::NotP256Key},
        {"scalar n", "p256_scalar_order", example_request, PasskeyError::NotP256Key},
        {"scalar 2^256-1", "p256_scalar_all_ones", example_request, PasskeyError::NotP256Key},
        {"a 33-byte scalar", "p256_scalar_33_bytes", example_request, PasskeyError::NotP256Key},
        {"garbage", "garbage", example_request, PasskeyError::NotP256Key},
        {"empty", "empty", example_request, PasskeyError::NotP256Key},
        {"scalar 1", "p256_scalar_one", example_request, std::nullopt},
        {"scalar n-1", "p256_scalar_order_minus_one", example_request, std::nullopt},
        {"no public key in the file", "p256_scalar_only", example_request, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Starting at 41 makes both outcomes visible: 42 after success, still 41 after a refusal.
        Passkey passkey = stored_passkey(row.key, 41);
        // A full copy, so that a refusal is shown to leave all compared fields alone and not just
        // the counter.
        const Passkey before = passkey;
        const auto answer =
            passkey_assertion(row.request, passkey, challenge, UserVerification::Verified);
        if (row.error) {
            ASSERT_FALSE(answer.has_value());
            EXPECT_EQ(answer.error(), *row.error);
            EXPECT_EQ(passkey, before);
        } else {
            ASSERT_TRUE(answer.has_value());
            EXPECT_EQ(passkey.sign_count, 42u);
            // Checks that an accepted key really signs. For the file without a public key the
            // verifier computes it from the scalar.
            EXPECT_TRUE(openssl_verifies(
                passkey.private_key,
                concat_bytes(answer->authenticator_data, sha256(answer->client_data_json)),
                answer->signature));
        }
    }
}

TEST(PasskeyError, HasTheFourTexts) {
    EXPECT_EQ(describe(PasskeyError::NotHttpsNamedSite),
              "passkeys only work on https pages of a named site");
    EXPECT_EQ(describe(PasskeyError::ForeignRelyingParty),
              "the page asked for a relying party it is not part of");
    EXPECT_EQ(describe(PasskeyError::NotP256Key), "the stored key is not a P-256 private key");
    EXPECT_EQ(describe(PasskeyError::Random), "the system random number generator failed");
    // The number is part of the contract too, because passkey_tool prints an error as its number.
    EXPECT_EQ(std::to_underlying(PasskeyError::Random), 3);
}

}  // namespace
}  // namespace vorlamen::vault
