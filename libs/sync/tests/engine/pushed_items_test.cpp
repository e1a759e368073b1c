/*
 * Exercises the handling of the server's answer to a push: a good answer becomes the stored server
 * row and clears the matching pending change, while a bad one is refused and leaves the store as
 * it was. Tests prepare a real push first and build the answer from it, with a grant signed by the
 * account's own key, so a failure case starts from a valid answer and spoils one field. Recording
 * is tested beside a separate check that also takes the statements signed with the push; both must
 * refuse the same answers.
 */
#include "sync/keys/pushed_items.h"

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "sync/engine/push_preparation.h"
#include "vault/crypto/statements.h"
#include "vault/store/item_rows.h"
#include "vault/store/items.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::sync {
namespace {

namespace vt = vault::testing;

class PushedItemsTest : public ::testing::Test {
  protected:
    PushedItemsTest()
        : account_(vt::make_account()),
          vault_(std::make_shared<SharedVault>(vt::create_store(dir_ / "vault.db", account_))),
          guard_(*vault_->lock()) {}

    vault::VaultStore& store() { return guard_.store(); }

    // The server's answer to the push of `prepared`: the item at its new version with the
    // account's grant, signed as the permission says.
    ItemJson answer(const vault::ItemId& id, const PreparedPush& prepared,
                    std::string_view permission = "manage") {
        ItemJson item;
        item.id = id.bytes();
        item.owner = {"user", account_.row.id, false};
        item.version = prepared.version;
        item.key_epoch = prepared.key_epoch;
        item.ciphertext = prepared.ciphertext;
        item.author_id = account_.row.id;
        item.signature.assign(prepared.signature.begin(), prepared.signature.end());
        item.updated_at = "2026-01-02T03:04:05Z";
        // The grantee's type and id keep their defaults. Since the unspoiled answer passes, that
        // reads as a grant to the account itself.
        item.access.permission = std::string(permission);
        item.access.item_key_epoch = prepared.key_epoch;
        // Needs a push that carries owner_access, as one for an item new to the server does; an
        // edit of an existing item has none to dereference.
        item.access.grantee_key_epoch = prepared.owner_access->grantee_key_epoch;
        item.access.wrapped_key = prepared.owner_access->wrapped_key;
        item.access.granted_by = account_.row.id;
        auto wrapped = vault::split_wrapped_key(item.access.wrapped_key);
        EXPECT_TRUE(wrapped.has_value());
        // The permission is among the signed fields, so an answer built with "edit" has a valid
        // signature for "edit". The text must be one parse_permission knows, because its result is
        // dereferenced here.
        const vault::Signature access_signature =
            vault::sign_item_access({id,
                                     account_.row.id,
                                     prepared.key_epoch,
                                     item.access.grantee_key_epoch,
                                     *wrapped,
                                     {vault::OwnerRef::Kind::User, account_.row.id},
                                     *parse_permission(permission)},
                                    account_.keyset.signing_key);
        item.access.signature.assign(access_signature.begin(), access_signature.end());
        return item;
    }

