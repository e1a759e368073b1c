/*
 * Checks hpke_seal, hpke_open and the blob form of a wrapped key, first against a published vector
 * and then for round trips, refusals and wiping. The vector test builds its expected ciphertext
 * with libsodium directly and fixes the random source to get a repeatable seal. The remaining
 * tests share a fixture with one key pair, info and 32-byte plaintext, and alter one part of a
 * good seal at a time.
 */
#include "vault/crypto/hpke.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include "platform/testing/fake_random.h"
#include "test_bytes.h"
#include "vault/testing/released_blocks.h"
#include "vector_file.h"

namespace vorlamen::vault {
namespace {

using testing::from_hex;
using testing::hex_array;
using testing::to_bytes;

// ChaCha20-Poly1305 (RFC 8439) straight from libsodium: the vector's AEAD under its key and nonce.
Bytes chacha20poly1305(ByteView key, ByteView nonce, ByteView aad, ByteView plaintext) {
    // The output is the ciphertext with the 16-byte tag behind it, so 29 bytes of plaintext give
    // 45. The null argument is the secret nonce, which this construction does not use.
    Bytes out(plaintext.size() + crypto_aead_chacha20poly1305_ietf_ABYTES);
    unsigned long long written = 0;
    crypto_aead_chacha20poly1305_ietf_encrypt(out.data(), &written, plaintext.data(),
                                              plaintext.size(), aad.data(), aad.size(), nullptr,
                                              nonce.data(), key.data());
    return out;
}

// RFC 9180 appendix A.2.1: mode base, DHKEM(X25519, HKDF-SHA256), HKDF-SHA256, ChaCha20-Poly1305.
// The vector's encryptions all carry associated data, which hpke_seal never sends. Its key and
// base_nonce (which follow from its shared_secret) are confirmed against its first ciphertext,
// then give the ciphertext hpke_seal must return without associated data for the vector's ikmE.
TEST(Hpke, Rfc9180A21Vector) {
    const Bytes info = from_hex("4f6465206f6e2061204772656369616e2055726e");
    const Bytes ikm = from_hex("909a9b35d3dc4713a5e72a4da274b55d3d3821a37e5d099e74a647db583a904b");
    const auto recipient_secret =
        hex_array<32>("8057991eef8f1f1af18f4a9491d16a1ce333f695d4db8e38da75975c4478e0fb");
    const auto recipient =
        hex_array<32>("4310ee97d88cc1f088a5576c77ab0cf5c3ac797f3d95139c6c84b5429c59662a");
    const Bytes key = from_hex("ad2744de8e17f4ebba575b3f5f5a8fa1f69c2a07f6e7500bc60ca6e3e3ec1c91");
    const Bytes base_nonce = from_hex("5c4d98150661b848853b547f");
    const Bytes plaintext = from_hex("4265617574792069732074727574682c20747275746820626561757479");
    const Bytes aad = from_hex("436f756e742d30");
    // Confirms that the two copied key constants belong together before anything is built on them.
    ASSERT_EQ(x25519_public_key(recipient_secret), recipient);
    // An ASSERT, because the expected value for hpke_seal below is computed with this key and
    // nonce; if they were wrong, the later comparison would mean nothing.
    ASSERT_EQ(chacha20poly1305(key, base_nonce, aad, plaintext),
              from_hex("1c5250d8034ec2b784ba2cfd69dbdb8af406cfe3ff938e131f0def8c8b60b4db21993c62ce"
                       "81883d2dd1b51a28"));

    // hpke_seal draws the ephemeral key's ikm from the random source.
    platform::testing::FixedRandom ikm_e(ikm);
    auto sealed = hpke_seal(recipient, info, plaintext, ikm_e);
    ASSERT_TRUE(sealed);
    EXPECT_EQ(Bytes(sealed->enc.begin(), sealed->enc.end()),
              from_hex("1afa08d3dec047a643885163f1180476fa7ddb54c6a8029ea33f95796bf2ac4a"));
    // The first message of a context uses the base nonce unchanged, which is why base_nonce can be
    // passed here as the nonce.
    EXPECT_EQ(sealed->ciphertext, chacha20poly1305(key, base_nonce, {}, plaintext));

    // Opening derives the same context from enc and the recipient's secret.
    auto opened = hpke_open(recipient_secret, info, *sealed);
    ASSERT_TRUE(opened);
    EXPECT_EQ(to_bytes(*opened), plaintext);
}

class HpkeTest : public ::testing::Test {
  protected:
    std::array<std::uint8_t, 32> secret_ =
        hex_array<32>("8057991eef8f1f1af18f4a9491d16a1ce333f695d4db8e38da75975c4478e0fb");
    // Members are initialised in the order they are declared, so secret_ has to stay above this
    // line.
    PublicKey public_ = x25519_public_key(secret_);
    Bytes info_ = from_hex("00000014766f726c616d656e2f6974656d2d6b65792f7631");
    // Round brackets give 32 bytes of 0x42; braces would give a vector of just two elements.
    Bytes key_ = Bytes(32, 0x42);
};

TEST_F(HpkeTest, SealsAreFreshAndOpen) {
    auto a = hpke_seal(public_, info_, key_);
    auto b = hpke_seal(public_, info_, key_);
    ASSERT_TRUE(a && b);
    // Both enc and ciphertext must differ for equal input, since a new ephemeral key changes the
    // shared secret and with it the key and nonce.
    EXPECT_NE(a->enc, b->enc);
    EXPECT_NE(a->ciphertext, b->ciphertext);
    // 32 bytes of key plus the 16-byte tag. to_blob puts the 32 bytes of enc in front, which makes
    // 80.
    EXPECT_EQ(a->ciphertext.size(), 48u);
    EXPECT_EQ(a->to_blob().size(), wrapped_key_blob_bytes);
    for (const HpkeCiphertext* sealed : {&*a, &*b}) {
        auto opened = hpke_open(secret_, info_, *sealed);
        ASSERT_TRUE(opened);
        EXPECT_EQ(to_bytes(*opened), key_);
    }
    // An empty plaintext is still authenticated: opening it must succeed and give an empty value,
    // not an error.
    auto empty = hpke_seal(public_, info_, {});
    ASSERT_TRUE(empty);
    auto opened_empty = hpke_open(secret_, info_, *empty);
    ASSERT_TRUE(opened_empty);
    EXPECT_TRUE(opened_empty->empty());
}

TEST_F(HpkeTest, SplitBlobs) {
    auto sealed = hpke_seal(public_, info_, key_);
    ASSERT_TRUE(sealed);
    const Bytes blob = sealed->to_blob();
    auto split = split_wrapped_key(blob);
    ASSERT_TRUE(split);
    EXPECT_EQ(*split, *sealed);

    // The first 32 bytes are enc, so a blob of exactly 32 has no ciphertext left and is refused
    // like the shorter ones.
    for (std::size_t size : {0u, 1u, 31u, 32u}) {
        SCOPED_TRACE(size);
        auto refused = split_wrapped_key(ByteView(blob).first(size));
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), VaultErrorKind::Corrupted);
    }
    // Sizes 33 to 47 leave 1 to 15 bytes after enc, less than a tag. The split accepts them
    // because it only separates the parts, so hpke_open has to refuse them itself.
    for (std::size_t size = 33; size < 48; ++size) {
        SCOPED_TRACE(size);
        auto short_split = split_wrapped_key(ByteView(blob).first(size));
        ASSERT_TRUE(short_split);
        auto opened = hpke_open(secret_, info_, *short_split);
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error(), VaultErrorKind::Corrupted);
    }
}

