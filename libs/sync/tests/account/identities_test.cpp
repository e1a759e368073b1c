// Trust on first use from A's device: people the dev server hands out, then hands out again with
// other keys, addresses and flags; the keys given for wrapping; the signer map; one transaction.

#include <gtest/gtest.h>

#include <string>

#include "sync/records/identities.h"
#include "sync/records/people.h"
#include "sync/testing/signed_in_fixture.h"
#include "vault/base/encoding.h"
#include "vault/store/pending.h"
#include "vault/store/people_rows.h"

namespace vorlamen::sync {
namespace {

using Json = nlohmann::json;
using testing::SignedInTest;

// Takes people from the dev server into the device's contacts and checks what happens when the
// server later gives them other keys, another address or a deleted flag. Two helpers turn the
// server's JSON into store types; looked_up() fetches a person and remember() stores one,
// reporting the status, the rows changed and whether contacts became queued. Tests compare that
// outcome with the contact row and with the wrapping and signer keys read from the same store.
// remember() and contact() lock the vault themselves, so tests let go of their own guard before
// calling them. The last test closes a shared vault directly.
vault::IdBytes id_of(const Json& person) {
    auto id = read_uuid_value(nlohmann::ordered_json(person["id"].get<std::string>()));
    EXPECT_TRUE(id);
    return *id;
}

// `member` has to decode as base64url to at least key.size() bytes, because copy_n takes that many
// without looking at the decoded length.
vault::PublicKey key_of(const Json& person, const char* member) {
    const vault::Bytes bytes = *vault::decode_base64url(person[member].get<std::string>());
    vault::PublicKey key{};
    std::copy_n(bytes.begin(), key.size(), key.begin());
    return key;
}

class IdentitiesTest : public SignedInTest {
  protected:
    // The counter is static while the fixture is rebuilt per test, so addresses stay distinct
    // across the whole run: b1, b2 and so on.
    std::string next_email() { return "b" + std::to_string(++made_) + "@example.test"; }

    // What the server hands out for `email` now, verified.
    VerifiedPerson looked_up(const std::string& email) {
        auto person = lookup_person(*api_, token(), email);
        EXPECT_TRUE(person) << person.error().debug();
        return *person;
    }

    struct Outcome {
        IdentityStatus status;
        std::uint64_t rows_changed;  // by the store's change count
        bool contacts_queued;
    };
    // Remembers `person` on a vault whose queue is empty beforehand.
    Outcome remember(const VerifiedPerson& person) {
        // One guard spans the clearing, both counts and the write, so the difference belongs to
        // this call alone.
        auto guard = held();
        vault::VaultStore& store = guard.store();
        EXPECT_TRUE(vault::clear_pending(store, vault::PendingChange::for_record("contacts")));
        // Read after the queue is cleared; otherwise the deleted queue row would count as a change
        // made by remembering.
        const std::uint64_t before = store.change_count();
        auto status = remember_person_identity(store, person);
        EXPECT_TRUE(status) << status.error().debug();
        auto queued = vault::is_pending(store, vault::PendingChange::for_record("contacts"));
        EXPECT_TRUE(queued);
        return {*status, store.change_count() - before, *queued};
    }

    // The outer result tells whether the read worked, the inner optional whether a row exists;
    // both must hold before the double dereference.
    vault::ContactRow contact(const vault::IdBytes& id) {
        auto guard = held();
        auto row = vault::read_contact(guard.store(), id);
        EXPECT_TRUE(row && *row);
        return **row;
    }

