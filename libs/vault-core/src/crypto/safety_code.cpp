/*
 * Builds digit codes that two parties can compare to check each other's public keys, and short hex
 * fingerprints of passwords. For a code, each party's account id and two public keys are hashed
 * many times over and the digest is cut into decimal groups. The two halves are joined in an order
 * set by the account ids, so both sides see the same text. The fingerprint is a separate, salted
 * HMAC.
 */
#include "vault/crypto/safety_code.h"

#include <sodium.h>

#include <algorithm>
#include <array>

#include "crypto_internal.h"
#include "safety_code_groups.h"
#include "vault/base/encoding.h"

namespace vorlamen::vault {
namespace {

// Counts the first hash as well, so the loop adds 5199 more. Changing it changes every code, and
// two sides with different counts would no longer match.
constexpr std::size_t safety_code_rounds = 5200;
// Must equal the length of the transcript built in safety_code_part, label included. It sizes the
// buffer the transcript is copied into and the number of bytes hashed in each round.
constexpr std::size_t half_transcript_bytes = 119;
constexpr std::size_t sha512_bytes = crypto_hash_sha512_BYTES;
constexpr std::size_t group_count = 6;
constexpr std::size_t group_bytes = 5;
constexpr std::size_t group_digits = 5;
constexpr std::string_view fingerprint_label = "vorlamen/password-fingerprint/v1";
constexpr std::size_t fingerprint_bytes = 16;

}  // namespace

namespace crypto {

// Reads 6 * 5 = 30 bytes of the digest and returns 30 digits without separators.
std::string safety_code_groups(std::span<const std::uint8_t, safety_code_digest_bytes> digest) {
    std::string digits(group_count * group_digits, '0');
    for (std::size_t group = 0; group < group_count; ++group) {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < group_bytes; ++i) {
            value = (value << 8) | digest[group * group_bytes + i];
        }
        // Five big-endian bytes make a 40-bit number, of which the last five decimal digits are
        // kept: 00 00 01 e2 40 is 123456 and gives 23456.
        value %= 100000;
        // Fills the group from right to left, so small values keep their leading zeros: 42 becomes
        // 00042.
        for (std::size_t digit = group_digits; digit-- > 0;) {
            digits[group * group_digits + digit] = static_cast<char>('0' + value % 10);
            value /= 10;
        }
    }
    return digits;
}

}  // namespace crypto

std::string safety_code_part(const IdBytes& account_id, PublicKeyView encryption_public_key,
                             PublicKeyView signing_public_key) {
    ensure_sodium();
    Transcript transcript("vorlamen/safety-code/v1");
    transcript.push(account_id)
        .push(ByteView(encryption_public_key))
        .push(ByteView(signing_public_key));
    const ByteView t = transcript.bytes();

    // Each round hashes the previous digest followed by the whole transcript; the digest is
    // written in place at the front of one buffer.
    std::array<std::uint8_t, sha512_bytes + half_transcript_bytes> input{};
    std::copy(t.begin(), t.end(), input.begin() + sha512_bytes);
    // The first round hashes the transcript alone. Its digest lands in front of the copy made
    // above, which is the layout the loop expects.
    crypto_hash_sha512(input.data(), t.data(), t.size());
    for (std::size_t round = 1; round < safety_code_rounds; ++round) {
        crypto_hash_sha512(input.data(), input.data(), input.size());
    }

    return crypto::safety_code_groups(
        std::span<const std::uint8_t, crypto::safety_code_digest_bytes>(
            input.data(), crypto::safety_code_digest_bytes));
}

std::string safety_code(const SafetyCodeParty& a, const SafetyCodeParty& b) {
    // Compares the ids byte by byte and puts the smaller first, whichever way round the parties
    // are passed. With equal ids the first argument stays first.
    const bool a_first = !std::lexicographical_compare(b.account_id.begin(), b.account_id.end(),
                                                       a.account_id.begin(), a.account_id.end());
    const SafetyCodeParty& first = a_first ? a : b;
    const SafetyCodeParty& second = a_first ? b : a;
    return safety_code_part(first.account_id, first.encryption_public_key,
                            first.signing_public_key) +
           safety_code_part(second.account_id, second.encryption_public_key,
                            second.signing_public_key);
}

std::string password_fingerprint(ByteView salt, std::string_view password) {
    ensure_sodium();
    static constexpr std::uint8_t empty_key = 0;
    crypto_auth_hmacsha256_state state;
    // An empty view may have a null data pointer, so a valid address is passed with length 0.
    crypto_auth_hmacsha256_init(&state, salt.empty() ? &empty_key : salt.data(), salt.size());
    crypto_auth_hmacsha256_update(&state, as_bytes(fingerprint_label).data(),
                                  fingerprint_label.size());
    // The password's bytes are used as given, without the NFKD step of the password hash, so two
    // encodings of the same text give different fingerprints.
    crypto_auth_hmacsha256_update(&state, as_bytes(password).data(), password.size());
    std::array<std::uint8_t, crypto_auth_hmacsha256_BYTES> digest;
    // The final call wipes both of the state's hashes itself (a test holds libsodium to it).
    crypto_auth_hmacsha256_final(&state, digest.data());
    std::string text;
    // Only the first 16 of the 32 digest bytes are shown, two hex digits each, written straight
    // into the string.
    text.resize_and_overwrite(password_fingerprint_length, [&](char* out, std::size_t length) {
        encode_hex_into(ByteView(digest).first(fingerprint_bytes), std::span<char>(out, length));
        return length;
    });
    sodium_memzero(digest.data(), digest.size());
    return text;
}

}  // namespace vorlamen::vault
