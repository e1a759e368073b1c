/*
 * These tests pin down the signed statements: the byte layout of each transcript, which signatures
 * verification accepts, and which change to a record makes it refuse one. Most follow the same
 * path: build a transcript or a record, sign it with the fixture's keyset, then verify it against
 * the matching public key, first unchanged and then with one thing altered. Transcript fields are
 * length-prefixed, so the expected sizes are written as sums of 4-byte lengths and contents. The
 * item tests also seal or wrap real keys, because the statements cover the resulting bytes.
 */
#include "vault/crypto/statements.h"

#include <gtest/gtest.h>

#include "vault/crypto/item_crypto.h"
#include "vault/crypto/key_wrap.h"
#include "vector_file.h"

namespace vorlamen::vault {
namespace {

using testing::from_hex;
using testing::hex_array;

// GoogleTest builds a new fixture for each test, so each one signs with its own fresh keyset,
// while the ids and the two spare public keys are fixed. No signature bytes can therefore be
// compared with a constant; tests compare sizes, known fields or the result of verification.
class StatementsTest : public ::testing::Test {
  protected:
    StatementsTest() : keyset_(*new_keyset()), signer_(keyset_.signing_key.public_key()) {}

    // Must stay declared before signer_: members are initialised in declaration order, and the
    // constructor derives signer_ from this keyset.
    Keyset keyset_;
    PublicKey signer_;
    IdBytes account_ = hex_array<16>("a1a2a3a4a5a6a7a8a9aaabacadaeafb0");
    IdBytes device_ = hex_array<16>("d0d1d2d3d4d5d6d7d8d9dadbdcdddedf");
    ItemId item_{hex_array<16>("11111111222233334444555555555555")};
    // These two serve as field contents in transcripts, and key_b_ also as a verifying key that
    // does not match the signer. The fixture holds no secret for either.
    PublicKey key_a_ =
        hex_array<32>("8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
    PublicKey key_b_ =
        hex_array<32>("de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");
};

// The last four functions get the same arguments, so the differences between 93, 102, 99 and 98
// come from what each function adds itself. A changed total means that signatures made over the
// earlier layout no longer verify.
TEST_F(StatementsTest, FixedLengths) {
    EXPECT_EQ(identity_transcript(account_, 1, key_a_, key_b_).bytes().size(), 128u);
    EXPECT_EQ(login_key_transcript(account_, 1, key_a_).bytes().size(), 93u);
    EXPECT_EQ(recovery_login_key_transcript(account_, 1, key_a_).bytes().size(), 102u);
    EXPECT_EQ(team_public_key_transcript(account_, 1, key_a_).bytes().size(), 99u);
    EXPECT_EQ(org_public_key_transcript(account_, 1, key_a_).bytes().size(), 98u);
}

TEST_F(StatementsTest, ChallengesAreOneField) {
    // An empty challenge is the 4-byte length 0 right after the label.
    const Transcript empty = reauth_transcript({}, account_, device_);
    const ByteView bytes = empty.bytes();
    // The terms are the label (4 + 18), the challenge (4 + 0), the account (4 + 16) and the device
    // (4 + 16), 66 bytes in all. The challenge length therefore starts at offset 22, the range
    // that the next check reads.
    ASSERT_EQ(bytes.size(), 4u + 18u + 4u + 4u + 16u + 4u + 16u);
    EXPECT_EQ(Bytes(bytes.begin() + 22, bytes.begin() + 26), (Bytes{0, 0, 0, 0}));
    const Signature signature = sign_statement(keyset_.signing_key, empty);
    EXPECT_TRUE(verify_statement(signer_, empty, signature));
    // A length of 300 does not fit in one byte, so this also covers a length that needs more than
    // the last byte of its prefix.
    const Bytes challenge(300, 0xcc);
    EXPECT_EQ(device_session_transcript(challenge, account_, device_).bytes().size(),
              4u + 26u + 4u + 300u + 4u + 16u + 4u + 16u);
}

// The step is written as text after the challenge and the account, which keeps a proof for one
// step from serving for another. Only the completion carries more: the device and the new key, so
// both are bound by the signature.
TEST_F(StatementsTest, RecoveryProofSteps) {
    const Bytes challenge = {1, 2, 3};
    const Transcript start = recovery_proof_transcript(challenge, account_, RecoveryStep::Start);
    const Transcript keyset = recovery_proof_transcript(challenge, account_, RecoveryStep::Keyset);
    const Transcript complete =
        recovery_proof_transcript(challenge, account_, RecoveryCompletion{device_, key_a_});
    // The part common to the three steps is 57 bytes: label 4 + 26, challenge 4 + 3, account 4 +
    // 16. The step text then adds 4 + 5, 4 + 6 or 4 + 8, giving 66 and 67 bytes for the first two.
    const std::size_t head = 4 + 26 + 4 + 3 + 4 + 16;
    EXPECT_EQ(start.bytes().size(), head + 4 + 5);
    EXPECT_EQ(keyset.bytes().size(), head + 4 + 6);
    ASSERT_EQ(complete.bytes().size(), head + 4 + 8 + 4 + 16 + 4 + 32);
    // The last 56 bytes are 4 + 16 for the device and 4 + 32 for the key, in that order. The size
    // is asserted first because the iterator arithmetic below needs at least 56 bytes.
    const Bytes tail = concat_bytes(Bytes{0, 0, 0, 16}, device_, Bytes{0, 0, 0, 32}, key_a_);
    EXPECT_EQ(Bytes(complete.bytes().end() - 56, complete.bytes().end()), tail);
}

// Verification must refuse malformed and non-canonical input as well as a wrong signature. The
// unaltered signature is asserted to pass first, so that each refusal below comes from the one
// thing its row changes.
TEST_F(StatementsTest, StrictVerification) {
    const Transcript statement = login_key_transcript(account_, 1, signer_);
    const Signature signature = sign_statement(keyset_.signing_key, statement);
    ASSERT_TRUE(verify_statement(signer_, statement, signature));

    // Byte 10 lies in R, the first 32 bytes of an Ed25519 signature; S is the second half.
    Signature flipped = signature;
    flipped[10] ^= 1;
    Signature s_plus_l = signature;
    // S + L (the group order) is the same scalar in a non-canonical form.
    const Bytes order =
        from_hex("edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010");
    // Adds L to S byte by byte from the least significant end, as both are little-endian. For
    // example 0x20 + 0xed = 0x10d stores 0x0d and carries 1. S is below L, and L is below 2^253,
    // so the sum fits in 32 bytes and no carry is left over. A verifier that merely reduced S
    // modulo L would accept the result.
    unsigned carry = 0;
    for (std::size_t i = 0; i < 32; ++i) {
        const unsigned sum = s_plus_l[32 + i] + order[i] + carry;
        s_plus_l[32 + i] = static_cast<std::uint8_t>(sum);
        carry = sum >> 8;
    }
    // The identity point (order 1) and a point of order 8 as public keys, and as R.
    const PublicKey identity =
        hex_array<32>("0100000000000000000000000000000000000000000000000000000000000000");
    const PublicKey order_eight =
        hex_array<32>("c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac037a");
    // Only R is replaced; S is kept from the good signature, so the row differs from it in the
    // first half alone.
    Signature small_r{};
    std::copy(order_eight.begin(), order_eight.end(), small_r.begin());
    std::copy(signature.begin() + 32, signature.end(), small_r.begin() + 32);

    // The rows hold views, so the arrays they refer to have to outlive the loop. That is why every
    // altered signature and key is a named local above.
    struct Row {
        const char* name;
        ByteView public_key;
        ByteView signature;
        VaultErrorKind expected;
    };
    const Row rows[] = {
        {"changed signature byte", signer_, flipped, VaultErrorKind::BadSignature},
        {"non-canonical S", signer_, s_plus_l, VaultErrorKind::BadSignature},
        {"small-order R", signer_, small_r, VaultErrorKind::BadSignature},
        {"identity public key", identity, signature, VaultErrorKind::BadSignature},
        {"order-8 public key", order_eight, signature, VaultErrorKind::BadSignature},
        {"signature of 63 bytes", signer_, ByteView(signature).first(63),
         VaultErrorKind::BadSignature},
        {"empty signature", signer_, {}, VaultErrorKind::BadSignature},
        {"public key of 31 bytes", ByteView(signer_).first(31), signature,
         VaultErrorKind::Corrupted},
    };
    // The kind of error matters too: a signature of the wrong length is BadSignature, like any
    // other bad signature, but a public key of the wrong length is Corrupted.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto verified = verify_statement(row.public_key, statement, row.signature);
        ASSERT_FALSE(verified);
        EXPECT_EQ(verified.error(), row.expected);
    }
    // A statement under another key fails as well.
    EXPECT_FALSE(verify_statement(key_b_, statement, signature));
}

// sign_identity takes no number and no public keys. The check rebuilds the transcript from the
// public halves of both key pairs, and shows that a new account is signed with the number 1: the
// same keys with 2 are refused.
TEST_F(StatementsTest, IdentityOfANewAccount) {
    const Signature signature = sign_identity(keyset_, account_);
    const PublicKey encryption = x25519_public_key(KeyView(keyset_.encryption_secret.data(), 32));
    EXPECT_TRUE(verify_statement(signer_, identity_transcript(account_, 1, encryption, signer_),
                                 signature));
    EXPECT_FALSE(verify_statement(signer_, identity_transcript(account_, 2, encryption, signer_),
                                  signature));
}

TEST_F(StatementsTest, ItemVersions) {
    // Numbers in this test have to agree: the item key is made for epoch 1 and the body sealed as
    // version 3, and the record repeats both.
    const EpochKey item_key = *new_item_key(1);
    const Bytes body = *seal_item(item_key, item_, 3, as_bytes(R"({"title":"x"})"));
    ItemVersionRecord record{body, item_, 3, 1, account_, {OwnerRef::Kind::User, account_}};
    const Signature signature = sign_item_version(record, keyset_.signing_key);
    EXPECT_TRUE(verify_item_version(record, signer_, signature));
    // A normal version and a conflict version of the same record are different statements, so
    // neither signature can stand in for the other. The conflict signature is made from the
    // identical record to show that nothing else differs.
    EXPECT_FALSE(verify_item_conflict_version(record, signer_, signature));
    const Signature conflict = sign_item_conflict_version(record, keyset_.signing_key);
    EXPECT_TRUE(verify_item_conflict_version(record, signer_, conflict));

    // The signature covers the sealed bytes, so one flipped bit is noticed without opening the
    // blob. Index 100 must lie inside the blob, which is longer than the 13 bytes of JSON sealed
    // in it.
    Bytes changed = body;
    changed[100] ^= 1;
    ItemVersionRecord changed_body = record;
    changed_body.body_blob = changed;
    EXPECT_FALSE(verify_item_version(changed_body, signer_, signature));

    // A group owner is written "user", like a person; only a space is "org".
    ItemVersionRecord team_owned = record;
    team_owned.owner.kind = OwnerRef::Kind::Team;
    EXPECT_TRUE(verify_item_version(team_owned, signer_, signature));
    ItemVersionRecord space_owned = record;
    space_owned.owner.kind = OwnerRef::Kind::Org;
    EXPECT_FALSE(verify_item_version(space_owned, signer_, signature));
}

// Grants signed when the permission text was "fill" must stay valid, but only as the weakest
// reading. Verification of a View record therefore accepts either text, while Edit and Manage must
// not accept the old one.
TEST_F(StatementsTest, ItemAccessReadsFillAsView) {
    const EpochKey item_key = *new_item_key(1);
    const PublicKey grantee_key = x25519_public_key(KeyView(keyset_.encryption_secret.data(), 32));
    const OwnerRef grantee{OwnerRef::Kind::Team, device_};
    ItemAccessRecord record{item_,
                            account_,
                            1,
                            2,
                            *wrap_item_key(item_key, item_, grantee, 2, grantee_key),
                            grantee,
                            ItemPermission::View};

    // A grant signed over the older text "fill".
    Transcript fill("vorlamen/item-access/v1");
    fill.push(item_)
        .push_owner_ref(grantee)
        .push("fill")
        .push_u64(1)
        .push_u64(2)
        .push(wrapped_key_digest(record.wrapped_key))
        .push(account_);
    const Signature fill_signature = sign_statement(keyset_.signing_key, fill);
    EXPECT_TRUE(verify_item_access(record, signer_, fill_signature));
    for (ItemPermission other : {ItemPermission::Edit, ItemPermission::Manage}) {
        ItemAccessRecord raised = record;
        raised.permission = other;
        EXPECT_FALSE(verify_item_access(raised, signer_, fill_signature));
    }
    // With one bit changed the signature fits neither text, and trying both must still end in the
    // ordinary BadSignature.
    Signature bad = fill_signature;
    bad[0] ^= 1;
    auto refused = verify_item_access(record, signer_, bad);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), VaultErrorKind::BadSignature);

