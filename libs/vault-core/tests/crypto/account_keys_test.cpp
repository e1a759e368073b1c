/*
 * Pins HKDF, X25519 and Ed25519 to published vectors, then checks which inputs the account and
 * recovery keys depend on. The vectors come from files read by the vector_file helpers and from
 * constants in the tests. The AccountKeysTest cases share one fixture of cheap parameters and
 * fixed ids, derive a baseline, and compare it with derivations in which one input has changed.
 */
#include "vault/crypto/account_keys.h"

#include <gtest/gtest.h>

#include <string>

#include "crypto_internal.h"
#include "hkdf.h"
#include "test_bytes.h"
#include "vault/crypto/statements.h"
#include "vector_file.h"

namespace vorlamen::vault {
namespace {

using testing::from_hex;
using testing::hex_array;
using testing::to_bytes;

// RFC 5869 appendix A.1 to A.3, from python3-cryptography-vectors.
TEST(Hkdf, Rfc5869Vectors) {
    const auto records = testing::read_vector_records("KDF/rfc-5869-HKDF-SHA256.txt");
    // Without the count, a truncated vector file would leave the loop with little or nothing to do
    // and the test would still pass.
    ASSERT_EQ(records.size(), 3u);
    for (const auto& record : records) {
        SCOPED_TRACE("COUNT " + record.at("COUNT"));
        const Bytes ikm = from_hex(record.at("IKM"));
        const Bytes salt = from_hex(record.at("salt"));
        const Bytes info = from_hex(record.at("info"));
        std::array<std::uint8_t, 32> prk{};
        crypto::hkdf_extract(prk, salt, {ikm});
        EXPECT_EQ(Bytes(prk.begin(), prk.end()), from_hex(record.at("PRK")));
        // hkdf_expand takes the wanted length from the size of the output buffer, so the buffer is
        // sized from L first. An L of 42, for example, needs two 32-byte HMAC outputs, with the
        // second cut to 10 bytes.
        Bytes okm(std::stoul(record.at("L")));
        crypto::hkdf_expand(okm, prk, {info});
        EXPECT_EQ(okm, from_hex(record.at("OKM")));

        // Inputs given in parts are joined.
        const std::size_t half = info.size() / 2;
        // Splits info in two and expects the same output as for the whole. An empty info gives two
        // empty parts, which must also change nothing.
        Bytes parted(okm.size());
        crypto::hkdf_expand(parted, prk,
                            {ByteView(info).first(half), ByteView(info).subspan(half)});
        EXPECT_EQ(parted, okm);
    }
}

// RFC 7748 section 5.2, from python3-cryptography-vectors, and the section 6.1 exchange.
TEST(X25519, Rfc7748Vectors) {
    const auto records = testing::read_vector_records("asymmetric/X25519/rfc7748.txt");
    ASSERT_EQ(records.size(), 3u);
    for (const auto& record : records) {
        SCOPED_TRACE("COUNT " + record.at("COUNT"));
        const auto scalar = hex_array<32>(record.at("INPUT_SCALAR"));
        const auto u = hex_array<32>(record.at("INPUT_U"));
        std::array<std::uint8_t, 32> out{};
        ASSERT_TRUE(crypto::x25519(out, scalar, u));
        EXPECT_EQ(Bytes(out.begin(), out.end()), from_hex(record.at("OUTPUT_U")));
    }

    const auto alice =
        hex_array<32>("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
    const auto bob =
        hex_array<32>("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
    // Both public keys are derived here and checked against constants before use, so a wrong
    // shared secret below points at the exchange and not at its inputs.
    const PublicKey alice_public = x25519_public_key(alice);
    const PublicKey bob_public = x25519_public_key(bob);
    EXPECT_EQ(Bytes(alice_public.begin(), alice_public.end()),
              from_hex("8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a"));
    EXPECT_EQ(Bytes(bob_public.begin(), bob_public.end()),
              from_hex("de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f"));
    std::array<std::uint8_t, 32> shared_a{};
    std::array<std::uint8_t, 32> shared_b{};
    // Each side combines its own secret with the other side's public key; both must arrive at the
    // same 32 bytes.
    ASSERT_TRUE(crypto::x25519(shared_a, alice, bob_public));
    ASSERT_TRUE(crypto::x25519(shared_b, bob, alice_public));
    EXPECT_EQ(shared_a, shared_b);
    EXPECT_EQ(Bytes(shared_a.begin(), shared_a.end()),
              from_hex("4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742"));
}

TEST(X25519, LowOrderPointIsRefused) {
    const auto secret =
        hex_array<32>("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
    // The point u = 0 has low order: multiplied by any clamped scalar it gives zero, so the result
    // would not depend on the secret at all.
    const PublicKey zero{};
    std::array<std::uint8_t, 32> out{};
    // Filled with a non-zero pattern so that the zeros expected after the refusal prove x25519
    // cleared the buffer, and did not merely leave it as it was.
    out.fill(0xee);
    EXPECT_FALSE(crypto::x25519(out, secret, zero));
    EXPECT_EQ(out, (std::array<std::uint8_t, 32>{}));
}

// sign.input of python3-cryptography-vectors; its first three lines are RFC 8032 section 7.1
// TEST 1 to 3. Fields: seed and public key, public key, message, signature and message.
TEST(Ed25519, Rfc8032Vectors) {
    const auto lines = testing::read_vector_lines("asymmetric/Ed25519/sign.input");
    ASSERT_GE(lines.size(), 3u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i + 1));
        const std::string& line = lines[i];
        std::vector<std::string> fields;
        for (std::size_t start = 0;;) {
            const std::size_t colon = line.find(':', start);
            // For the last field colon is npos, and npos - start is still far larger than what
            // remains, so substr takes the rest of the line. The field is pushed before the break,
            // otherwise it would be lost.
            fields.push_back(line.substr(start, colon - start));
            if (colon == std::string::npos) {
                break;
            }
            start = colon + 1;
        }
        // At least four, not exactly four: a line that ends in a colon yields one more, empty
        // field.
        ASSERT_GE(fields.size(), 4u);
        // The first field is the seed followed by the public key, so its first 64 hex digits are
        // the 32-byte seed.
        const auto seed = hex_array<32>(fields[0].substr(0, 64));
        const Bytes public_key = from_hex(fields[1]);
        const Bytes message = from_hex(fields[2]);
        // The fourth field is the signature followed by the message; 128 hex digits are the 64
        // signature bytes.
        const Bytes signature = from_hex(fields[3].substr(0, 128));

        const SigningKey key = SigningKey::from_seed(seed);
        const PublicKey derived = key.public_key();
        ASSERT_EQ(Bytes(derived.begin(), derived.end()), public_key);
        // Ed25519 signatures are deterministic, so ours can be compared byte for byte with the
        // vector instead of only being verified.
        const Signature ours = sign_statement(key, message);
        ASSERT_EQ(Bytes(ours.begin(), ours.end()), signature);
        ASSERT_TRUE(verify_statement(public_key, message, signature));
    }
}

// Holds the inputs the derivation tests vary. They copy a member before changing it, so the
// baseline call keeps the original values.
class AccountKeysTest : public ::testing::Test {
  protected:
    // Kept small because the tests derive several times. Argon2 needs at least 8 KiB for each
    // lane, so two lanes need the 16 KiB given here.
    KdfParams params_{.salt = {}, .memory_kib = 16, .iterations = 1, .parallelism = 2};
    std::array<std::uint8_t, secret_key_bytes> secret_key_ =
        hex_array<16>("00112233445566778899aabbccddeeff");
    IdBytes account_ = hex_array<16>("0123456789abcdef0123456789abcdef");
    // Differs from account_ in one bit, the lowest of the last byte: 0xef becomes 0xee.
    IdBytes other_account_ = hex_array<16>("0123456789abcdef0123456789abcdee");
};

TEST_F(AccountKeysTest, AccountIdAndSecretKeyEachChangeBothKeys) {
    auto keys = derive_account_keys("hunter2", params_, secret_key_, account_);
    // Repeats the first call unchanged. Without it, a derivation that gave random keys would
    // satisfy the inequality checks below.
    auto again = derive_account_keys("hunter2", params_, secret_key_, account_);
    auto other_id = derive_account_keys("hunter2", params_, secret_key_, other_account_);
    auto other_secret_key_bytes = secret_key_;
    // One flipped bit, 0x00 to 0x80, must be enough to change both derived keys.
    other_secret_key_bytes[0] ^= 0x80;
    auto other_secret = derive_account_keys("hunter2", params_, other_secret_key_bytes, account_);
    ASSERT_TRUE(keys && again && other_id && other_secret);

    EXPECT_EQ(keys->unlock_key.size(), key_bytes);
    EXPECT_EQ(keys->unlock_key, again->unlock_key);
    EXPECT_EQ(keys->login_key.public_key(), again->login_key.public_key());
    // Pointers let the loop visit both results without copying keys.
    for (const AccountKeys* other : {&*other_id, &*other_secret}) {
        EXPECT_FALSE(keys->unlock_key == other->unlock_key);
        EXPECT_NE(keys->login_key.public_key(), other->login_key.public_key());
    }
    // The unlock key and the login seed come from different infos.
    EXPECT_NE(to_bytes(keys->unlock_key),
              Bytes(keys->login_key.seed().begin(), keys->login_key.seed().end()));
}

// Zero lanes cannot be computed. The failure must arrive with the same kind the parameter check
// uses, not as a wrong password or a general error.
TEST_F(AccountKeysTest, BadParametersPassThroughUnchanged) {
    KdfParams bad = params_;
    bad.parallelism = 0;
    auto keys = derive_account_keys("hunter2", bad, secret_key_, account_);
    ASSERT_FALSE(keys);
    EXPECT_EQ(keys.error(), VaultErrorKind::InvalidKdfParams);
}

TEST_F(AccountKeysTest, RecoveryKeysDependOnTheAccountId) {
    const auto recovery = hex_array<16>("f0e1d2c3b4a5968778695a4b3c2d1e0f");
    // Takes no password and no KDF parameters, and returns the keys directly, so there is no
    // result to test before use, unlike with derive_account_keys.
    const AccountKeys keys = derive_recovery_keys(recovery, account_);
    const AccountKeys again = derive_recovery_keys(recovery, account_);
    const AccountKeys other = derive_recovery_keys(recovery, other_account_);
    EXPECT_EQ(keys.unlock_key, again.unlock_key);
    EXPECT_FALSE(keys.unlock_key == other.unlock_key);
    EXPECT_NE(keys.login_key.public_key(), other.login_key.public_key());

    // The same 16 bytes as a Secret Key give unrelated keys: other labels, a password step.
    auto account_keys = derive_account_keys("", params_, recovery, account_);
    ASSERT_TRUE(account_keys);
    EXPECT_FALSE(keys.unlock_key == account_keys->unlock_key);
}

}  // namespace
}  // namespace vorlamen::vault
