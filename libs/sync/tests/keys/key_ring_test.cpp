/*
 * Checks how a KeyRing picks the key for a server row, and how open_server_item goes on from there
 * to the item. The fixture fills a ring with one group key and one space key, and make_row builds
 * rows really wrapped and sealed for a chosen holder. A test then bends one property of a row and
 * looks at which error comes back. InvalidResponse marks rows refused by id or epoch and bodies
 * that do not fit their row; Corrupted marks a failed decryption or a key of the wrong size. The
 * ring borrows the keyset, which must outlive it.
 */
#include "sync/keys/key_ring.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "vault/base/item_id.h"
#include "vault/crypto/item_crypto.h"
#include "vault/crypto/key_wrap.h"
#include "vault/crypto/public_key.h"
#include "vault/store/items.h"
#include "vault/testing/released_blocks.h"

namespace vorlamen::sync {
namespace {

using vault::EpochKey;
using vault::IdBytes;
using vault::ItemGrantee;
using vault::PublicKey;
using vault::ServerItemRow;

constexpr IdBytes account_id{0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x41, 0x11,
                             0x81, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11};
// Stands for a foreign user and, in other tests, for a space id that the ring does not hold.
constexpr IdBytes other_user{0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x42, 0x22,
                             0x82, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22};
constexpr IdBytes group_id{0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x43, 0x33,
                           0x83, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33};
constexpr IdBytes space_id{0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44,
                           0x84, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44};
// Leaves room on both sides: 2 serves as an older epoch and 4 as a newer one. The space has a
// different epoch, so mixing up the two circles would show.
constexpr std::uint64_t group_epoch = 3;
constexpr std::uint64_t space_epoch = 5;
constexpr std::uint64_t row_version = 7;
// Differs from both circle epochs, so an item key epoch compared with a grantee epoch by mistake
// would not match.
constexpr std::uint64_t row_item_key_epoch = 2;

// Takes key_bytes bytes without checking the length, so the key must be at least that long. The
// view does not own them and must not outlive the key.
vault::KeyView view_of(const vault::SecretBytes& key) {
    return vault::KeyView(key.data(), vault::key_bytes);
}

// Maps a grantee to the owner named when its item key is wrapped: a group becomes Team and a space
// becomes Org. User leaves the switch and takes the final return.
vault::OwnerRef owner_ref(const ItemGrantee& grantee) {
    switch (grantee.kind) {
        case ItemGrantee::Kind::Group:
            return {vault::OwnerRef::Kind::Team, grantee.id};
        case ItemGrantee::Kind::Space:
            return {vault::OwnerRef::Kind::Org, grantee.id};
        case ItemGrantee::Kind::User:
            break;
    }
    return {vault::OwnerRef::Kind::User, grantee.id};
}

// Draws a new id on each call, so two notes never count as the same item here, whatever their
// titles.
vault::Item note_item(std::string_view title) {
    vault::Item item;
    item.id = vault::new_item_id();
    item.title = vault::SecretString(title);
    item.content = vault::SecureNote{};
    item.notes = vault::SecretString("the door code is 4711");
    item.created_at = 1700000000000;
    item.updated_at = 1700000000000;
    return item;
}

// Gives the plaintext as an owning buffer. Callers pass it on as a view within one expression,
// where the temporary lives until the call has returned.
vault::SecretBytes body_of(const vault::Item& item) {
    auto json = item.to_canonical_json();
    EXPECT_TRUE(json.has_value());
    return std::move(*json);
}

// Keeps the secrets beside the ring that received them, so a test can derive public keys to wrap
// to and compare what the ring gives back.
class KeyRingTest : public ::testing::Test {
  protected:
    // ring_ comes after keyset_ among the members, so the keyset it borrows is ready first and is
    // destroyed last. Both circle keys are added under their own ids.
    KeyRingTest()
        : keyset_(*vault::new_keyset()),
          group_secret_(*vault::new_item_key(group_epoch)),
          space_secret_(*vault::new_item_key(space_epoch)),
          ring_(keyset_, account_id) {
        EXPECT_TRUE(ring_.add_group_key(group_id, group_secret_).has_value());
        EXPECT_TRUE(ring_.add_space_key(space_id, space_secret_).has_value());
    }

    // Derived from the secret afresh on each call, so a later call also reveals whether the keyset
    // has been changed.
    PublicKey account_public() const {
        return vault::x25519_public_key(view_of(keyset_.encryption_secret));
    }
    PublicKey group_public() const { return vault::x25519_public_key(view_of(group_secret_.key)); }
    PublicKey space_public() const { return vault::x25519_public_key(view_of(space_secret_.key)); }

