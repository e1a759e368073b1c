/*
 * Checks how rekey_item moves an edited item from key epoch 1 to 2: the new body, the previous
 * server body, the history and the grants are sealed again under one new key and signed by the
 * account. The fixture builds the starting state in its constructor, where a first push supplies
 * the item key, a server row carries it, and a second push holds the local edit. Tests then change
 * the access list, the history or the contact row and call rekey(), which reads them at that
 * moment. The last two tests call parse_owner_type and rekey_grantees directly.
 */
#include "sync/engine/item_rekey.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "sync/keys/key_ring.h"
#include "vault/crypto/item_crypto.h"
#include "vault/crypto/key_wrap.h"
#include "vault/store/item_rows.h"
#include "vault/store/items.h"
#include "vault/store/people_rows.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::sync {
namespace {

namespace vt = vault::testing;

// Differs from the account's key epoch of 1, so a grant recorded or wrapped under the wrong
// party's epoch fails the checks below.
constexpr std::uint64_t contact_epoch = 5;

// A failed conversion is recorded as a test failure and gives empty bytes, so the calling test
// still runs to its end.
vault::SecretBytes canonical_of(const vault::Item& item) {
    auto json = item.to_canonical_json();
    EXPECT_TRUE(json.has_value());
    return json ? std::move(*json) : vault::SecretBytes{};
}

// Splits a stored blob by position: the first enc.size() bytes are the encapsulated key, the rest
// is the ciphertext. The blob must hold at least enc.size() bytes, as the length is not checked
// here.
vault::HpkeCiphertext from_blob(const vault::Bytes& blob) {
    vault::HpkeCiphertext wrapped;
    std::copy_n(blob.begin(), wrapped.enc.size(), wrapped.enc.begin());
    wrapped.ciphertext.assign(blob.begin() + wrapped.enc.size(), blob.end());
    return wrapped;
}

vault::SecretBytes plain(std::string_view text) {
    return vault::SecretBytes(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// An item of the account at server version 3 under key epoch 1, edited locally, with a contact
// C who holds a grant and signed one of the history versions.
class ItemRekeyTest : public ::testing::Test {
  public:
    // Uses EXPECT throughout, because the ASSERT macros return from the function and cannot be
    // used in a constructor. A failed step is therefore reported but does not stop the steps after
    // it.
    ItemRekeyTest()
        : account_(vt::make_account()),
          contact_(vt::make_account()),
          vault_(std::make_shared<SharedVault>(vt::create_store(dir_ / "vault.db", account_))),
          guard_(*vault_->lock()),
          item_(vt::note_item("shared note")) {
        // The contact must be in the store before a rekey, which refuses a user it does not find
        // among the contacts.
        EXPECT_TRUE(vault::upsert_contact(store(), contact_row()).has_value());
        EXPECT_TRUE(vault::save_item(store(), item_).has_value());
        // This push is made for its owner grant: the item has no server row yet, and the grant
        // holds the item key wrapped to the account. The row below is built around that same
        // wrapped key.
        auto first = prepare_item_push(guard_, item_.id, 1);
        EXPECT_TRUE(first.has_value() && first->has_value() && (*first)->owner_access);
        const vault::ItemGrant& grant = *(*first)->owner_access;

        row_.id = item_.id;
        row_.version = 3;
        row_.key_epoch = 1;
        row_.permission = vault::ItemPermission::Manage;
        row_.level = vault::ItemPermission::Manage;
        row_.item_key_epoch = 1;
        row_.grantee_key_epoch = grant.grantee_key_epoch;
        row_.wrapped_key = from_blob(grant.wrapped_key);
        // The contact is the author of the server body although the account owns the item. This
        // lets the first test tell a kept author from one replaced by the account that signs
        // again.
        row_.author = contact_.row.id;
        row_.granted_by = account_.row.id;
        row_.owner = {vault::ItemOwner::Kind::User, account_.row.id};
        row_.grantee = {vault::ItemGrantee::Kind::User, account_.row.id};
        // Recovers the item key from the row, so the wrapped key and the epochs have to be filled
        // in first. The server body and the history versions are then sealed under this key.
        auto key = KeyRing(account_.keyset, account_.row.id).key_for(row_);
        EXPECT_TRUE(key.has_value());
        old_key_ = std::move(*key);
        // Sealed for version 3, the same number as row_.version; the number is an input to sealing
        // and is needed again to open the body.
        auto body = vault::seal_item(old_key_, item_.id, 3, plain("{\"server\":3}"));
        EXPECT_TRUE(body.has_value());
        row_.ciphertext = *body;
        EXPECT_TRUE(vault::upsert_server_item(store(), row_, true).has_value());

        // The edit comes after the server row is stored, so the second push is based on version 3
        // and the local body differs from the server's.
        item_.title = vault::SecretString("edited");
        EXPECT_TRUE(vault::save_item(store(), item_).has_value());
        auto edit = prepare_item_push(guard_, item_.id, 1);
        EXPECT_TRUE(edit.has_value() && edit->has_value());
        // The first dereference leaves the expected, the second the optional inside it.
        prepared_ = std::move(**edit);

        access_.item.id = item_.id.bytes();
        access_.entries = {entry("user", account_.row.id, "manage"),
                           entry("user", contact_.row.id, "fill")};
        // Covers three shapes: signed by its own author, a conflict signed by the contact, and a
        // version written by the contact but signed by the account and owned by a space. Two
        // entries share the number 2, so a version number alone does not identify an entry.
        // version() needs old_key_, which is why this comes last.
        versions_ = {version("version", 1, account_.row.id, std::nullopt, std::nullopt),
                     version("conflict", 2, contact_.row.id, std::nullopt, std::nullopt),
                     version("version", 2, contact_.row.id, account_.row.id,
                             OwnerJson{"space", space_id_, false})};
    }

    vault::VaultStore& store() { return guard_.store(); }

    vault::ContactRow contact_row() const {
        return {contact_.row.id,
                "c@example.com",
                contact_epoch,
                contact_.row.encryption_public_key,
                contact_.row.signing_public_key,
                false,
                std::nullopt};
    }

    // Static so that the lambdas in the refusal table, which capture nothing, can call it without
    // an object.
    static EntryJson entry(std::string type, const vault::IdBytes& id, std::string permission) {
        EntryJson e;
        e.grantee_type = std::move(type);
        e.grantee_id = id;
        e.permission = std::move(permission);
        return e;
    }

    // A history version sealed under the old key, signed by `signer` (the author when none).
    VersionJson version(std::string kind, std::uint64_t number, const vault::IdBytes& author,
                        std::optional<vault::IdBytes> signed_by, std::optional<OwnerJson> owner) {
        VersionJson v;
        // Gives the versions the ids 1, 2 and 3 in their first byte, so the tests can match each
        // resealed version to its source.
        v.id[0] = static_cast<std::uint8_t>(versions_made_++ + 1);
        v.kind = std::move(kind);
        v.version = number;
        v.key_epoch = 1;
        v.author_id = author;
        v.signed_by = signed_by;
        v.owner = owner;
        // A conflict has its own sealing and signing functions. Both choices below must follow the
        // same flag, or the version would not open or verify as the kind it claims.
        const bool conflict = v.kind == "conflict";
        const std::string text = "{\"history\":" + std::to_string(number) + "}";
        auto body = conflict ? vault::seal_item_conflict(old_key_, item_.id, number, plain(text))
                             : vault::seal_item(old_key_, item_.id, number, plain(text));
        EXPECT_TRUE(body.has_value());
        v.ciphertext = *body;
        // An owner given in the JSON is signed as an Org reference even though its type reads
        // "space"; without one, the account is the owner.
        const vault::OwnerRef owner_ref =
            owner ? vault::OwnerRef{vault::OwnerRef::Kind::Org, owner->id} : self();
        const vault::ItemVersionRecord record{v.ciphertext, item_.id, number, 1, author, owner_ref};
        // Falls back to the author when no signer is given, and takes the contact's key for any id
        // that is not the account's. For the third history version the author is the contact but
        // signed_by is the account, so the account's key signs.
        const vt::TestAccount& signer =
            signed_by.value_or(author) == account_.row.id ? account_ : contact_;
        const vault::Signature signature =
            conflict ? vault::sign_item_conflict_version(record, signer.keyset.signing_key)
                     : vault::sign_item_version(record, signer.keyset.signing_key);
        v.signature.assign(signature.begin(), signature.end());
        return v;
    }

    vault::OwnerRef self() const { return {vault::OwnerRef::Kind::User, account_.row.id}; }

    std::expected<RekeyedPush, ClientError> rekey() {
        return rekey_item(guard_, prepared_, access_, versions_, 1);
    }

    // Declaration order matters, since members are built in this order and destroyed in reverse.
    // The directory must exist before the store file is created in it, account_ before the store
    // that uses it, and vault_ before the guard that locks it; on the way out the guard goes
    // before the vault.
    vt::TempDir dir_;
    vt::TestAccount account_;
    vt::TestAccount contact_;
    std::shared_ptr<SharedVault> vault_;
    SharedVault::Guard guard_;
    vault::Item item_;
    vault::ServerItemRow row_;
    vault::EpochKey old_key_;
    PreparedPush prepared_;
    AccessListJson access_;
    std::vector<VersionJson> versions_;
    vault::IdBytes space_id_{9, 9, 9};
    int versions_made_ = 0;
};

TEST_F(ItemRekeyTest, EverythingIsSealedAndSignedAgainAtTheNextEpoch) {
    auto rekeyed = rekey();
    ASSERT_TRUE(rekeyed.has_value()) << rekeyed.error().debug();
    // The row stood at key epoch 1 and version 3, so the rekey moves to epoch 2 and pushes version
    // 4 on top of base version 3.
    EXPECT_EQ(rekeyed->key_epoch, 2u);
    EXPECT_EQ(rekeyed->base_version, 3u);
    EXPECT_EQ(rekeyed->version, 4u);
    EXPECT_FALSE(rekeyed->conflict.has_value());
    ASSERT_EQ(rekeyed->access.size(), 2u);

    // The account's own entry is wrapped to its own key at the account key epoch; the contact's,
    // listed with the older name "fill", to the contact's key at its identity epoch as "view".
    const AccessGrant& own = rekeyed->access[0];
    EXPECT_EQ(own.permission, vault::ItemPermission::Manage);
    EXPECT_EQ(own.grantee_key_epoch, 1u);
    const AccessGrant& theirs = rekeyed->access[1];
    EXPECT_EQ(theirs.grantee,
              (vault::ItemGrantee{vault::ItemGrantee::Kind::User, contact_.row.id}));
    EXPECT_EQ(theirs.permission, vault::ItemPermission::View);
    EXPECT_EQ(theirs.grantee_key_epoch, contact_epoch);
    // Names the contact as grantee both in the signed access record and when unwrapping the key,
    // so both are checked against the same identity.
    const vault::OwnerRef contact_ref{vault::OwnerRef::Kind::User, contact_.row.id};
    EXPECT_TRUE(vault::verify_item_access(
                    {item_.id, account_.row.id, 2, contact_epoch, from_blob(theirs.wrapped_key),
                     contact_ref, vault::ItemPermission::View},
                    account_.row.signing_public_key, theirs.signature)
                    .has_value());

    // The contact opens the new key, and with it the body, the previous body and the history.
    auto new_key = vault::unwrap_item_key(
        vault::KeyView(contact_.keyset.encryption_secret.data(), vault::key_bytes), item_.id, 2,
        contact_ref, contact_epoch, from_blob(theirs.wrapped_key));
    ASSERT_TRUE(new_key.has_value());
    // The new body is the local edit, not the server's text, and it opens under version 4.
    EXPECT_TRUE(decrypted_text_matches(vault::open_item(*new_key, item_.id, 4, rekeyed->ciphertext),
                                       canonical_of(item_)));
    EXPECT_TRUE(
        vault::verify_item_version({rekeyed->ciphertext, item_.id, 4, 2, account_.row.id, self()},
                                   account_.row.signing_public_key, rekeyed->signature)
            .has_value());

    // The previous body comes from the server row and not from a history entry, so it carries no
    // version id.
    EXPECT_FALSE(rekeyed->previous.id.has_value());
    EXPECT_TRUE(decrypted_text_matches(
        vault::open_item(*new_key, item_.id, 3, rekeyed->previous.ciphertext),
        plain("{\"server\":3}")));
    // The previous body keeps its author.
    EXPECT_TRUE(vault::verify_item_version(
                    {rekeyed->previous.ciphertext, item_.id, 3, 2, contact_.row.id, self()},
                    account_.row.signing_public_key, rekeyed->previous.signature)
                    .has_value());

    // Stops the test on a length mismatch, because the loop indexes both lists by the same
    // position.
    ASSERT_EQ(rekeyed->history.size(), versions_.size());
    for (std::size_t i = 0; i < versions_.size(); ++i) {
        SCOPED_TRACE(i);
        const VersionJson& old = versions_[i];
        const SealedVersion& sealed = rekeyed->history[i];
        EXPECT_EQ(sealed.id, old.id);
        const bool conflict = old.kind == "conflict";
        const std::string text = "{\"history\":" + std::to_string(old.version) + "}";
        EXPECT_TRUE(decrypted_text_matches(
            conflict ? vault::open_item_conflict(*new_key, item_.id, old.version, sealed.ciphertext)
                     : vault::open_item(*new_key, item_.id, old.version, sealed.ciphertext),
            plain(text)));
        // A version owned by someone else than the row's owner keeps that owner.
        const vault::OwnerRef owner =
            old.owner ? vault::OwnerRef{vault::OwnerRef::Kind::Org, old.owner->id} : self();
        // The epoch is now 2 and the verifying key is the account's, even for versions the contact
        // signed before. The author id stays as it was, so the change of signer does not change
        // who wrote the version.
        const vault::ItemVersionRecord record{sealed.ciphertext, item_.id, old.version, 2,
                                              old.author_id,     owner};
        EXPECT_TRUE((conflict ? vault::verify_item_conflict_version(
                                    record, account_.row.signing_public_key, sealed.signature)
                              : vault::verify_item_version(record, account_.row.signing_public_key,
                                                           sealed.signature))
                        .has_value());
    }
}

TEST_F(ItemRekeyTest, NoHistoryStillResealsThePreviousBody) {
    // Emptying the history shows that the previous body does not depend on it.
    versions_.clear();
    auto rekeyed = rekey();
    ASSERT_TRUE(rekeyed.has_value()) << rekeyed.error().debug();
    EXPECT_TRUE(rekeyed->history.empty());
    EXPECT_FALSE(rekeyed->previous.ciphertext.empty());
}

TEST_F(ItemRekeyTest, RefusedInputsSealNothing) {
    const ClientError invalid = ClientError::InvalidResponse{};
    // One way to spoil the input, applied to the fixture just before the rekey, with the error it
    // must lead to.
    struct Case {
        std::string name;
        std::function<void(ItemRekeyTest&)> change;
        ClientError expected;
    };
    // The positions refer to versions_ as the constructor fills it: index 2 is the entry that has
    // both a signer and an owner, so only there can those optionals be dereferenced. Removing a
    // signature byte tests the length check, while flipping a bit in the last case keeps the
    // length at 64 and reaches the signature check itself.
    const std::vector<Case> cases = {
        {"access list of another item", [](ItemRekeyTest& t) { t.access_.item.id[0] ^= 1; },
         invalid},
        {"history at an older key epoch", [](ItemRekeyTest& t) { t.versions_[1].key_epoch = 0; },
         invalid},
        {"history of another kind", [](ItemRekeyTest& t) { t.versions_[0].kind = "draft"; },
         invalid},
        {"63-byte signature", [](ItemRekeyTest& t) { t.versions_[0].signature.pop_back(); },
         invalid},
        {"unknown signer", [](ItemRekeyTest& t) { t.versions_[2].signed_by->at(0) ^= 1; }, invalid},
        {"unknown owner type", [](ItemRekeyTest& t) { t.versions_[2].owner->type = "group"; },
         invalid},
        {"grantee type outside the table",
         [](ItemRekeyTest& t) { t.access_.entries[1].grantee_type = "team"; }, invalid},
        {"permission outside the table",
         [](ItemRekeyTest& t) { t.access_.entries[1].permission = "admin"; }, invalid},
        {"a group that is not listed",
         [](ItemRekeyTest& t) { t.access_.entries.push_back(entry("group", t.space_id_, "view")); },
         invalid},
        {"a user who is not a contact",
         [](ItemRekeyTest& t) { t.access_.entries.push_back(entry("user", t.space_id_, "view")); },
         invalid},
        {"a contact whose keys changed",
         [](ItemRekeyTest& t) {
             vault::ContactRow changed = t.contact_row();
             // A pending change at epoch 6 beside the pinned epoch 5. The rekey must stop and name
             // the contact instead of wrapping the key to either set of keys.
             changed.changed = vault::ContactChange{contact_epoch + 1, {1}, {2}};
             EXPECT_TRUE(vault::upsert_contact(t.store(), changed).has_value());
         },
         ClientError::KeysChanged{contact_.row.id}},
        {"a history signature that does not verify",
         [](ItemRekeyTest& t) { t.versions_[1].signature[5] ^= 1; },
         vault::VaultError(vault::VaultErrorKind::BadSignature)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto saved_access = access_;
        const auto saved_versions = versions_;
        c.change(*this);
        auto rekeyed = rekey();
        // A refusal returns an error in place of the RekeyedPush, so the caller gets no partly
        // sealed result.
        ASSERT_FALSE(rekeyed.has_value());
        EXPECT_EQ(rekeyed.error().debug(), c.expected.debug());
        access_ = saved_access;
        versions_ = saved_versions;
        // The key change case alters the store, which the two saved copies do not cover. Writing
        // the contact back without a change keeps that case from deciding the result of the next
        // one.
        ASSERT_TRUE(vault::upsert_contact(store(), contact_row()).has_value());
    }
}

TEST(ParseOwnerType, ReadsSpaceAndUserAndRefusesTheRest) {
    // The fallback id differs from the id in the JSON, so a result shows which of the two was
    // used. The fallback serves a missing owner, not an unreadable one.
    const vault::ItemOwner fallback{vault::ItemOwner::Kind::User, {1}};
    const vault::IdBytes id{7};
    EXPECT_EQ(parse_owner_type(std::nullopt, fallback), fallback);
    EXPECT_EQ(parse_owner_type(OwnerJson{"space", id, false}, fallback),
              (vault::ItemOwner{vault::ItemOwner::Kind::Space, id}));
    EXPECT_EQ(parse_owner_type(OwnerJson{"user", id, false}, fallback),
              (vault::ItemOwner{vault::ItemOwner::Kind::User, id}));
    // The match is exact and case-sensitive, hence "Space" is refused. "org" is refused too,
    // although space owners are signed as Org references.
    for (const char* type : {"org", "group", "", "Space"}) {
        SCOPED_TRACE(type);
        auto parsed = parse_owner_type(OwnerJson{type, id, false}, fallback);
        ASSERT_FALSE(parsed.has_value());
        EXPECT_TRUE(parsed.error().is<ClientError::InvalidResponse>());
    }
}

TEST_F(ItemRekeyTest, GranteesFollowANewOwner) {
    const vault::IdBytes other{4};
    // Starts with two managers, a group and the old space, so each call below has entries to keep,
    // to lower and to drop.
    access_.entries = {entry("user", account_.row.id, "manage"), entry("user", other, "manage"),
                       entry("group", space_id_, "view"), entry("space", space_id_, "manage")};
    using P = vault::ItemPermission;

    // A user owner: circles dropped, the owner kept at manage, others unchanged.
    auto to_user = rekey_grantees(store(), access_.entries,
                                  NewOwner{vault::ItemOwner::Kind::User, contact_.row.id, {}});
    ASSERT_TRUE(to_user.has_value());
    EXPECT_EQ(to_user->grantees,
              (std::vector<Grantee>{{GranteeType::User, account_.row.id, P::Manage},
                                    {GranteeType::User, other, P::Manage},
                                    {GranteeType::User, contact_.row.id, P::Manage}}));
    EXPECT_TRUE(to_user->owner_keys.empty());

    // A space owner: managers outside its manager set drop to edit; the space joins at manage
    // with its key.
    const NewOwner space{vault::ItemOwner::Kind::Space, space_id_,
                         NewOwner::SpaceKeys{{3}, 6, {account_.row.id}}};
    auto to_space = rekey_grantees(store(), access_.entries, space);
    ASSERT_TRUE(to_space.has_value());
    EXPECT_EQ(to_space->grantees,
              (std::vector<Grantee>{{GranteeType::User, account_.row.id, P::Manage},
                                    {GranteeType::User, other, P::Edit},
                                    {GranteeType::Space, space_id_, P::Manage}}));
    // The space's public key and its epoch 6 are handed on from NewOwner, so the item key can be
    // wrapped to a grantee that is not a contact.
    EXPECT_EQ(to_space->owner_keys,
              (std::vector<OwnerKey>{{GranteeType::Space, space_id_, {3}, 6}}));

    // A space owner without keys is an error, not a grantee list that leaves the space out.
    auto no_keys = rekey_grantees(store(), access_.entries,
                                  NewOwner{vault::ItemOwner::Kind::Space, space_id_, {}});
    ASSERT_FALSE(no_keys.has_value());
    EXPECT_TRUE(no_keys.error().is<ClientError::InvalidResponse>());
}

}  // namespace
}  // namespace vorlamen::sync
