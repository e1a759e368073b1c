/*
 * Checks wrapping of item, team and org keys to a holder's X25519 public key. Each test wraps with
 * the public half and unwraps with the secret half, repeating the ids, epochs and holder kind that
 * the wrap was bound to. Those values are not taken from the blob: the caller has to know them,
 * and a wrong one makes the unwrap fail.
 */
#include "vault/crypto/key_wrap.h"

#include <gtest/gtest.h>

#include "vault/testing/released_blocks.h"
#include "vector_file.h"

namespace vorlamen::vault {
namespace {

using testing::hex_array;

class KeyWrapTest : public ::testing::Test {
  protected:
    // Epoch 4 is what the unwrap calls below must name for this key; 5 is refused.
    KeyWrapTest() : item_key_(*new_item_key(4)) {}

    std::array<std::uint8_t, 32> holder_secret_ =
        hex_array<32>("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
    // Derived from the member above it. Members are initialized in declaration order, so the
    // secret has to stay declared first.
    PublicKey holder_public_ = x25519_public_key(holder_secret_);
    ItemId item_{hex_array<16>("11111111222233334444555555555555")};
    IdBytes id_ = hex_array<16>("c0c1c2c3c4c5c6c7c8c9cacbcccdcecf");
    IdBytes other_id_ = hex_array<16>("c0c1c2c3c4c5c6c7c8c9cacbcccdcec0");
    EpochKey item_key_;
};

// With equal ids and epochs the Org form is one byte shorter than User and Team, so the holder
// kind takes up a varying number of bytes in the transcript.
TEST_F(KeyWrapTest, TranscriptLengths) {
    EXPECT_EQ(item_key_transcript(item_, 1, {OwnerRef::Kind::User, id_}, 1).bytes().size(), 96u);
    EXPECT_EQ(item_key_transcript(item_, 1, {OwnerRef::Kind::Team, id_}, 1).bytes().size(), 96u);
    EXPECT_EQ(item_key_transcript(item_, 1, {OwnerRef::Kind::Org, id_}, 1).bytes().size(), 95u);
    EXPECT_EQ(team_key_transcript(id_, 1, {TeamKeyHolder::Kind::User, id_}, 1).bytes().size(), 96u);
    EXPECT_EQ(team_key_transcript(id_, 1, {TeamKeyHolder::Kind::Org, id_}, 1).bytes().size(), 95u);
    EXPECT_EQ(org_key_transcript(id_, 1, other_id_, 1).bytes().size(), 87u);
}

TEST_F(KeyWrapTest, ItemKeysUnwrapOnlyForTheirHolder) {
    const OwnerRef team{OwnerRef::Kind::Team, id_};
    auto wrapped = wrap_item_key(item_key_, item_, team, 9, holder_public_);
    ASSERT_TRUE(wrapped);
    // 80 bytes are the 32-byte encapsulated public key, the 32-byte item key and a 16-byte tag. No
    // epoch or id travels along.
    EXPECT_EQ(wrapped->to_blob().size(), 80u);
    auto unwrapped = unwrap_item_key(holder_secret_, item_, 4, team, 9, *wrapped);
    ASSERT_TRUE(unwrapped);
    EXPECT_EQ(unwrapped->key, item_key_.key);
    EXPECT_EQ(unwrapped->epoch, 4u);

    auto again = wrap_item_key(item_key_, item_, team, 9, holder_public_);
    ASSERT_TRUE(again);
    // HPKE makes a fresh ephemeral key for each seal, so two wraps of the same key to the same
    // holder must differ.
    EXPECT_NE(again->to_blob(), wrapped->to_blob());

    struct Row {
        const char* name;
        std::expected<EpochKey, VaultError> result;
    };
    // The secret key is right in every row; a single bound value differs. The first two keep the
    // holder's id and change just its kind, so an id shared by a team and an org cannot stand for
    // both.
    Row rows[] = {
        {"team named as org",
         unwrap_item_key(holder_secret_, item_, 4, {OwnerRef::Kind::Org, id_}, 9, *wrapped)},
        {"team named as user",
         unwrap_item_key(holder_secret_, item_, 4, {OwnerRef::Kind::User, id_}, 9, *wrapped)},
        {"another holder id",
         unwrap_item_key(holder_secret_, item_, 4, {OwnerRef::Kind::Team, other_id_}, 9, *wrapped)},
        {"another holder epoch", unwrap_item_key(holder_secret_, item_, 4, team, 8, *wrapped)},
        {"another item key epoch", unwrap_item_key(holder_secret_, item_, 5, team, 9, *wrapped)},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_FALSE(row.result);
        EXPECT_EQ(row.result.error(), VaultErrorKind::Corrupted);
    }
}

TEST_F(KeyWrapTest, TeamAndOrgKeys) {
    // The holder's secret bytes double as the group key here; any 32 bytes would do, since the
    // wrap treats them as plain content.
    const EpochKey group_secret{SecretBytes(ByteView(holder_secret_)), 3};
    const TeamKeyHolder org{TeamKeyHolder::Kind::Org, other_id_};
    auto team_wrapped = wrap_team_key(group_secret, id_, org, 2, holder_public_);
    ASSERT_TRUE(team_wrapped);
    auto team_key = unwrap_team_key(holder_secret_, id_, 3, org, 2, *team_wrapped);
    ASSERT_TRUE(team_key);
    EXPECT_EQ(team_key->key, group_secret.key);
    EXPECT_EQ(team_key->epoch, 3u);
    EXPECT_FALSE(unwrap_team_key(holder_secret_, id_, 3, {TeamKeyHolder::Kind::User, other_id_}, 2,
                                 *team_wrapped));

    auto org_wrapped = wrap_org_key(group_secret, id_, other_id_, 6, holder_public_);
    ASSERT_TRUE(org_wrapped);
    auto org_key = unwrap_org_key(holder_secret_, id_, 3, other_id_, 6, *org_wrapped);
    ASSERT_TRUE(org_key);
    EXPECT_EQ(org_key->key, group_secret.key);
    // The org's own id stands in place of the member's, with both epochs right, so the failure
    // shows that the member id is bound too.
    EXPECT_FALSE(unwrap_org_key(holder_secret_, id_, 3, id_, 6, *org_wrapped));
    // The wraps of the three kinds never open as each other.
    EXPECT_FALSE(unwrap_org_key(holder_secret_, id_, 3, other_id_, 2, *team_wrapped));
}

TEST_F(KeyWrapTest, PlaintextsThatAreNotKeysAreCorruptedAndWiped) {
    const OwnerRef user{OwnerRef::Kind::User, id_};
    for (std::size_t size : {0u, 31u, 33u}) {
        SCOPED_TRACE(size);
        const Bytes not_a_key(size, 0x77);
        // Sealed directly with the transcript the unwrap will rebuild, so decryption succeeds and
        // the length check is what refuses 0, 31 and 33 bytes. wrap_item_key could not produce
        // these blobs, as it refuses such keys itself.
        auto sealed = hpke_seal(holder_public_, item_key_transcript(item_, 4, user, 1), not_a_key);
        ASSERT_TRUE(sealed);
        // Starts after the sealing, so the check covers what the unwrap releases: the decrypted
        // bytes must be wiped on the failure path as well.
        testing::ReleasedBlocks blocks;
        auto unwrapped = unwrap_item_key(holder_secret_, item_, 4, user, 1, *sealed);
        ASSERT_FALSE(unwrapped);
        EXPECT_EQ(unwrapped.error(), VaultErrorKind::Corrupted);
        EXPECT_TRUE(blocks.all_zeroed());
    }
}

TEST_F(KeyWrapTest, RefusedKeys) {
    const OwnerRef user{OwnerRef::Kind::User, id_};
    // Both refusals come from the wrap, so the caller learns of an unusable public key or a
    // 16-byte item key before there is a blob to store.
    auto to_zero = wrap_item_key(item_key_, item_, user, 1, PublicKey{});
    ASSERT_FALSE(to_zero);
    EXPECT_EQ(to_zero.error(), VaultErrorKind::Corrupted);
    auto short_key = wrap_item_key(EpochKey{SecretBytes(16), 1}, item_, user, 1, holder_public_);
    ASSERT_FALSE(short_key);
    EXPECT_EQ(short_key.error(), VaultErrorKind::Corrupted);
}

}  // namespace
}  // namespace vorlamen::vault