    // A row of `item_id` at version 7 whose item key (epoch 2) is wrapped to `holder_public` for
    // `grantee` at `wrap_epoch`, the row itself naming `row_epoch`, and whose body is `body`.
    ServerItemRow make_row(const vault::ItemId& item_id, const ItemGrantee& grantee,
                           std::uint64_t row_epoch, const PublicKey& holder_public,
                           std::uint64_t wrap_epoch, vault::ByteView body) {
        ServerItemRow row;
        row.id = item_id;
        row.version = row_version;
        row.key_epoch = row_item_key_epoch;
        row.item_key_epoch = row_item_key_epoch;
        row.grantee = grantee;
        row.grantee_key_epoch = row_epoch;
        // Item id, owner and epoch all go into the wrap together with the holder's public key, so
        // a row that names others later will not unwrap.
        auto wrapped =
            vault::wrap_item_key(item_key_, item_id, owner_ref(grantee), wrap_epoch, holder_public);
        EXPECT_TRUE(wrapped.has_value());
        row.wrapped_key = std::move(*wrapped);
        // Sealed for version 7; raising row.version afterwards makes the body fail to open.
        auto sealed = vault::seal_item(item_key_, item_id, row_version, body);
        EXPECT_TRUE(sealed.has_value());
        row.ciphertext = std::move(*sealed);
        return row;
    }

    // The same for a row whose epoch is the one it was wrapped for.
    ServerItemRow make_row(const ItemGrantee& grantee, std::uint64_t epoch,
                           const PublicKey& holder_public) {
        // The same item supplies both the row's id and its body, so the two agree. The title does
        // not matter to the tests that use this form.
        const vault::Item item = note_item("row");
        return make_row(item.id, grantee, epoch, holder_public, epoch, body_of(item));
    }