    vt::TempDir dir_;
    vt::TestAccount account_;
    std::shared_ptr<SharedVault> vault_;
    // Declared last so that it is released first, before the vault and the directory it depends
    // on.
    SharedVault::Guard guard_;
};

TEST_F(PushedItemsTest, AnAcceptedPushIsStoredAndItsGenerationCleared) {
    vault::Item item = vt::note_item("n");
    ASSERT_TRUE(vault::save_item(store(), item).has_value());
    // Gives the push a conflict to carry, so that the test can see the row removed once the push
    // is accepted.
    ASSERT_TRUE(vault::write_conflict(store(), item.id, 0, vault::as_bytes("{}")).has_value());
    auto prepared = prepare_item_push(guard_, item.id, 1);
    ASSERT_TRUE(prepared.has_value() && prepared->has_value());
    const PreparedPush& push = **prepared;
    ASSERT_TRUE(push.had_conflict);

    // A change made again while the push was out stays pending.
    item.title = vault::SecretString("edited meanwhile");
    ASSERT_TRUE(vault::save_item(store(), item).has_value());
    // The save above raised the pending change's generation, while push.pending still has the old
    // one. Recording therefore stores the row and removes the conflict, but leaves the newer
    // change queued.
    ASSERT_TRUE(record_pushed_item(store(), push.pending, true, answer(item.id, push)).has_value());
    auto row = vault::read_server_item(store(), item.id);
    ASSERT_TRUE(row.has_value() && row->has_value());
    EXPECT_EQ((*row)->version, 1u);
    EXPECT_EQ((*row)->level, vault::ItemPermission::Manage);
    EXPECT_EQ(vault::server_item_applied(store(), item.id).value_or(false), true);
    auto conflict = vault::read_conflict(store(), item.id);
    ASSERT_TRUE(conflict.has_value());
    EXPECT_FALSE(conflict->has_value());
    auto pending = vault::list_pending(store());
    ASSERT_TRUE(pending.has_value());
    ASSERT_EQ(pending->size(), 1u);
    EXPECT_GT((*pending)[0].generation, push.pending.generation);

    // Sent once more at the new generation, it leaves nothing pending.
    vault::PendingEntry again = push.pending;
    again.generation = (*pending)[0].generation;
    PreparedPush next = push;
    // The answer repeats version 1, which the store already holds. Recording it again succeeds
    // and, with the generation now matching, clears the entry.
    next.version = 1;
    ASSERT_TRUE(record_pushed_item(store(), again, false, answer(item.id, next)).has_value());
    EXPECT_TRUE(vault::list_pending(store()).value().empty());
}

TEST_F(PushedItemsTest, AnswersThatFailTheirChecksStoreNothing) {
    vault::Item item = vt::note_item("n");
    ASSERT_TRUE(vault::save_item(store(), item).has_value());
    auto prepared = prepare_item_push(guard_, item.id, 1);
    ASSERT_TRUE(prepared.has_value() && prepared->has_value());
    const PreparedPush& push = **prepared;
    // The first byte is set and the rest are zero; the tests use it as an id that belongs to
    // nobody the account knows.
    const vault::IdBytes stranger{0x5a};

    struct Case {
        std::string_view name;
        std::function<void(ItemJson&)> spoil;
    };
    // The fields are changed after signing. Some changes break a signature: a version raised from
    // 1 to 2 no longer fits the one that covers 1. Others give text that cannot be read, such as a
    // time of "yesterday", or parts that disagree, such as an itemKeyEpoch of 2 beside a keyEpoch
    // of 1.
    const Case cases[] = {
        {"a 63-byte signature", [](ItemJson& i) { i.signature.pop_back(); }},
        {"a flipped signature byte", [](ItemJson& i) { i.signature[7] ^= 1; }},
        {"a flipped grant signature byte", [](ItemJson& i) { i.access.signature[7] ^= 1; }},
        {"a changed body", [](ItemJson& i) { i.ciphertext[0] ^= 1; }},
        {"another version", [](ItemJson& i) { i.version += 1; }},
        {"another wrapped key", [](ItemJson& i) { i.access.wrapped_key.back() ^= 1; }},
        {"an unknown author", [&](ItemJson& i) { i.author_id = stranger; }},
        {"an unknown owner type", [](ItemJson& i) { i.owner.type = "org"; }},
        {"a grant to another user", [&](ItemJson& i) { i.access.grantee_id = stranger; }},
        {"a user grant read as a group's", [](ItemJson& i) { i.access.grantee_type = "group"; }},
        {"an unknown permission", [](ItemJson& i) { i.access.permission = "owner"; }},
        {"itemKeyEpoch is not keyEpoch", [](ItemJson& i) { i.access.item_key_epoch = 2; }},
        {"an unknown granter", [&](ItemJson& i) { i.access.granted_by = stranger; }},
        {"a bad time", [](ItemJson& i) { i.updated_at = "yesterday"; }},
        {"a bad trash time", [](ItemJson& i) { i.deleted_at = "never"; }},
        {"another item", [](ItemJson& i) { i.id[15] ^= 1; }},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so one spoiled field never carries over into the next.
        ItemJson spoiled = answer(item.id, push);
        c.spoil(spoiled);
        auto recorded = record_pushed_item(store(), push.pending, false, spoiled);
        // ASSERT and not EXPECT, because error() may not be called on a result that holds a value.
        ASSERT_FALSE(recorded.has_value()) << c.name;
        EXPECT_TRUE(recorded.error().is<ClientError::InvalidResponse>()) << c.name;
        // The statements the push signed vouch only for themselves, unchanged.
        auto checked =
            check_pushed_item(store(), push.pending, false, spoiled, push.signed_statements);
        ASSERT_FALSE(checked.has_value()) << c.name;
        EXPECT_TRUE(checked.error().is<ClientError::InvalidResponse>()) << c.name;
    }
    // The control case: the unspoiled answer passes the same check, so the refusals above come
    // from the spoiled fields and not from the helper that builds answers.
    EXPECT_TRUE(check_pushed_item(store(), push.pending, false, answer(item.id, push),
                                  push.signed_statements)
                    .has_value());
    // They are what was signed: each verifies in full.
    ASSERT_EQ(push.signed_statements.size(), 2u);
    for (const OwnStatement& statement : push.signed_statements) {
        EXPECT_TRUE(
            vault::verify_statement(statement.signer, statement.transcript, statement.signature)
                .has_value());
        EXPECT_EQ(statement.signer, account_.keyset.signing_key.public_key());
    }
    // The account's own item granted below manage, however well signed.
    auto view = record_pushed_item(store(), push.pending, false, answer(item.id, push, "edit"));
    ASSERT_FALSE(view.has_value());
    // Covers the whole test: no refused answer left a row, and neither did the successful
    // check_pushed_item call, which stores nothing. The pending change is still there to be sent
    // again.
    EXPECT_FALSE(vault::read_server_item(store(), item.id).value().has_value());
    EXPECT_EQ(vault::list_pending(store()).value().size(), 1u);

    // "fill" reads as view; other texts are unknown.
    EXPECT_EQ(parse_permission("fill"), std::optional(vault::ItemPermission::View));
    // Permission texts are matched by exact case.
    EXPECT_EQ(parse_permission("Manage"), std::nullopt);
}

}  // namespace
}  // namespace vorlamen::sync
