/*
 * Checks what a queued content change turns into when it is prepared for the server: a sealed and
 * signed push, a local clean-up with nothing to send, or an error. The fixture creates an account
 * and a store in a temporary directory and holds the vault's guard for the whole test, so saving,
 * preparing and storing a pretended server copy act on one database. Several tests take the grant
 * out of a first push, build a server row from it and store that row as the state the next
 * preparation is compared with. A separate table covers the text comparison that tolerates
 * padding.
 */
#include "sync/engine/push_preparation.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "sync/keys/key_ring.h"
#include "vault/crypto/item_crypto.h"
#include "vault/store/item_rows.h"
#include "vault/store/items.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::sync {
namespace {

namespace vt = vault::testing;

// EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
// function that returns one. A failure is recorded and an empty buffer comes back.
vault::SecretBytes canonical_of(const vault::Item& item) {
    auto json = item.to_canonical_json();
    EXPECT_TRUE(json.has_value());
    return json ? std::move(*json) : vault::SecretBytes{};
}

class PushPreparationTest : public ::testing::Test {
  protected:
    PushPreparationTest()
        : account_(vt::make_account()),
          vault_(std::make_shared<SharedVault>(vt::create_store(dir_ / "vault.db", account_))),
          guard_(*vault_->lock()) {}

    vault::VaultStore& store() { return guard_.store(); }

    // Folds two layers into one: an error fails the test and also yields nullopt, so a nullopt
    // without a recorded failure means there was nothing to push.
    std::optional<PreparedPush> prepare(const vault::ItemId& id) {
        auto prepared = prepare_item_push(guard_, id, 1);
        EXPECT_TRUE(prepared.has_value()) << (prepared ? "" : prepared.error().debug());
        return prepared ? std::move(*prepared) : std::nullopt;
    }

    std::size_t pending_count() {
        auto pending = vault::list_pending(store());
        EXPECT_TRUE(pending.has_value());
        return pending ? pending->size() : 0;
    }

    // The owner is part of what is signed, next to the body, item, version, key epoch and author,
    // so a push signed for a different owner fails here.
    void expect_signed(const PreparedPush& p, const vault::ItemId& id, vault::OwnerRef owner) {
        EXPECT_TRUE(vault::verify_item_version(
                        {p.ciphertext, id, p.version, p.key_epoch, account_.row.id, owner},
                        account_.row.signing_public_key, p.signature)
                        .has_value());
    }

    // The server's copy of `item` at `version`, granted to the account by the key in `grant`.
    vault::ServerItemRow server_row(const vault::Item& item, const vault::ItemGrant& grant,
                                    std::uint64_t version, vault::ItemPermission level) {
        vault::ServerItemRow row;
        row.id = item.id;
        row.version = version;
        row.key_epoch = 1;
        row.permission = level;
        row.level = level;
        row.item_key_epoch = 1;
        row.grantee_key_epoch = grant.grantee_key_epoch;
        // A grant's wrapped key is one byte string: the first enc.size() bytes go into the
        // fixed-size enc, and what follows is the ciphertext. The grant must be at least that long
        // for the copy to stay in range.
        std::copy_n(grant.wrapped_key.begin(), row.wrapped_key.enc.size(),
                    row.wrapped_key.enc.begin());
        row.wrapped_key.ciphertext.assign(grant.wrapped_key.begin() + row.wrapped_key.enc.size(),
                                          grant.wrapped_key.end());
        row.author = account_.row.id;
        row.granted_by = account_.row.id;
        row.owner = {vault::ItemOwner::Kind::User, account_.row.id};
        row.grantee = {vault::ItemGrantee::Kind::User, account_.row.id};
        // The item key is taken out of the row itself, so the wrapped key and its epochs have to
        // be filled in before this point.
        const KeyRing ring(account_.keyset, account_.row.id);
        auto key = ring.key_for(row);
        EXPECT_TRUE(key.has_value());
        // The body is sealed afresh for the requested version, which lets a grant from a version 1
        // push serve a row at version 7. The version is an input to sealing and must match the one
        // used to open the body.
        auto body = vault::seal_item(*key, item.id, version, canonical_of(item));
        EXPECT_TRUE(body.has_value());
        row.ciphertext = *body;
        return row;
    }

