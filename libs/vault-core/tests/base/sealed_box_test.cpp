/*
 * Checks authenticated sealing against a published test vector, then against damaged input, block
 * padding, a failing random source and malformed blobs. The tests seal under fixed keys and open
 * the result again, so each depends on sealing and opening agreeing on key, associated data and
 * nonce. The draft vector is what ties the output to the standard, since a round trip alone would
 * also pass with a wrong but symmetrical cipher. Random sources are passed in where a test needs a
 * known nonce or a failure.
 */
#include "vault/base/sealed_box.h"

#include <gtest/gtest.h>

#include <numeric>

#include "platform/testing/fake_random.h"
#include "vault/base/encoding.h"
#include "vault/base/transcript.h"

namespace vorlamen::vault {
namespace {

using platform::testing::FailingRandom;
using platform::testing::FixedRandom;

// The bytes count up from `first`, so `counting_key(0x80)` starts 80 81 82. Unsigned bytes wrap
// after 0xFF.
std::array<std::uint8_t, key_bytes> counting_key(std::uint8_t first) {
    std::array<std::uint8_t, key_bytes> key;
    std::iota(key.begin(), key.end(), first);
    return key;
}

// Reads two digits per byte, so "5051" gives 0x50 0x51. A last unpaired digit is dropped, and
// `std::stoi` throws if a pair does not begin with a hex digit.
Bytes hex(std::string_view text) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        out.push_back(
            static_cast<std::uint8_t>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
    }
    return out;
}

std::string hex_of(ByteView bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

const auto key = counting_key(0);

// draft-irtf-cfrg-xchacha-03, Appendix A.1 (AEAD_XChaCha20_Poly1305).
TEST(SealedBox, XChaChaDraftVector) {
    const auto vector_key = counting_key(0x80);
    Bytes nonce(nonce_bytes);
    std::iota(nonce.begin(), nonce.end(), std::uint8_t{0x40});
    // Supplies the draft's nonce in place of random bytes, which makes the ciphertext below
    // predictable.
    FixedRandom fixed(nonce);
    const Bytes ad = hex("50515253c0c1c2c3c4c5c6c7");
    const std::string_view plaintext =
        "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the "
        "future, sunscreen would be it.";
    ASSERT_EQ(plaintext.size(), 114u);

    auto box = seal_with_random_nonce(vector_key, ad, as_bytes(plaintext), fixed);
    ASSERT_TRUE(box);
    EXPECT_EQ(Bytes(box->nonce.begin(), box->nonce.end()), nonce);
    ASSERT_EQ(box->ciphertext.size(), 114u + 16u);
    // The ciphertext holds 114 encrypted bytes followed by the 16-byte tag. The tag depends on the
    // whole ciphertext and the associated data, so comparing the first bytes and the tag is enough
    // to cover the rest.
    EXPECT_EQ(hex_of(ByteView(box->ciphertext).first(8)), "bd6d179d3e83d43b");
    EXPECT_EQ(hex_of(ByteView(box->ciphertext).last(16)), "c0875924c1c7987947deafd8780acf49");

    auto opened = open_sealed(vector_key, ad, *box);
    ASSERT_TRUE(opened);
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(opened->data()), opened->size()),
              plaintext);
}

TEST(SealedBox, TwoSealsDiffer) {
    auto a = seal_with_random_nonce(key, as_bytes("ad"), as_bytes("same"));
    auto b = seal_with_random_nonce(key, as_bytes("ad"), as_bytes("same"));
    ASSERT_TRUE(a && b);
    // Key, associated data and text are equal here, so only a fresh nonce for each call can make
    // the results differ. Reusing a nonce under one key would reveal the XOR of the two texts.
    EXPECT_NE(a->nonce, b->nonce);
    EXPECT_NE(a->ciphertext, b->ciphertext);
}

TEST(SealedBox, EveryTamperingIsCorrupted) {
    Transcript ad("vorlamen/keyset/v1");
    ad.push_u64(1);
    const Bytes ad_bytes(ad.bytes().begin(), ad.bytes().end());
    auto box = seal_with_random_nonce(key, ad, as_bytes("secret keyset"));
    ASSERT_TRUE(box);

    // A failed ASSERT inside the lambda leaves only the lambda, so the remaining cases still run.
    // The error is read only once the open is known to have failed.
    auto expect_corrupted = [&](const char* name, KeyView k, ByteView a, const SealedBox& b) {
        SCOPED_TRACE(name);
        auto opened = open_sealed(k, a, b);
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error(), VaultErrorKind::Corrupted);
    };
    for (std::size_t i = 0; i < ad_bytes.size(); ++i) {
        Bytes changed = ad_bytes;
        changed[i] ^= 0x01;
        expect_corrupted("associated data byte", key, changed, *box);
    }
    // Covers the 13 bytes of encrypted text and the 16 bytes of tag, 29 positions in all.
    for (std::size_t i = 0; i < box->ciphertext.size(); ++i) {
        SealedBox changed = *box;
        changed.ciphertext[i] ^= 0x80;
        expect_corrupted("ciphertext byte", key, ad, changed);
    }
    SealedBox other_nonce = *box;
    // Changes the last of the 24 nonce bytes, so a nonce that was cut short before use would be
    // noticed.
    other_nonce.nonce[23] ^= 1;
    expect_corrupted("nonce", key, ad, other_nonce);
    expect_corrupted("key", counting_key(1), ad, *box);
    SealedBox cut = *box;
    cut.ciphertext.pop_back();
    expect_corrupted("truncated", key, ad, cut);
}

