/*
 * Checks the keyset's byte form and its sealing under an unlock key, both as the main copy and as
 * the recovery copy. Parsing and writing must be exact inverses, and a sealed box opens only with
 * the same key, account id, version and kind. The two failure stages differ: a box that does not
 * authenticate gives WrongPassword, while one that authenticates but holds no valid keyset gives
 * Corrupted.
 */
#include "vault/crypto/keyset.h"

#include <gtest/gtest.h>

#include "platform/testing/fake_random.h"
#include "vault/crypto/public_key.h"
#include "vault/testing/released_blocks.h"
#include "vector_file.h"

namespace vorlamen::vault {
namespace {

using testing::hex_array;

class KeysetTest : public ::testing::Test {
  protected:
    // Builds a valid 97-byte plaintext: a first byte of 1, then 96 key bytes. Multiplying by the
    // odd number 7 modulo 256 gives each position its own value, for example 231 at index 33 and
    // 160 at index 96, so a field read from a shifted offset would not match.
    KeysetTest() {
        Bytes plaintext(keyset_plaintext_bytes);
        plaintext[0] = 1;
        for (std::size_t i = 1; i < plaintext.size(); ++i) {
            plaintext[i] = static_cast<std::uint8_t>(i * 7);
        }
        plaintext_ = plaintext;
    }

    // Parses anew on each call, so tests get separate keysets with equal contents.
    Keyset keyset() const { return *parse_keyset(plaintext_); }

    Bytes plaintext_;
    std::array<std::uint8_t, 32> unlock_key_ =
        hex_array<32>("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    IdBytes account_ = hex_array<16>("a1a2a3a4a5a6a7a8a9aaabacadaeafb0");
};

TEST_F(KeysetTest, RoundTripsThroughItsBytes) {
    const Keyset parsed = keyset();
    auto bytes = keyset_to_bytes(parsed);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(Bytes(bytes->span().begin(), bytes->span().end()), plaintext_);
    EXPECT_EQ(parsed.encryption_secret.size(), 32u);
    EXPECT_EQ(parsed.record_key.size(), 32u);
    // Pins the order of the fields: the signing seed starts at index 33, and the record key ends
    // at 96, the last byte. Swapping two 32-byte fields in both parser and writer would still
    // round-trip, but would fail here.
    EXPECT_EQ(parsed.signing_key.seed()[0], plaintext_[33]);
    EXPECT_EQ(parsed.record_key[31], plaintext_[96]);
}

TEST_F(KeysetTest, RefusedPlaintexts) {
    struct Row {
        const char* name;
        Bytes plaintext;
    };
    Bytes first_zero = plaintext_;
    first_zero[0] = 0;
    Bytes first_two = plaintext_;
    first_two[0] = 2;
    // The length must be exactly 97 and the first byte exactly 1. The 98-byte row is a valid
    // keyset plus one byte, so trailing data is refused rather than ignored.
    const Row rows[] = {
        {"96 bytes", Bytes(plaintext_.begin(), plaintext_.end() - 1)},
        {"98 bytes", concat_bytes(plaintext_, Bytes{0})},
        {"first byte 0", first_zero},
        {"first byte 2", first_two},
        {"empty", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto parsed = parse_keyset(row.plaintext);
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.error(), VaultErrorKind::Corrupted);
    }
}

TEST_F(KeysetTest, OpensOnlyUnderItsIdAndVersion) {
    auto sealed = seal_keyset(keyset(), unlock_key_, account_, 3);
    ASSERT_TRUE(sealed);
    // The ciphertext holds the plaintext and the tag; the nonce is not counted in it.
    EXPECT_EQ(sealed->ciphertext.size(), keyset_plaintext_bytes + tag_bytes);
    auto opened = open_keyset(*sealed, unlock_key_, account_, 3);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->record_key, keyset().record_key);