// The causes share one error kind, so a caller cannot tell a wrong key from altered data.
TEST_F(HpkeTest, EveryWrongInputIsCorrupted) {
    auto sealed = hpke_seal(public_, info_, key_);
    ASSERT_TRUE(sealed);
    Bytes other_info = info_;
    other_info.back() ^= 1;
    auto other_secret = secret_;
    // Byte 3 is chosen with care: X25519 clamping overwrites bits in the first and last bytes of a
    // secret, so a flip of the lowest bit of byte 0 would leave the key the same and the open
    // would succeed.
    other_secret[3] ^= 1;
    HpkeCiphertext flipped_tag = *sealed;
    flipped_tag.ciphertext.back() ^= 1;
    HpkeCiphertext flipped_enc = *sealed;
    flipped_enc.enc[0] ^= 1;
    // An enc of zero is a low-order point, for which the exchange fails before there is any key to
    // try the tag with.
    HpkeCiphertext zero_enc = *sealed;
    zero_enc.enc = {};
    struct Row {
        const char* name;
        std::expected<SecretBytes, VaultError> result;
    };
    Row rows[] = {
        {"info one byte off", hpke_open(secret_, other_info, *sealed)},
        {"info one byte shorter",
         hpke_open(secret_, ByteView(info_).first(info_.size() - 1), *sealed)},
        {"another secret", hpke_open(other_secret, info_, *sealed)},
        {"changed tag", hpke_open(secret_, info_, flipped_tag)},
        {"changed enc", hpke_open(secret_, info_, flipped_enc)},
        {"low-order enc", hpke_open(secret_, info_, zero_enc)},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_FALSE(row.result);
        EXPECT_EQ(row.result.error(), VaultErrorKind::Corrupted);
    }
}

TEST_F(HpkeTest, SealRefusals) {
    // Sealing to a low-order public key would give a shared secret that anyone can compute, so it
    // is refused and no ciphertext is returned.
    const PublicKey zero{};
    auto low_order = hpke_seal(zero, info_, key_);
    ASSERT_FALSE(low_order);
    EXPECT_EQ(low_order.error(), VaultErrorKind::Corrupted);

    // Supplies no bytes at all, so the seal fails when it draws the ephemeral key material.
    platform::testing::FailingRandom fails;
    auto no_random = hpke_seal(public_, info_, key_, fails);
    ASSERT_FALSE(no_random);
    EXPECT_EQ(no_random.error(), VaultErrorKind::Random);
}

TEST_F(HpkeTest, OpenedPlaintextIsWipedWhenDropped) {
    auto sealed = hpke_seal(public_, info_, key_);
    ASSERT_TRUE(sealed);
    // Starts recording after the seal, so that memory released while sealing is not counted. The
    // braces that follow destroy the results before the count is read.
    testing::ReleasedBlocks blocks;
    { auto opened = hpke_open(secret_, info_, *sealed); }
    {
        HpkeCiphertext bad = *sealed;
        bad.ciphertext[0] ^= 1;
        auto refused = hpke_open(secret_, info_, bad);
        EXPECT_FALSE(refused);
    }
    // Two releases are expected for the two opens. The count also keeps the next check from
    // passing merely because nothing was recorded.
    EXPECT_EQ(blocks.count(), 2u);
    EXPECT_TRUE(blocks.all_zeroed());
}

}  // namespace
}  // namespace vorlamen::vault
