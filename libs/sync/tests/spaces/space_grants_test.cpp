/*
 * Checks that item keys held by an account can be granted again to a space's key pair. The fixture
 * stores server copies whose item keys are wrapped to the account, then hands a listing of ids,
 * key epochs and permissions to regrant_circle_items and opens the results with the space's
 * secret. The walk is all or nothing: it gives grants for the whole listing or one error. Wraps
 * and signatures are bound to ids and epochs, so the values used when storing, granting and
 * opening have to agree.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

#include "sync/spaces/space_grants.h"
#include "vault/base/item_id.h"
#include "vault/crypto/key_wrap.h"
#include "vault/crypto/statements.h"
#include "vault/store/server_rows.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::sync {
namespace {

namespace vt = vault::testing;

// A store of the account with server copies whose keys were granted to the account itself, and
// a space's key pair to grant them to.
class RegrantCircleItemsTest : public ::testing::Test {
  protected:
    // Members are built in the order they are declared: the directory and the account come first
    // because the store needs both, and the key ring needs the account's keyset.
    RegrantCircleItemsTest()
        : account_(vt::make_account()),
          store_(vt::create_store(dir_ / "vault.sqlite", account_)),
          ring_(account_.keyset, account_.row.id) {
        // The public key is derived from this fixed secret, so a test can open with circle_secret_
        // whatever was wrapped to circle_public_.
        circle_secret_.fill(5);
        circle_public_ = vault::x25519_public_key(vault::KeyView(circle_secret_));
    }

    // A stored server copy of a new item whose key has `key_epoch`; gives its id.
    vault::ItemId stored(std::uint64_t key_epoch) {
        const vault::ItemId id = vault::new_item_id();
        vault::EpochKey key{vault::SecretBytes(std::vector<std::uint8_t>(32, 9)), key_epoch};
        const vault::OwnerRef account{vault::OwnerRef::Kind::User, account_.row.id};
        vault::ServerItemRow row;
        row.id = id;
        row.version = 1;
        row.key_epoch = key_epoch;
        row.ciphertext = vault::Bytes(40, 1);
        row.author = account_.row.id;
        row.permission = vault::ItemPermission::Manage;
        row.item_key_epoch = key_epoch;
        row.grantee_key_epoch = 1;
        // The 1 passed as the account's epoch equals row.grantee_key_epoch, and key_epoch equals
        // row.item_key_epoch; a row that disagreed with its own wrap could not be opened again.
        row.wrapped_key = *vault::wrap_item_key(
            key, id, account, 1,
            vault::x25519_public_key(vault::KeyView(account_.keyset.encryption_secret.data(), 32)));
        row.granted_by = account_.row.id;
        row.owner = {vault::ItemOwner::Kind::Space, space_.id};
        row.grantee = {vault::ItemGrantee::Kind::User, account_.row.id};
        row.level = vault::ItemPermission::Manage;
        EXPECT_TRUE(vault::upsert_server_item(store_, row, true));
        return id;
    }

    std::expected<std::vector<CircleItemGrant>, ClientError> regrant(
        const std::vector<ListedItemJson>& items,
        std::optional<vault::ItemPermission> replacement = std::nullopt) {
        // The 4 is the space's key epoch; the tests repeat it when they unwrap a grant or verify
        // its signature.
        return regrant_circle_items(store_, ring_, items, space_, 4, circle_public_, replacement);
    }

    vt::TempDir dir_;
    vt::TestAccount account_;
    vault::VaultStore store_;
    KeyRing ring_;
    const vault::OwnerRef space_{vault::OwnerRef::Kind::Org, vault::new_item_id().bytes()};
    std::array<std::uint8_t, 32> circle_secret_{};
    vault::PublicKey circle_public_{};
};

TEST_F(RegrantCircleItemsTest, EachListedItemOpensToTheCircleSignedWithItsPermission) {
    const vault::ItemId first = stored(3);
    const vault::ItemId second = stored(1);
    auto grants = regrant({{first.bytes(), 3, "fill"}, {second.bytes(), 1, "manage"}});
    ASSERT_TRUE(grants) << grants.error().debug();
    ASSERT_EQ(grants->size(), 2u);
    // "fill" is signed as View, while "manage" stays Manage.
    const vault::ItemPermission expected[] = {vault::ItemPermission::View,
                                              vault::ItemPermission::Manage};
    for (std::size_t i = 0; i < grants->size(); ++i) {
        const CircleItemGrant& grant = (*grants)[i];
        auto opened = vault::unwrap_item_key(vault::KeyView(circle_secret_), grant.item_id,
                                             grant.item_key_epoch, space_, 4, grant.wrapped_key);
        ASSERT_TRUE(opened);
        EXPECT_EQ(std::vector<std::uint8_t>(opened->key.data(), opened->key.data() + 32),
                  std::vector<std::uint8_t>(32, 9));
        // The signature covers the permission along with the ids, epochs and wrapped key, so a
        // "fill" item signed as anything but View fails here.
        EXPECT_TRUE(vault::verify_item_access({grant.item_id, account_.row.id, grant.item_key_epoch,
                                               4, grant.wrapped_key, space_, expected[i]},
                                              account_.keyset.signing_key.public_key(),
                                              grant.signature));
    }
    const auto value = circle_item_grant_value(grants->front());
    // None of these characters may appear in the JSON, which holds when its binary values are
    // base64url without padding.
    EXPECT_EQ(value.dump().find_first_of("=+/"), std::string::npos);

    // A replacement permission is signed whatever the listing says.
    auto replaced = regrant({{second.bytes(), 1, "manage"}}, vault::ItemPermission::View);
    ASSERT_TRUE(replaced);
    const CircleItemGrant& grant = replaced->front();
    EXPECT_TRUE(vault::verify_item_access({grant.item_id, account_.row.id, 1, 4, grant.wrapped_key,
                                           space_, vault::ItemPermission::View},
                                          account_.keyset.signing_key.public_key(),
                                          grant.signature));
}

TEST_F(RegrantCircleItemsTest, TheFirstBadItemRefusesTheWholeWalk) {
    const vault::ItemId good = stored(2);
    struct Case {
        const char* name;
        ListedItemJson bad;
        ClientError error;
    };
    // The stored copy has epoch 2, so listing epoch 1 gives stale_key. Permission names must match
    // exactly: "Edit" is refused although "edit" is accepted.
    const Case cases[] = {
        {"older epoch listed", {good.bytes(), 1, "view"}, ClientError::Api{409, "stale_key"}},
        {"no stored copy",
         {vault::new_item_id().bytes(), 2, "view"},
         ClientError::InvalidResponse{}},
        {"unknown permission", {good.bytes(), 2, "owner"}, ClientError::InvalidResponse{}},
        {"capital permission", {good.bytes(), 2, "Edit"}, ClientError::InvalidResponse{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The good item comes first, so a walk that handed back what it had finished before the
        // bad one would be caught.
        auto grants = regrant({{good.bytes(), 2, "edit"}, c.bad});
        ASSERT_FALSE(grants);
        EXPECT_EQ(grants.error(), c.error);
    }
    // An empty listing is a success with no grants, not an error.
    EXPECT_TRUE(regrant({})->empty());
}

}  // namespace
}  // namespace vorlamen::sync
