/*
 * Checks that item bodies and named records open only in the context they were sealed for. The
 * fixture supplies fixed key bytes, two item ids and an account id; the tests seal under them,
 * then change one input at a time when opening. A transcript built from ids, numbers and names
 * ties a blob to its place, so a mismatch surfaces as a failed open with Corrupted. A failing
 * random source is reported apart, as Random.
 */
#include "vault/crypto/item_crypto.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/testing/fake_random.h"
#include "test_bytes.h"
#include "vector_file.h"

namespace vorlamen::vault {
namespace {

using testing::hex_array;
using testing::to_bytes;

class ItemCryptoTest : public ::testing::Test {
  protected:
    // The key bytes stay the same for every epoch, so opening with key(3) what key(2) sealed
    // differs in the number alone and shows that the epoch itself is bound to the blob.
    EpochKey key(std::uint64_t epoch) const {
        return EpochKey{SecretBytes(ByteView(key_bytes_)), epoch};
    }

    std::array<std::uint8_t, 32> key_bytes_ =
        hex_array<32>("202122232425262728292a2b2c2d2e2f303132333435363738393a3b3c3d3e3f");
    ItemId item_{hex_array<16>("11111111222233334444555555555555")};
    ItemId other_item_{hex_array<16>("11111111222233334444555555555556")};
    IdBytes account_ = hex_array<16>("a1a2a3a4a5a6a7a8a9aaabacadaeafb0");
};

// If a length moves, the transcript's layout has moved, and blobs sealed under the former layout
// stop opening. A record name adds its own bytes: 58 when empty, 58 + 8 = 66 for "security".
TEST_F(ItemCryptoTest, TranscriptLengths) {
    EXPECT_EQ(item_transcript(item_, 1, 1).bytes().size(), 64u);
    EXPECT_EQ(item_conflict_transcript(item_, 1, 1).bytes().size(), 73u);
    EXPECT_EQ(record_transcript(account_, "", 1).bytes().size(), 58u);
    EXPECT_EQ(record_transcript(account_, "security", 1).bytes().size(), 58u + 8u);
}

TEST_F(ItemCryptoTest, BodiesArePadded) {
    struct Row {
        std::size_t body_size;
        std::size_t blob_size;
    };
    // Bodies are filled up to a multiple of 512 and gain 40 bytes of nonce and tag: 512 + 40 =
    // 552, while 513 rounds up to 1024 + 40 = 1064. An empty body still fills one block, and an
    // exact multiple gets no extra one.
    for (const Row row :
         {Row{0, 552}, Row{1, 552}, Row{512, 552}, Row{513, 1064}, Row{1024, 1064}}) {
        SCOPED_TRACE(row.body_size);
        const Bytes body(row.body_size, '{');
        auto blob = seal_item(key(1), item_, 5, body);
        ASSERT_TRUE(blob);
        EXPECT_EQ(blob->size(), row.blob_size);
        auto opened = open_item(key(1), item_, 5, *blob);
        ASSERT_TRUE(opened);
        // Opening leaves the padding in place, so a one-byte body comes back as 512 bytes. Readers
        // must accept trailing spaces, as JSON does.
        ASSERT_EQ(opened->size(), row.blob_size - 40);
        EXPECT_EQ(Bytes(opened->span().begin(), opened->span().begin() + row.body_size), body);
        EXPECT_TRUE(std::all_of(opened->span().begin() + row.body_size, opened->span().end(),
                                [](std::uint8_t b) { return b == ' '; }));
    }
}

TEST_F(ItemCryptoTest, BodiesOpenOnlyWhereTheyBelong) {
    const std::string body = R"({"title":"bank"})";
    auto blob = seal_item(key(2), item_, 5, as_bytes(body));
    auto conflict = seal_item_conflict(key(2), item_, 5, as_bytes(body));
    ASSERT_TRUE(blob && conflict);
    EXPECT_TRUE(open_item(key(2), item_, 5, *blob));
    EXPECT_TRUE(open_item_conflict(key(2), item_, 5, *conflict));

    EpochKey other_key = key(2);
    other_key.key[0] ^= 1;
    Bytes flipped = *blob;
    flipped[30] ^= 1;
    struct Row {
        const char* name;
        std::expected<SecretBytes, VaultError> result;
    };
    // The three cut blobs stay below the 40 bytes of overhead, so they have to be refused on
    // length or authentication before any body exists. The two conflict rows keep key, item and
    // version equal, leaving the kind of transcript as the sole difference.
    Row rows[] = {
        {"version 6", open_item(key(2), item_, 6, *blob)},
        {"another epoch", open_item(key(3), item_, 5, *blob)},
        {"another item", open_item(key(2), other_item_, 5, *blob)},
        {"another key", open_item(other_key, item_, 5, *blob)},
        {"as a conflict copy", open_item_conflict(key(2), item_, 5, *blob)},
        {"conflict copy as a body", open_item(key(2), item_, 5, *conflict)},
        {"a changed byte", open_item(key(2), item_, 5, flipped)},
        {"24-byte blob", open_item(key(2), item_, 5, ByteView(*blob).first(24))},
        {"23-byte blob", open_item(key(2), item_, 5, ByteView(*blob).first(23))},
        {"tag only short by one", open_item(key(2), item_, 5, ByteView(*blob).first(39))},
        {"key of 31 bytes", open_item(EpochKey{SecretBytes(31), 2}, item_, 5, *blob)},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_FALSE(row.result);
        EXPECT_EQ(row.result.error(), VaultErrorKind::Corrupted);
    }
}

TEST_F(ItemCryptoTest, RecordsOpenOnlyUnderTheirNameAndVersion) {
    Keyset keyset = *new_keyset();
    const std::string plaintext = R"({"dismissals":[]})";
    auto blob = seal_record(keyset, account_, "security", 1, as_bytes(plaintext));
    ASSERT_TRUE(blob);
    EXPECT_EQ(blob->size(), nonce_bytes + plaintext.size() + tag_bytes);  // no padding
    auto opened = open_record(keyset, account_, "security", 1, *blob);
    ASSERT_TRUE(opened);
    EXPECT_EQ(to_bytes(*opened), Bytes(plaintext.begin(), plaintext.end()));

    IdBytes other_account = account_;
    other_account[15] ^= 1;
    // Names count byte for byte: a capital letter or one more character makes another record, even
    // with the same keyset and version.
    for (auto& result : {open_record(keyset, account_, "Security", 1, *blob),
                         open_record(keyset, account_, "security2", 1, *blob),
                         open_record(keyset, account_, "security", 2, *blob),
                         open_record(keyset, other_account, "security", 1, *blob)}) {
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), VaultErrorKind::Corrupted);
    }
}

TEST_F(ItemCryptoTest, NewItemKeys) {
    auto a = new_item_key(1);
    auto b = new_item_key(7);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->key.size(), 32u);
    EXPECT_EQ(a->epoch, 1u);
    EXPECT_EQ(b->epoch, 7u);
    EXPECT_FALSE(a->key == b->key);

    platform::testing::FailingRandom fails;
    auto failed = new_item_key(1, fails);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), VaultErrorKind::Random);
    // Sealing draws its nonce from the source passed in. The key here is valid, so the Random
    // error can come from that draw alone.
    auto not_sealed = seal_item(*a, item_, 1, {}, fails);
    ASSERT_FALSE(not_sealed);
    EXPECT_EQ(not_sealed.error(), VaultErrorKind::Random);
}

}  // namespace
}  // namespace vorlamen::vault