    vault::Keyset keyset_;
    EpochKey group_secret_;
    EpochKey space_secret_;
    // One item key serves the rows of a test, which lets an unwrapped key be compared with it
    // directly.
    EpochKey item_key_ = *vault::new_item_key(row_item_key_epoch);
    KeyRing ring_;
};

// Pairs rows with the expected outcome. Refused rows are mostly wrapped to a key the ring does
// hold, so decryption would have worked and the refusal has to come from comparing ids or epochs.
TEST_F(KeyRingTest, KeyForPicksTheGranteesKeyAtTheRowsEpoch) {
    struct Row {
        const char* name;
        ServerItemRow row;
        std::optional<ClientError> error;  // none: the item key unwraps
    };
    ServerItemRow tampered =
        make_row({ItemGrantee::Kind::Group, group_id}, group_epoch, group_public());
    // Flipping one bit is enough: the wrap is authenticated, so it fails as a whole and does not
    // yield a slightly wrong key.
    tampered.wrapped_key.ciphertext[3] ^= 0x01;
    ServerItemRow other_key_epoch =
        make_row({ItemGrantee::Kind::Space, space_id}, space_epoch, space_public());
    // The row now claims item key epoch 3 while the key was wrapped for 2. The grantee checks pass
    // and the unwrapping fails, hence Corrupted and not InvalidResponse.
    other_key_epoch.item_key_epoch += 1;
    const ClientError invalid = ClientError::InvalidResponse{};
    const ClientError corrupted = vault::VaultError(vault::VaultErrorKind::Corrupted);
    const vault::Item item = note_item("stale");

    std::vector<Row> rows;
    // Epoch 77 matches nothing in the ring and is still accepted: for the account's own rows the
    // grantee epoch is not compared with a held one.
    rows.push_back({"the account itself, at any grantee epoch",
                    make_row({ItemGrantee::Kind::User, account_id}, 77, account_public()),
                    std::nullopt});
    // Wrapped to the account's own public key, so the foreign user id is what gets it refused.
    rows.push_back({"another user id",
                    make_row({ItemGrantee::Kind::User, other_user}, 1, account_public()), invalid});
    rows.push_back({"a group at the ring's epoch",
                    make_row({ItemGrantee::Kind::Group, group_id}, group_epoch, group_public()),
                    std::nullopt});
    // Wrapped for epoch 2 with the very key the ring holds: only the epoch check refuses it.
    rows.push_back({"a group row at epoch 2 against the ring's epoch 3",
                    make_row(item.id, {ItemGrantee::Kind::Group, group_id}, 2, group_public(), 2,
                             body_of(item)),
                    invalid});
    // Epoch 4 against the ring's 3: the match must be exact, and a newer row is refused just like
    // an older one.
    rows.push_back({"a group row at a newer epoch",
                    make_row({ItemGrantee::Kind::Group, group_id}, 4, group_public()), invalid});
    rows.push_back({"a space at the ring's epoch",
                    make_row({ItemGrantee::Kind::Space, space_id}, space_epoch, space_public()),
                    std::nullopt});
    rows.push_back({"a space the ring does not hold",
                    make_row({ItemGrantee::Kind::Space, other_user}, space_epoch, space_public()),
                    invalid});
    // The group's id and epoch are right but the kind is Space, so the search goes to the space
    // keys and finds nothing.
    rows.push_back({"a group id named as a space",
                    make_row({ItemGrantee::Kind::Space, group_id}, group_epoch, group_public()),
                    invalid});
    rows.push_back({"a wrapped key with one byte changed", tampered, corrupted});
    rows.push_back({"another item key epoch than wrapped", other_key_epoch, corrupted});

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto key = ring_.key_for(row.row);
        if (!row.error) {
            ASSERT_TRUE(key.has_value()) << key.error().debug();
            EXPECT_EQ(key->key, item_key_.key);
            EXPECT_EQ(key->epoch, row_item_key_epoch);
        } else {
            ASSERT_FALSE(key.has_value());
            // Compares the debug text, which also tells the kinds of VaultError apart.
            EXPECT_EQ(key.error().debug(), row.error->debug());
        }
    }
}

// The group and space rows would open with the fixture's ring. Here they are refused for want of a
// key, while the account's row needs nothing but the keyset.
TEST_F(KeyRingTest, AnEmptyRingOpensOnlyTheAccountsOwnRows) {
    const KeyRing empty(keyset_, account_id);
    EXPECT_TRUE(empty.key_for(make_row({ItemGrantee::Kind::User, account_id}, 1, account_public()))
                    .has_value());
    for (const ServerItemRow& row :
         {make_row({ItemGrantee::Kind::Group, group_id}, group_epoch, group_public()),
          make_row({ItemGrantee::Kind::Space, space_id}, space_epoch, space_public())}) {
        auto key = empty.key_for(row);
        ASSERT_FALSE(key.has_value());
        EXPECT_TRUE(key.error().is<ClientError::InvalidResponse>());
    }
}

TEST_F(KeyRingTest, HoldsOneThirtyTwoByteKeyPerCircle) {
    // A second key for a held id is refused and the first one stays.
    auto again = ring_.add_group_key(group_id, *vault::new_item_key(group_epoch + 1));
    ASSERT_FALSE(again.has_value());
    EXPECT_TRUE(again.error().is<ClientError::InvalidResponse>());
    ASSERT_NE(ring_.group_key(group_id), nullptr);
    EXPECT_EQ(ring_.group_key(group_id)->epoch, group_epoch);
    // The refused key had epoch 4, newer than the held 3. Adding is no way to update a key, so a
    // changed circle key needs a ring built anew.
    EXPECT_EQ(ring_.group_key(group_id)->key, group_secret_.key);

    for (const std::size_t size : {std::size_t{0}, std::size_t{31}, std::size_t{33}}) {
        SCOPED_TRACE(size);
        // other_user is not in the ring yet, so the refusal is due to the length and not to a
        // taken id. Lengths just below and just above 32 are both tried, and so is an empty key.
        auto odd = ring_.add_space_key(other_user, EpochKey{vault::SecretBytes(size), 1});
        ASSERT_FALSE(odd.has_value());
        EXPECT_EQ(odd.error().debug(), "Vault(Corrupted)");
        // A refused key must leave no entry behind.
        EXPECT_EQ(ring_.space_key(other_user), nullptr);
    }
    // The maps are separate: a group id is no space.
    EXPECT_EQ(ring_.space_key(group_id), nullptr);
}

TEST_F(KeyRingTest, DropWipesTheCircleKeysAndLeavesTheKeysetAlone) {
    const PublicKey account_before = account_public();
    KeyRing ring(keyset_, account_id);
    vault::testing::ReleasedBlocks released;
    ASSERT_TRUE(ring.add_group_key(group_id, *vault::new_item_key(1)).has_value());
    ASSERT_TRUE(ring.add_space_key(space_id, *vault::new_item_key(1)).has_value());
    // Read after both keys are in, so blocks freed while they were made or moved into the ring are
    // not counted as dropped ones.
    const std::size_t before = released.count();

    ring.drop();

    // Exactly one block for the group key and one for the space key.
    EXPECT_EQ(released.count() - before, 2u);
    EXPECT_TRUE(released.all_zeroed());
    EXPECT_EQ(ring.group_key(group_id), nullptr);
    EXPECT_EQ(ring.space_key(space_id), nullptr);
    // The borrowed keyset still holds its keys, and the account's own rows still open.
    EXPECT_EQ(account_public(), account_before);
    EXPECT_TRUE(ring.key_for(make_row({ItemGrantee::Kind::User, account_id}, 1, account_public()))
                    .has_value());
    // Dropping a ring that is already empty must be harmless.
    ring.drop();
}

TEST_F(KeyRingTest, AMovedRingTakesItsKeysAlong) {
    KeyRing moved(std::move(ring_));
    // The moved-from ring is still asked for a key and must answer with none, so the keys have one
    // holder after the move.
    EXPECT_EQ(ring_.group_key(group_id), nullptr);
    ASSERT_NE(moved.group_key(group_id), nullptr);
    EXPECT_TRUE(
        moved.key_for(make_row({ItemGrantee::Kind::Group, group_id}, group_epoch, group_public()))
            .has_value());
}

// The good path from row to item: the group key unwraps the item key, that opens the body, and the
// parsed item carries the row's id. Id, title and notes are compared singly before the content as
// a whole.
TEST_F(KeyRingTest, OpenServerItemReadsTheItemOfTheRow) {
    const vault::Item item = note_item("bank");
    const ServerItemRow row = make_row(item.id, {ItemGrantee::Kind::Group, group_id}, group_epoch,
                                       group_public(), group_epoch, body_of(item));
    auto opened = open_server_item(ring_, row);
    ASSERT_TRUE(opened.has_value()) << opened.error().debug();
    EXPECT_EQ(opened->id, item.id);
    EXPECT_EQ(opened->title, item.title);
    EXPECT_EQ(opened->notes, item.notes);
    EXPECT_TRUE(vault::same_item_content(*opened, item));
}

TEST_F(KeyRingTest, OpenServerItemRefusesAndWipesThePlaintext) {
    struct Row {
        const char* name;
        ServerItemRow row;
        std::string error;  // debug form
        // Separates rows refused before their body was decrypted from those refused for what the
        // plaintext said.
        bool opens_a_body;  // a plaintext existed and must have been released wiped
    };
    const vault::Item item = note_item("bank");
    const vault::Item stranger = note_item("someone else's");
    ServerItemRow other_version = make_row(item.id, {ItemGrantee::Kind::Group, group_id},
                                           group_epoch, group_public(), group_epoch, body_of(item));
    // The row now says version 8 over a body sealed for 7, so decryption fails and no plaintext
    // comes out.
    other_version.version += 1;

    std::vector<Row> rows;
    rows.push_back({"a row at epoch 2 against the ring's epoch 3",
                    make_row(item.id, {ItemGrantee::Kind::Group, group_id}, 2, group_public(), 2,
                             body_of(item)),
                    "InvalidResponse", false});
    rows.push_back({"a foreign user id",
                    make_row(item.id, {ItemGrantee::Kind::User, other_user}, 1, account_public(), 1,
                             body_of(item)),
                    "InvalidResponse", false});
    // The stranger's body is sealed under this row's id and decrypts well. The mismatch appears
    // only when the id inside the JSON is compared with the row's.
    rows.push_back({"a body whose id differs",
                    make_row(item.id, {ItemGrantee::Kind::Group, group_id}, group_epoch,
                             group_public(), group_epoch, body_of(stranger)),
                    "InvalidResponse", true});
    // Decrypts with the right key, then fails to parse, so the plaintext has to be wiped on the
    // parser's error path too.
    rows.push_back(
        {"a body that is not JSON",
         make_row(item.id, {ItemGrantee::Kind::Space, space_id}, space_epoch, space_public(),
                  space_epoch, vault::as_bytes(std::string_view("the door code is 4711"))),
         "InvalidResponse", true});
    rows.push_back({"a body sealed for another version", other_version, "Vault(Corrupted)", false});

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Made after the rows are built, so it sees the blocks released while opening and not
        // those from preparing the test data.
        vault::testing::ReleasedBlocks released;
        auto opened = open_server_item(ring_, row.row);
        ASSERT_FALSE(opened.has_value());
        EXPECT_EQ(opened.error().debug(), row.error);
        // Holds for each refusal, since the item key may have been unwrapped even where no body
        // was opened.
        EXPECT_TRUE(released.all_zeroed());
        if (row.opens_a_body) {
            // The padded plaintext: the sealed blob less its 24-byte nonce and 16-byte tag.
            EXPECT_GE(released.released_bytes(), row.row.ciphertext.size() - 40);
        }
    }
}

}  // namespace
}  // namespace vorlamen::sync