    IdBytes other_account = account_;
    other_account[0] ^= 1;
    auto other_key = unlock_key_;
    other_key[5] ^= 1;
    SealedBox damaged = *sealed;
    damaged.ciphertext[40] ^= 1;
    struct Row {
        const char* name;
        std::expected<Keyset, VaultError> result;
    };
    // Authentication cannot tell a wrong key from a wrong version, account or damaged byte, so all
    // six rows share one error. Version 2 matters as much as 4: an older number must not open a
    // newer box.
    Row rows[] = {
        {"version 2", open_keyset(*sealed, unlock_key_, account_, 2)},
        {"version 4", open_keyset(*sealed, unlock_key_, account_, 4)},
        {"another account id", open_keyset(*sealed, unlock_key_, other_account, 3)},
        {"another unlock key", open_keyset(*sealed, other_key, account_, 3)},
        {"a changed byte", open_keyset(damaged, unlock_key_, account_, 3)},
        {"as a recovery copy", open_recovery_keyset(*sealed, unlock_key_, account_, 3)},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_FALSE(row.result);
        EXPECT_EQ(row.result.error(), VaultErrorKind::WrongPassword);
    }
}

// The mirror of the recovery row above: here a recovery copy is offered as a main keyset. Key,
// account and version agree, so the separation rests on the two transcripts, which also differ in
// length, 54 against 63 bytes.
TEST_F(KeysetTest, RecoveryCopyIsItsOwnKind) {
    auto sealed = seal_recovery_keyset(keyset(), unlock_key_, account_, 1);
    ASSERT_TRUE(sealed);
    EXPECT_TRUE(open_recovery_keyset(*sealed, unlock_key_, account_, 1));
    auto as_keyset = open_keyset(*sealed, unlock_key_, account_, 1);
    ASSERT_FALSE(as_keyset);
    EXPECT_EQ(as_keyset.error(), VaultErrorKind::WrongPassword);
    EXPECT_EQ(keyset_transcript(account_, 1).bytes().size(), 54u);
    EXPECT_EQ(recovery_keyset_transcript(account_, 1).bytes().size(), 63u);
}

TEST_F(KeysetTest, OpenedNonKeysetIsCorruptedAndWiped) {
    // One byte short, yet starting with a valid 1, and sealed under the right key and transcript.
    // It therefore gets past authentication and fails in parsing, which is why the error is
    // Corrupted and not WrongPassword.
    const Bytes not_a_keyset(96, 1);
    auto sealed = seal_with_random_nonce(unlock_key_, keyset_transcript(account_, 1), not_a_keyset);
    ASSERT_TRUE(sealed);
    testing::ReleasedBlocks blocks;
    auto opened = open_keyset(*sealed, unlock_key_, account_, 1);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), VaultErrorKind::Corrupted);
    // Without a count of at least one, the wipe check could pass with nothing observed.
    EXPECT_GE(blocks.count(), 1u);
    EXPECT_TRUE(blocks.all_zeroed());
}

TEST_F(KeysetTest, PublicKeysTheStoreCompares) {
    const Keyset parsed = keyset();
    // What the store's key check derives: the X25519 public key of the secret, the signing key's
    // public key, equal to what RFC 7748 and RFC 8032 derive from the same bytes.
    const PublicKey encryption = x25519_public_key(KeyView(parsed.encryption_secret.data(), 32));
    const SigningKey from_seed = SigningKey::from_seed(parsed.signing_key.seed());
    EXPECT_EQ(from_seed.public_key(), parsed.signing_key.public_key());
    // Goes through the byte form once more, so the public keys derived from a stored keyset are
    // shown to stay the same after it is reloaded.
    auto reopened = parse_keyset(*keyset_to_bytes(parsed));
    ASSERT_TRUE(reopened);
    EXPECT_EQ(x25519_public_key(KeyView(reopened->encryption_secret.data(), 32)), encryption);
    EXPECT_NE(encryption, parsed.signing_key.public_key());
}

TEST_F(KeysetTest, RandomFailures) {
    // Lets the first draw succeed and a later one fail: new_keyset must then return an error, not
    // a keyset with some of its keys filled in.
    platform::testing::FailingRandom fails_second_draw(32);
    auto made = new_keyset(fails_second_draw);
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error(), VaultErrorKind::Random);

    auto fresh = new_keyset();
    ASSERT_TRUE(fresh);
    // Separate draws must give separate keys; reusing one draw for both fields would show here.
    EXPECT_FALSE(fresh->encryption_secret == fresh->record_key);

    platform::testing::FailingRandom fails;
    auto sealed = seal_keyset(keyset(), unlock_key_, account_, 1, fails);
    ASSERT_FALSE(sealed);
    EXPECT_EQ(sealed.error(), VaultErrorKind::Random);
}

}  // namespace
}  // namespace vorlamen::vault
