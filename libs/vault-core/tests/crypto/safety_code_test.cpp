/*
 * Checks the digit code two people compare to confirm each other's public keys, and the keyed
 * fingerprint of a password. Each party's id and two public keys give a 30-digit half, and the
 * halves are joined in order of account id, so both sides see the same 60 digits. The digits come
 * from a 30-byte digest cut into 5-byte groups. A last test calls libsodium directly to hold it to
 * a wiping behaviour the fingerprint relies on.
 */
#include "vault/crypto/safety_code.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>

#include "safety_code_groups.h"
#include "vault/base/sodium_init.h"
#include "vector_file.h"

namespace vorlamen::vault {
namespace {

using testing::hex_array;

// The ids differ only in their first byte, 01 here and f1 for bob. Bytes must compare as unsigned:
// as signed values f1 would be negative, and bob's half would come first.
const SafetyCodeParty alice{
    hex_array<16>("0123456789abcdef0123456789abcdef"),
    hex_array<32>("8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a"),
    hex_array<32>("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a")};
const SafetyCodeParty bob{
    hex_array<16>("f123456789abcdef0123456789abcdef"),
    hex_array<32>("de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f"),
    hex_array<32>("3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c")};

TEST(SafetyCode, SymmetricSixtyDigits) {
    const std::string ab = safety_code(alice, bob);
    EXPECT_EQ(ab, safety_code(bob, alice));
    ASSERT_EQ(ab.size(), safety_code_digits);
    EXPECT_TRUE(std::all_of(ab.begin(), ab.end(), [](char c) { return c >= '0' && c <= '9'; }));
    // Alice's id is the smaller one, so her half comes first.
    EXPECT_EQ(ab.substr(0, 30), safety_code_part(alice.account_id, alice.encryption_public_key,
                                                 alice.signing_public_key));
    EXPECT_EQ(ab.substr(30),
              safety_code_part(bob.account_id, bob.encryption_public_key, bob.signing_public_key));
}

// Samples the last byte of one key and the first byte of the other. The swapped case keeps the
// same 64 key bytes in another order, so it fails if the two keys' roles are not kept apart.
TEST(SafetyCode, EveryKeyByteCounts) {
    const std::string code = safety_code(alice, bob);
    SafetyCodeParty changed_encryption = bob;
    changed_encryption.encryption_public_key[31] ^= 1;
    SafetyCodeParty changed_signing = alice;
    changed_signing.signing_public_key[0] ^= 1;
    SafetyCodeParty swapped = alice;
    std::swap(swapped.encryption_public_key, swapped.signing_public_key);
    for (const auto& [a, b] : {std::pair{alice, changed_encryption},
                               std::pair{changed_signing, bob}, std::pair{swapped, bob}}) {
        EXPECT_NE(safety_code(a, b), code);
    }
}

TEST(SafetyCode, GroupsAreFiveDigitsEach) {
    struct Row {
        const char* name;
        std::string digest_hex;  // 30 bytes
        std::string digits;
    };
    // Each 5-byte group is read as a big-endian 40-bit number, reduced modulo 100000 and padded to
    // five digits. ffffffffff is 1099511627775, which leaves 27775; 1869f is 99999 and stays,
    // while 186a0 is 100000 and becomes 00000.
    const Row rows[] = {
        {"42 keeps its leading zeros", "000000002a" + std::string(50, '0'),
         "00042" + std::string(25, '0')},
        {"40-bit maximum reduced modulo 100000", std::string(10, 'f') + std::string(50, '0'),
         "27775" + std::string(25, '0')},
        {"99999 and 100000 in the last groups", std::string(40, '0') + "000001869f" + "00000186a0",
         std::string(20, '0') + "9999900000"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto digest = hex_array<30>(row.digest_hex);
        EXPECT_EQ(crypto::safety_code_groups(digest), row.digits);
    }
}

TEST(PasswordFingerprint, KeyedAndCaseSensitive) {
    const Bytes salt = {'s', 'a', 'l', 't'};
    const Bytes other_salt = {'S', 'a', 'l', 't'};
    // Longer than the 64-byte block of SHA-256, so HMAC hashes this salt down first; the short
    // salts take the other path.
    const Bytes long_salt(100, 'x');
    const std::string empty = password_fingerprint(salt, "");
    EXPECT_EQ(empty.size(), password_fingerprint_length);
    EXPECT_TRUE(std::all_of(empty.begin(), empty.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    }));
    // A set drops duplicates, so a size of 6 shows that the fingerprints all differ. An empty
    // password and an empty salt are accepted inputs and still give results of their own.
    const std::set<std::string> distinct = {
        empty,
        password_fingerprint(salt, "Password"),
        password_fingerprint(salt, "password"),
        password_fingerprint(other_salt, "password"),
        password_fingerprint(long_salt, "password"),
        password_fingerprint({}, "password"),
    };
    EXPECT_EQ(distinct.size(), 6u);
    EXPECT_EQ(password_fingerprint(salt, "password"), password_fingerprint(salt, "password"));
}

// The fingerprint leaves its HMAC state to libsodium's final call to wipe; a libsodium that stops
// wiping both hashes there fails here.
TEST(PasswordFingerprint, LibsodiumFinalWipesTheHmacState) {
    const Bytes salt = {'s', 'a', 'l', 't'};
    const std::string_view password = "password";
    // libsodium has to be initialized before its other functions are used, and this test does not
    // go through the vault's own code, so it does so itself.
    ensure_sodium();
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, salt.data(), salt.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const std::uint8_t*>(password.data()),
                                  password.size());
    std::array<std::uint8_t, crypto_auth_hmacsha256_BYTES> digest{};
    crypto_auth_hmacsha256_final(&state, digest.data());
    // Looks at the raw bytes of the whole state, so the inner and outer hash must both be zero
    // after the final call.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&state);
    EXPECT_TRUE(std::all_of(bytes, bytes + sizeof state, [](std::uint8_t b) { return b == 0; }));
}

}  // namespace
}  // namespace vorlamen::vault