    // Declaration order matters: the vault is created from the directory and the account, and the
    // guard from the vault. Destruction runs backwards, so the guard is released before the vault
    // pointer and the directory goes after both.
    vt::TempDir dir_;
    vt::TestAccount account_;
    std::shared_ptr<SharedVault> vault_;
    SharedVault::Guard guard_;
};

TEST_F(PushPreparationTest, NewPersonalItemGetsVersionOneAndTheAccountsGrant) {
    vault::Item item = vt::login_item("mail", "secret");
    // Saving is what queues the content change; the test adds no pending row by hand.
    ASSERT_TRUE(vault::save_item(store(), item).has_value());
    auto prepared = prepare(item.id);
    ASSERT_TRUE(prepared.has_value());
    EXPECT_FALSE(prepared->server.has_value());
    EXPECT_EQ(prepared->base_version, 0u);
    EXPECT_EQ(prepared->version, 1u);
    EXPECT_EQ(prepared->key_epoch, 1u);
    ASSERT_TRUE(prepared->owner_access.has_value());
    EXPECT_EQ(prepared->owner_access->grantee_key_epoch, 1u);
    EXPECT_FALSE(prepared->creator_access.has_value());
    EXPECT_FALSE(prepared->destination.has_value());
    EXPECT_FALSE(prepared->conflict.has_value());
    EXPECT_FALSE(prepared->had_conflict);
    EXPECT_EQ(prepared->pending.change, vault::PendingChange::content(item.id));
    expect_signed(*prepared, item.id, {vault::OwnerRef::Kind::User, account_.row.id});

    // The grant opens the sealed body, which is the canonical JSON padded with spaces.
    const vault::ServerItemRow row =
        server_row(item, *prepared->owner_access, 1, vault::ItemPermission::Manage);
    const KeyRing ring(account_.keyset, account_.row.id);
    auto key = ring.key_for(row);
    ASSERT_TRUE(key.has_value());
    EXPECT_TRUE(decrypted_text_matches(vault::open_item(*key, item.id, 1, prepared->ciphertext),
                                       canonical_of(item)));
    // A prepared push is not yet an accepted one, so the row queued by the save must still be
    // there.
    EXPECT_EQ(pending_count(), 1u);
}

TEST_F(PushPreparationTest, ExistingItemsSendOnlyWhatTheServerDoesNotHold) {
    vault::Item item = vt::note_item("note");
    ASSERT_TRUE(vault::save_item(store(), item).has_value());
    auto first = prepare(item.id);
    ASSERT_TRUE(first.has_value() && first->owner_access.has_value());
    // Same content as the local item, but at version 7 and with edit permission, so the comparison
    // has to go by content and not by version.
    ASSERT_TRUE(
        vault::upsert_server_item(
            store(), server_row(item, *first->owner_access, 7, vault::ItemPermission::Edit), true)
            .has_value());

    // The server already holds this content: only the pending row goes.
    EXPECT_FALSE(prepare(item.id).has_value());
    EXPECT_EQ(pending_count(), 0u);

    item.title = vault::SecretString("edited");
    ASSERT_TRUE(vault::save_item(store(), item).has_value());
    auto edit = prepare(item.id);
    ASSERT_TRUE(edit.has_value());
    // The stored server row supplies the base: 7 gives version 7 + 1 = 8. The account already has
    // its grant, so neither access member is sent again.
    EXPECT_EQ(edit->base_version, 7u);
    EXPECT_EQ(edit->version, 8u);
    EXPECT_EQ(edit->key_epoch, 1u);
    EXPECT_FALSE(edit->owner_access.has_value());
    EXPECT_FALSE(edit->creator_access.has_value());
    ASSERT_TRUE(edit->server.has_value());
    expect_signed(*edit, item.id, {vault::OwnerRef::Kind::User, account_.row.id});

    // A conflict row makes a push even when the body matches, carrying the signed copy.
    const vault::SecretBytes loser = canonical_of(vt::note_item("losing edit"));
    ASSERT_TRUE(vault::write_conflict(store(), item.id, 6, loser).has_value());
    vault::Item unchanged = item;
    // Storing the edited item as version 8 makes both sides equal again, which leaves the conflict
    // row as the one reason to push.
    ASSERT_TRUE(vault::upsert_server_item(
                    store(),
                    server_row(unchanged, *first->owner_access, 8, vault::ItemPermission::Edit),
                    true)
                    .has_value());
    auto with_conflict = prepare(item.id);
    ASSERT_TRUE(with_conflict.has_value());
    EXPECT_TRUE(with_conflict->had_conflict);
    ASSERT_TRUE(with_conflict->conflict.has_value());
    // The base is the 6 written with the conflict row, not the server's current 8, and the
    // signature below covers that same 6.
    EXPECT_EQ(with_conflict->conflict->base_version, 6u);
    EXPECT_TRUE(vault::verify_item_conflict_version(
                    {with_conflict->conflict->ciphertext,
                     item.id,
                     6,
                     1,
                     account_.row.id,
                     {vault::OwnerRef::Kind::User, account_.row.id}},
                    account_.row.signing_public_key, with_conflict->conflict->signature)
                    .has_value());
}

TEST_F(PushPreparationTest, ViewOnlyEditsStayOnTheDeviceAsTheirConflict) {
    vault::Item item = vt::note_item("shared");
    ASSERT_TRUE(vault::save_item(store(), item).has_value());
    auto first = prepare(item.id);
    ASSERT_TRUE(first.has_value() && first->owner_access.has_value());
    ASSERT_TRUE(
        vault::upsert_server_item(
            store(), server_row(item, *first->owner_access, 3, vault::ItemPermission::View), true)
            .has_value());
    item.title = vault::SecretString("local edit");
    ASSERT_TRUE(vault::save_item(store(), item).has_value());

    // The edit cannot be sent with view permission, yet it must not be lost. Preparation drops the
    // pending row, marks the server row as not applied and keeps the local text as a conflict
    // based on the server's version 3.
    EXPECT_FALSE(prepare(item.id).has_value());
    EXPECT_EQ(pending_count(), 0u);
    auto applied = vault::server_item_applied(store(), item.id);
    ASSERT_TRUE(applied.has_value());
    EXPECT_FALSE(*applied);
    auto conflict = vault::read_conflict(store(), item.id);
    ASSERT_TRUE(conflict.has_value() && conflict->has_value());
    EXPECT_EQ((*conflict)->base, 3u);
    EXPECT_TRUE((*conflict)->plaintext == canonical_of(item));
}

TEST_F(PushPreparationTest, NothingToPushAndRefusals) {
    // No content change: a restore alone prepares nothing.
    vault::Item item = vt::note_item("x");
    ASSERT_TRUE(vault::save_item(store(), item).has_value());
    // The save also queued a content change. It is removed so that the restore queued next is the
    // only pending row, and that row must survive the call to prepare.
    ASSERT_TRUE(vault::clear_pending(store(), vault::PendingChange::content(item.id)).has_value());
    ASSERT_TRUE(vault::queue_pending_change(store().conn(), vault::PendingChange::restore(item.id))
                    .has_value());
    EXPECT_FALSE(prepare(item.id).has_value());
    EXPECT_EQ(pending_count(), 1u);

    // An item gone since its change was queued takes its pending content rows with it.
    const vault::ItemId gone = vault::new_item_id();
    ASSERT_TRUE(vault::queue_pending_change(store().conn(), vault::PendingChange::content(gone))
                    .has_value());
    EXPECT_FALSE(prepare(gone).has_value());
    // The remaining row is the restore from above; the one queued for the missing item is gone.
    EXPECT_EQ(pending_count(), 1u);

    // A destination space the account does not hold.
    vault::Item bound = vt::note_item("for a space");
    ASSERT_TRUE(vault::save_item(store(), bound).has_value());
    ASSERT_TRUE(
        vault::set_item_destination(store().conn(), bound.id, vault::IdBytes{9}).has_value());
    auto refused = prepare_item_push(guard_, bound.id, 1);
    ASSERT_FALSE(refused.has_value());
    // No server takes part in this test: the 403 is produced during preparation, in the same form
    // as an API refusal.
    EXPECT_EQ(refused.error(), ClientError(ClientError::Api{403, "forbidden"}));
}

TEST(DecryptedTextMatchesTest, StripsOnlyTrailingSpaces) {
    struct Case {
        std::string_view opened;
        std::string_view expected;
        bool matches;
    };
    // Stripping applies to the opened text alone, so "{}" does not match an expected "{} ". It
    // stops at the first character from the end that is not a space: in "{} \n" the newline
    // shields the space before it. Text made of nothing but spaces strips down to the empty
    // string.
    const Case cases[] = {
        {"{}", "{}", true},    {"{}   ", "{}", true}, {"{} \n", "{}", false},
        {"{}\t", "{}", false}, {" {}", "{}", false},  {"{ }", "{}", false},
        {"    ", "", true},    {"{}", "{} ", false},  {"{]", "{}", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decrypted_text_matches(vault::SecretBytes(vault::as_bytes(c.opened)),
                                         vault::as_bytes(c.expected)),
                  c.matches)
            << '"' << c.opened << '"';
    }
    // A body that failed to open must not match even the empty text, which an empty or all-space
    // body would.
    EXPECT_FALSE(decrypted_text_matches(
        std::unexpected(vault::VaultError(vault::VaultErrorKind::Corrupted)), vault::as_bytes("")));
}

}  // namespace
}  // namespace vorlamen::sync