    const Signature view_signature = sign_item_access(record, keyset_.signing_key);
    EXPECT_TRUE(verify_item_access(record, signer_, view_signature));

    // A re-wrapped key (new encapsulation) needs a new signature.
    ItemAccessRecord rewrapped = record;
    // Same item key, grantee and epochs as before; only the wrapped bytes differ, and the
    // statement reaches them through their digest.
    rewrapped.wrapped_key = *wrap_item_key(item_key, item_, grantee, 2, grantee_key);
    EXPECT_FALSE(verify_item_access(rewrapped, signer_, view_signature));
}

TEST_F(StatementsTest, InitialItemGrant) {
    const EpochKey item_key = *new_item_key(1);
    // The test keeps the grantee's secret so that it can open the grant as the recipient would,
    // rather than only look at its size.
    const std::array<std::uint8_t, 32> grantee_secret =
        hex_array<32>("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
    const OwnerRef grantee{OwnerRef::Kind::User, device_};
    // The grantee epoch is 5 while the item key's epoch is 1, so mixing up the two numbers would
    // make the unwrap or the verification below fail.
    auto grant = initial_item_grant(item_key, item_, account_, grantee, 5,
                                    x25519_public_key(grantee_secret), keyset_);
    ASSERT_TRUE(grant);
    EXPECT_EQ(grant->wrapped_key.size(), 80u);
    EXPECT_EQ(grant->grantee_key_epoch, 5u);
    auto wrapped = split_wrapped_key(grant->wrapped_key);
    ASSERT_TRUE(wrapped);
    auto unwrapped = unwrap_item_key(grantee_secret, item_, 1, grantee, 5, *wrapped);
    ASSERT_TRUE(unwrapped);
    EXPECT_EQ(unwrapped->key, item_key.key);
    // The caller never names a permission. Rebuilding the record with Manage and verifying it
    // shows that this is what the first grant of an item is signed for.
    const ItemAccessRecord record{item_, account_, 1, 5, *wrapped, grantee, ItemPermission::Manage};
    EXPECT_TRUE(verify_item_access(record, signer_, grant->signature));

    auto refused = initial_item_grant(item_key, item_, account_, grantee, 5, PublicKey{}, keyset_);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), VaultErrorKind::Corrupted);
}

// Parsing accepts the old name "fill" as View, in line with the signature check above, and is
// case-sensitive: "View" is refused, not folded to lower case.
TEST(ItemPermissionNames, NamesAndReadings) {
    EXPECT_EQ(item_permission_name(ItemPermission::Manage), "manage");
    EXPECT_EQ(parse_item_permission("fill"), ItemPermission::View);
    EXPECT_EQ(parse_item_permission("edit"), ItemPermission::Edit);
    EXPECT_FALSE(parse_item_permission("View"));
    EXPECT_EQ(space_role_name(SpaceRole::Admin), "admin");
    EXPECT_EQ(parse_space_role("owner"), SpaceRole::Owner);
    EXPECT_FALSE(parse_space_role(""));
}

}  // namespace
}  // namespace vorlamen::vault