    static inline int made_ = 0;
};

TEST_F(IdentitiesTest, FirstUseThenChangedKeysThenTheTrustedKeysAgain) {
    const std::string email = next_email();
    const Json b = server_->make_person(email);
    const vault::IdBytes b_id = id_of(b);

    ASSERT_TRUE(fetch_unknown_people(*vault_, *api_, token(), {b_id}));
    {
        // Scoped so that the guard is gone before contact() locks the vault again.
        auto guard = held();
        auto pending = vault::list_pending(guard.store());
        ASSERT_TRUE(pending);
        ASSERT_EQ(pending->size(), 1u);  // New: one "contacts" change
        EXPECT_EQ(pending->front().change, vault::PendingChange::for_record("contacts"));
    }
    const vault::ContactRow first = contact(b_id);
    EXPECT_EQ(first.signing_public_key, key_of(b, "signingPublicKey"));
    EXPECT_EQ(first.identity_epoch, 1u);
    EXPECT_FALSE(first.verified || first.changed);

    Outcome again = remember(looked_up(email));
    EXPECT_EQ(again.status, IdentityStatus::Unchanged);
    EXPECT_EQ(again.rows_changed, 0u);

    // The server moves from epoch 1 to 2 with fresh keys. The row keeps the epoch 1 keys as
    // trusted and records the epoch 2 pair in `changed`, without queueing contacts.
    const Json rotated = server_->change_person(b["id"].get<std::string>(), {{"keys", "new"}});
    Outcome changed = remember(looked_up(email));
    EXPECT_EQ(changed.status, IdentityStatus::Changed);
    EXPECT_FALSE(changed.contacts_queued);
    vault::ContactRow after = contact(b_id);
    EXPECT_EQ(after.signing_public_key, first.signing_public_key);  // the trusted keys stay
    EXPECT_EQ(after.identity_epoch, 1u);
    ASSERT_TRUE(after.changed);
    EXPECT_EQ(*after.changed, (vault::ContactChange{2, key_of(rotated, "encryptionPublicKey"),
                                                    key_of(rotated, "signingPublicKey")}));
    // The status describes where the contact stands, not whether something was written: the same
    // offer is already recorded, so it is Changed again with zero rows touched.
    Outcome repeated = remember(looked_up(email));
    EXPECT_EQ(repeated.status, IdentityStatus::Changed);
    EXPECT_EQ(repeated.rows_changed, 0u);
    {
        auto guard = held();
        // While a change is open, wrapping for this person is refused with their id in the error,
        // yet the signer map goes on giving the first key.
        auto keys = member_identity_keys(guard.store(), a_epoch(), b_id);
        ASSERT_FALSE(keys);
        EXPECT_EQ(keys.error(), (ClientError::KeysChanged{b_id}));
        auto signers = load_signer_keys(guard.store());
        ASSERT_TRUE(signers);
        EXPECT_EQ(signers->at(b_id), first.signing_public_key);  // never the offered key
        EXPECT_EQ(signers->at(a_id()), a_keyset().signing_key.public_key());
        // Named ids alone give the same keys; an id the store does not know stays out.
        const vault::IdBytes unknown{9};
        // Four ids go in, one of them twice and one unknown, and two entries come out.
        auto named = load_signer_keys(guard.store(), {b_id, a_id(), unknown, b_id});
        ASSERT_TRUE(named);
        EXPECT_EQ(named->size(), 2u);
        EXPECT_EQ(named->at(b_id), first.signing_public_key);
        EXPECT_EQ(named->at(a_id()), a_keyset().signing_key.public_key());
    }

    // Hands out the epoch 1 keys again under a new epoch, 3. They match the trusted ones, so the
    // recorded change is dropped and the row keeps epoch 1, which is also what wrapping then uses.
    server_->change_person(b["id"].get<std::string>(), {{"keys", "epoch"}, {"epoch", 1}});
    Outcome back = remember(looked_up(email));
    EXPECT_EQ(back.status, IdentityStatus::Unchanged);
    EXPECT_FALSE(back.contacts_queued);
    EXPECT_FALSE(contact(b_id).changed);
    EXPECT_EQ(contact(b_id).identity_epoch, 1u);  // the server's epoch 3 is not taken over
    auto guard = held();
    auto keys = member_identity_keys(guard.store(), a_epoch(), b_id);
    ASSERT_TRUE(keys) << keys.error().debug();
    EXPECT_EQ(*keys, (IdentityKeys{b_id, first.encryption_public_key, 1}));
}

TEST_F(IdentitiesTest, AddressesEpochsTheAccountItselfAndDeletedPeople) {
    const std::string email = next_email();
    const Json b = server_->make_person(email);
    const vault::IdBytes b_id = id_of(b);
    ASSERT_EQ(remember(looked_up(email)).status, IdentityStatus::New);

    // Same keys under a higher epoch: since the keys decide, nothing is written and the row stays
    // at 1.
    server_->change_person(b["id"].get<std::string>(), {{"keys", "same"}});
    Outcome higher_epoch = remember(looked_up(email));
    EXPECT_EQ(higher_epoch.status, IdentityStatus::Unchanged);
    EXPECT_EQ(higher_epoch.rows_changed, 0u);
    EXPECT_EQ(contact(b_id).identity_epoch, 1u);

    // The capital letter would show up any lowercasing on the way into the row. The status stays
    // Unchanged because it speaks of keys, but the new address does queue contacts.
    const std::string moved = "Moved-" + email;
    server_->change_person(b["id"].get<std::string>(), {{"email", moved}});
    Outcome new_address = remember(looked_up(moved));
    EXPECT_EQ(new_address.status, IdentityStatus::Unchanged);
    EXPECT_TRUE(new_address.contacts_queued);
    EXPECT_EQ(contact(b_id).email, moved);  // byte for byte as the server sends it

    // Address and flag change together, so a row still holding the moved address proves the
    // deleted answer was ignored as a whole.
    const std::string after_deletion = "gone-" + email;
    server_->change_person(b["id"].get<std::string>(),
                           {{"email", after_deletion}, {"deleted", true}});
    const VerifiedPerson deleted = looked_up(after_deletion);
    EXPECT_TRUE(deleted.deleted);
    Outcome ignored = remember(deleted);
    EXPECT_EQ(ignored.status, IdentityStatus::Unchanged);
    EXPECT_EQ(ignored.rows_changed, 0u);
    EXPECT_FALSE(ignored.contacts_queued);
    EXPECT_EQ(contact(b_id).email, moved);

    const VerifiedPerson a = looked_up(a_email());
    EXPECT_EQ(a.id, a_id());
    Outcome own = remember(a);
    EXPECT_EQ(own.status, IdentityStatus::Unchanged);
    EXPECT_EQ(own.rows_changed, 0u);
    auto guard = held();
    // The dereference strips the read result, leaving the optional row: the account never becomes
    // its own contact.
    EXPECT_FALSE(*vault::read_contact(guard.store(), a_id()));
    // For the account itself the keys come from the account record and the epoch from the
    // argument, hence +4 in and +4 out; a contact's epoch comes from its row.
    auto keys = member_identity_keys(guard.store(), a_epoch() + 4, a_id());
    ASSERT_TRUE(keys);
    EXPECT_EQ(*keys, (IdentityKeys{a_id(), guard->account().encryption_public_key, a_epoch() + 4}));
    auto stranger = member_identity_keys(guard.store(), a_epoch(), vault::new_item_id().bytes());
    ASSERT_FALSE(stranger);
    EXPECT_TRUE(stranger.error().is<ClientError::InvalidResponse>());
}

TEST_F(IdentitiesTest, AContactWhoseChangeCannotBeQueuedIsNotWritten) {
    const std::string email = next_email();
    (void)server_->make_person(email);
    const VerifiedPerson c = looked_up(email);
    auto guard = held();
    vault::VaultStore& store = guard.store();
    // RAISE(ABORT) undoes just the failing insert and leaves earlier statements of a transaction
    // standing. A missing contact row therefore shows that the store rolled back the contact write
    // as well.
    ASSERT_TRUE(
        store.conn().execute("CREATE TEMP TRIGGER refuse_pending BEFORE INSERT ON pending "
                             "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    auto status = remember_person_identity(store, c);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().kind(), vault::VaultErrorKind::Database);
    auto row = vault::read_contact(store, c.id);
    ASSERT_TRUE(row);
    EXPECT_FALSE(*row);
    ASSERT_TRUE(store.conn().execute("DROP TRIGGER refuse_pending"));
    // New rather than Unchanged: the refused attempt left no trace that would make this person
    // look known.
    auto retried = remember_person_identity(store, c);
    ASSERT_TRUE(retried) << retried.error().debug();
    EXPECT_EQ(*retried, IdentityStatus::New);
}

TEST(SharedVault, ClosingRefusesLaterLocksAndLocksTheStore) {
    vault::testing::TempDir dir;
    const vault::testing::TestAccount account = vault::testing::make_account();
    SharedVault shared(vault::testing::create_store(dir / "vault.sqlite", account));
    {
        auto guard = shared.lock();
        ASSERT_TRUE(guard);
        EXPECT_TRUE((*guard)->is_unlocked());
    }
    // The guard's scope has ended before this, and a second close has to be harmless.
    shared.close();
    shared.close();
    auto refused = shared.lock();
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().is<ClientError::Closed>());
}

}  // namespace
}  // namespace vorlamen::sync