TEST(SealedBox, TagOnlyAndShorter) {
    auto empty = seal_with_random_nonce(key, {}, {});
    ASSERT_TRUE(empty);
    // An empty text still gets a tag, which makes `tag_bytes` the shortest ciphertext that can
    // open. The lengths 15 and 0 below fall under it and must give an error, not a read before the
    // start of the buffer.
    ASSERT_EQ(empty->ciphertext.size(), tag_bytes);
    auto opened = open_sealed(key, {}, *empty);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(opened->empty());

    SealedBox short_box = *empty;
    short_box.ciphertext.resize(15);
    EXPECT_EQ(open_sealed(key, {}, short_box).error(), VaultErrorKind::Corrupted);
    short_box.ciphertext.clear();
    EXPECT_EQ(open_sealed(key, {}, short_box).error(), VaultErrorKind::Corrupted);
}

TEST(SealedBox, PaddedLengths) {
    // Text is padded up to a multiple of 512, with at least one block, and the blob adds 24 bytes
    // of nonce and 16 of tag. So 0 and 512 both give 512 + 40 = 552, while 513 gives 1024 + 40 =
    // 1064. A text that fills its block exactly gets no extra one.
    struct Row {
        std::size_t plaintext;
        std::size_t blob;
    } rows[] = {{0, 552},    {1, 552},     {511, 552},  {512, 552},
                {513, 1064}, {1024, 1064}, {1025, 1576}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.plaintext);
        const Bytes plaintext(row.plaintext, 'a');
        auto blob = seal_padded(key, as_bytes("ad"), plaintext);
        ASSERT_TRUE(blob);
        EXPECT_EQ(blob->size(), row.blob);

        auto box = split_sealed(*blob);
        ASSERT_TRUE(box);
        auto opened = open_sealed(key, as_bytes("ad"), *box);
        ASSERT_TRUE(opened);
        // Opening returns the padding too; it is not stripped. The size must be asserted first,
        // because the iterators below step `row.plaintext` bytes into the text.
        ASSERT_EQ(opened->size(), row.blob - 40);
        const ByteView text = opened->span();
        EXPECT_EQ(Bytes(text.begin(), text.begin() + row.plaintext), plaintext);
        EXPECT_TRUE(std::all_of(text.begin() + row.plaintext, text.end(),
                                [](std::uint8_t b) { return b == ' '; }));
    }
}

TEST(SealedBox, RandomFailureIsReported) {
    FailingRandom failing;
    auto sealed = seal_with_random_nonce(key, {}, as_bytes("x"), failing);
    ASSERT_FALSE(sealed);
    EXPECT_EQ(sealed.error(), VaultErrorKind::Random);
    EXPECT_EQ(sealed.error().message(), "the system random number generator failed");
    // The padded path draws its nonce from the same kind of source and must pass the error on as
    // well.
    auto padded = seal_padded(key, {}, as_bytes("x"), failing);
    ASSERT_FALSE(padded);
    EXPECT_EQ(padded.error(), VaultErrorKind::Random);
}

TEST(SealedBox, SplitSealed) {
    // A blob starts with the 24-byte nonce, so 23 bytes cannot be split. With exactly 24 the split
    // succeeds and leaves an empty ciphertext; rejecting a missing tag is left to `open_sealed`.
    EXPECT_EQ(split_sealed(Bytes(23, 0)).error(), VaultErrorKind::Corrupted);
    auto exact = split_sealed(Bytes(24, 7));
    ASSERT_TRUE(exact);
    EXPECT_TRUE(exact->ciphertext.empty());
    auto box = seal_with_random_nonce(key, {}, as_bytes("round trip"));
    ASSERT_TRUE(box);
    EXPECT_EQ(split_sealed(box->to_blob()), *box);
}

}  // namespace
}  // namespace vorlamen::vault
