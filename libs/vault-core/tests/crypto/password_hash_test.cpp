/*
 * Checks the path from a typed password to its Argon2id hash: parameter bounds, Unicode
 * normalization, the hash itself and the wiping of intermediate copies. Passwords are normalized
 * to NFKD before hashing, so spellings that look alike on different keyboards give one hash. Most
 * tests use tiny memory settings, because the real cost is not what they examine.
 */
#include "vault/crypto/password_hash.h"

#include <gtest/gtest.h>

#include <string>

#include "argon2id.h"
#include "vault/testing/released_blocks.h"
#include "vector_file.h"

namespace vorlamen::vault {
namespace {

using testing::from_hex;

// The salt is fixed, so two hashes made through this helper differ only by password or by the
// numbers passed in.
KdfParams params(std::uint32_t memory_kib, std::uint32_t iterations, std::uint32_t parallelism) {
    KdfParams p;
    p.salt.fill(0x5a);
    p.memory_kib = memory_kib;
    p.iterations = iterations;
    p.parallelism = parallelism;
    return p;
}

TEST(KdfParams, BoundsAreCheckedWithoutRunning) {
    struct Row {
        const char* name;
        KdfParams params;
        bool accepted;
    };
    // Memory is in KiB and must lie between 8 x parallelism and 4194304, which is 4 GiB. With 7
    // lanes, 56 passes and 55 does not. Iterations and parallelism each run from 1 to 64.
    const Row rows[] = {
        {"smallest", params(8, 1, 1), true},
        {"memory 8 x p", params(8 * 7, 2, 7), true},
        {"memory 8 x p less one", params(8 * 7 - 1, 2, 7), false},
        {"memory 8 x 64", params(512, 1, 64), true},
        {"memory 4 GiB", params(4194304, 3, 4), true},
        {"memory 4 GiB plus one", params(4194305, 3, 4), false},
        {"memory zero", params(0, 1, 1), false},
        {"parallelism 64", params(4096, 1, 64), true},
        {"parallelism 65", params(4096, 1, 65), false},
        {"parallelism 0", params(4096, 1, 0), false},
        {"iterations 64", params(8, 64, 1), true},
        {"iterations 65", params(8, 65, 1), false},
        {"iterations 0", params(8, 0, 1), false},
        {"all at their largest", params(4194304, 64, 64), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto checked = check_kdf_params(row.params);
        EXPECT_EQ(checked.has_value(), row.accepted);
        // Accepted rows stop at the check: deriving them would really run Argon2, up to 4 GiB with
        // 64 iterations.
        if (!row.accepted) {
            EXPECT_EQ(checked.error(), VaultErrorKind::InvalidKdfParams);
            // Refused before any memory is taken: the 4 GiB-plus row would otherwise be slow.
            auto derived = derive_password_hash("password", row.params);
            ASSERT_FALSE(derived);
            EXPECT_EQ(derived.error(), VaultErrorKind::InvalidKdfParams);
        }
    }
}

// RFC 9106 section 5.3: the Argon2id test vector, which needs a secret and associated data.
TEST(PasswordHash, Rfc9106Argon2idVector) {
    KdfParams p;
    p.salt.fill(0x02);
    p.memory_kib = 32;
    p.iterations = 3;
    p.parallelism = 4;
    const Bytes password(32, 0x01);
    const Bytes secret(8, 0x03);
    const Bytes associated_data(12, 0x04);
    // Calls the inner function, since derive_password_hash has no way to pass a secret or
    // associated data.
    auto tag = crypto::argon2id(password, p, secret, associated_data);
    ASSERT_TRUE(tag);
    EXPECT_EQ(Bytes(tag->span().begin(), tag->span().end()),
              from_hex("0d640df58d78766c08c037a34a8b53c9d01ef0452d75b65eb52520e96b01e659"));
}

TEST(PasswordHash, EquivalentSpellingsHashAlike) {
    struct Row {
        const char* name;
        std::string typed;
        std::string equivalent;
    };
    // The no-break space literal is split before "b" because b is a hex digit, and the escape \xA0
    // would otherwise swallow it.
    const Row rows[] = {
        {"A with ring, precomposed and decomposed", "p\xC3\x85ss", "pA\xCC\x8Ass"},
        {"ligature fi and the two letters", "\xEF\xAC\x81le", "file"},
        {"no-break space and space",
         "a\xC2\xA0"
         "b",
         "a b"},
        {"full-width letters", "\xEF\xBC\xA1\xEF\xBC\xA2", "AB"},
    };
    const KdfParams p = params(8, 1, 1);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto a = derive_password_hash(row.typed, p);
        auto b = derive_password_hash(row.equivalent, p);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(*a, *b);
    }
    // The counterpart to the rows above: the ring becomes a combining mark but is not dropped, so
    // a plain A must still hash differently.
    auto other = derive_password_hash("pAss", p);
    auto ring = derive_password_hash("p\xC3\x85ss", p);
    ASSERT_TRUE(other && ring);
    EXPECT_FALSE(*other == *ring);
}

TEST(PasswordHash, SaltAndParametersChangeTheHash) {
    const KdfParams base = params(64, 1, 2);
    KdfParams other_salt = base;
    other_salt.salt[15] ^= 1;
    auto a = derive_password_hash("correct horse", base);
    auto b = derive_password_hash("correct horse", other_salt);
    // Relative to the base (64, 1, 2), this one changes the iterations alone and the next one the
    // parallelism alone.
    auto c = derive_password_hash("correct horse", params(64, 2, 2));
    auto d = derive_password_hash("correct horse", params(64, 1, 1));
    ASSERT_TRUE(a && b && c && d);
    EXPECT_EQ(a->size(), password_hash_bytes);
    EXPECT_FALSE(*a == *b);
    EXPECT_FALSE(*a == *c);
    EXPECT_FALSE(*a == *d);
}

TEST(PasswordHash, InvalidUtf8IsRefused) {
    // The byte FF never occurs in UTF-8, and a lone C3 below lacks its continuation byte. The
    // parameters are valid here, so InvalidKdfParams also stands for an unusable password text.
    auto derived = derive_password_hash("ab\xFF", params(8, 1, 1));
    ASSERT_FALSE(derived);
    EXPECT_EQ(derived.error(), VaultErrorKind::InvalidKdfParams);
    EXPECT_FALSE(normalize_password("\xC3"));
}

TEST(PasswordHash, EveryReleasedCopyIsWiped) {
    // Must exist before the derivation to see its buffers, while the inner scope ends the hash's
    // life before the counts are read.
    testing::ReleasedBlocks blocks;
    {
        auto hash = derive_password_hash("p\xC3\x85ss \xEF\xAC\x81", params(8, 1, 1));
        ASSERT_TRUE(hash);
    }
    EXPECT_GT(blocks.count(), 2u);  // UTF-16, NFKD and UTF-8 copies, the hash
    EXPECT_TRUE(blocks.all_zeroed());
}

TEST(NormalizePassword, WorstCaseExpansionFitsItsBuffer) {
    // U+FDFA decomposes into 18 code points under NFKD, the largest expansion there is.
    std::string typed;
    // 300 characters of 3 bytes make 900 bytes of input and 300 x 33 = 9900 bytes of output, so a
    // buffer sized from the input length alone would be too small.
    for (int i = 0; i < 300; ++i) {
        typed += "\xEF\xB7\xBA";
    }
    auto normalized = normalize_password(typed);
    ASSERT_TRUE(normalized);
    auto single = normalize_password("\xEF\xB7\xBA");
    ASSERT_TRUE(single);
    // 15 letters of two bytes and 3 spaces of one: 30 + 3 = 33.
    EXPECT_EQ(single->size(), 33u);  // 18 code points, Arabic letters and spaces
    EXPECT_EQ(normalized->size(), 300 * single->size());
    // An empty password is valid input and normalizes to an empty result, not an error.
    EXPECT_TRUE(normalize_password("")->empty());
}

// Runs Argon2 with 4 GiB: opt-in, with --gtest_also_run_disabled_tests.
TEST(PasswordHash, DISABLED_LargestMemoryRuns) {
    // A single iteration, so the run tests whether the memory can be had and not how long many
    // passes take.
    auto hash = derive_password_hash("password", params(4194304, 1, 4));
    ASSERT_TRUE(hash) << hash.error().debug();
}

}  // namespace
}  // namespace vorlamen::vault
