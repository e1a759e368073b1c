// Which reported backup invitations and keepers a round believes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sync/engine/backup_check.h"
#include "sync/engine/sync_round.h"
#include "vault/base/item_id.h"
#include "vault/crypto/statements.h"
#include "vault/store/sql.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::sync {
namespace {

namespace vt = vault::testing;

// Repeats one byte through the whole seed, so the same fill gives the same key on each run and
// different fills give different signers.
vault::SigningKey key_of(std::uint8_t fill) {
    std::array<std::uint8_t, vault::signing_seed_bytes> seed{};
    seed.fill(fill);
    return vault::SigningKey::from_seed(seed);
}

// A person with a valid identity statement made with `key_of(fill)`.
PersonJson person(const vault::IdBytes& id, std::string email, std::uint8_t fill,
                  bool deleted = false) {
    const vault::SigningKey key = key_of(fill);
    const vault::PublicKey signing = key.public_key();
    // The encryption key is the fill byte repeated, not derived from a secret. That is enough here
    // because the identity statement only signs its bytes.
    vault::PublicKey encryption{};
    encryption.fill(fill);
    PersonJson json;
    json.id = id;
    json.email = std::move(email);
    json.deleted = deleted;
    json.identity_epoch = 1;
    json.encryption_public_key.assign(encryption.begin(), encryption.end());
    json.signing_public_key.assign(signing.begin(), signing.end());
    // The epoch 1 in the transcript has to equal identity_epoch above; the id and both keys are
    // likewise the ones stored in the JSON, or the signature wouldn't match the person.
    const vault::Signature signature =
        vault::sign_statement(key, vault::identity_transcript(id, 1, encryption, signing));
    json.identity_signature.assign(signature.begin(), signature.end());
    return json;
}

// Holds an account and two local invitation rows, and builds reported invitations that match them.
// Tests start from such a match and spoil one thing at a time.
class BackupCheckTest : public ::testing::Test {
  protected:
    // An invitation of the account's, signed over its own id, item and address unless told.
    BackupInvitationJson invitation(const vault::BackupInvitationRow& row) const {
        BackupInvitationJson json;
        json.id = row.id;
        json.item_id = row.item.bytes();
        json.email = row.email;
        json.sent_at = "2024-05-01T10:00:00Z";
        // The account's own id is part of the signed text, besides the three fields that also
        // travel in the JSON.
        const vault::Signature signature = vault::sign_statement(
            account_.keyset.signing_key,
            vault::backup_invitation_transcript(row.id, row.item, row.email, account_.row.id));
        json.signature.assign(signature.begin(), signature.end());
        return json;
    }

    // Checks against the account's own public key: an invitation counts only when this account
    // signed it, whatever the server reports.
    std::optional<VerifiedBackupInvitation> verify(const BackupInvitationJson& json) const {
        return verify_backup_invitations(rows_, account_.row.id, account_.row.signing_public_key,
                                         json);
    }

    vt::TestAccount account_ = vt::make_account();
    // What the device itself knows to have invited. The two rows differ in id, item, address and
    // permission, so a mix-up between them shows in the results.
    std::vector<vault::BackupInvitationRow> rows_ = {
        {vault::new_item_id().bytes(), vault::new_item_id(), "keeper@example.test",
         vault::ItemPermission::Edit},
        {vault::new_item_id().bytes(), vault::new_item_id(), "other@example.test",
         vault::ItemPermission::View},
    };
};

TEST_F(BackupCheckTest, AMatchingSignedInvitationIsBelieved) {
    BackupInvitationJson json = invitation(rows_[0]);
    // The time is what makes the result agreed; an invitation without one is reported as not
    // agreed in the person test below.
    json.agreed_at = "2024-05-02T10:00:00Z";
    json.purpose = "share";
    // Capitals and outer spaces in the person's address are tolerated, while the invitation's own
    // address has to match exactly, as the case-only row of the next test shows.
    json.person = person(vault::new_item_id().bytes(), " Keeper@Example.TEST ", 4);
    auto verified = verify(json);
    ASSERT_TRUE(verified);
    EXPECT_EQ(verified->id, rows_[0].id);
    EXPECT_EQ(verified->item, rows_[0].item.bytes());
    EXPECT_EQ(verified->email, "keeper@example.test");
    EXPECT_EQ(verified->sent_at, "2024-05-01T10:00:00Z");
    EXPECT_TRUE(verified->agreed);
    EXPECT_TRUE(verified->share);
    // Comes from the local row, where rows_[0] has Edit; the helper puts no permission into the
    // reported JSON.
    EXPECT_EQ(verified->permission, vault::ItemPermission::Edit);
    // The person's address, normalised, is the invitation's.
    ASSERT_TRUE(verified->person);
    EXPECT_EQ(verified->person->email, " Keeper@Example.TEST ");
}

TEST_F(BackupCheckTest, RefusesWhatTheAccountDidNotSign) {
    struct Row {
        const char* name;
        BackupInvitationJson json;
    };
    // Each call starts from a fresh valid invitation, so a refusal can only come from the one
    // change made to it.
    auto changed = [&](auto change) {
        BackupInvitationJson json = invitation(rows_[0]);
        change(json);
        return json;
    };
    // Signed as the account, but over another address, item or id than the invitation names.
    vault::BackupInvitationRow other_address = rows_[0];
    // These three altered rows serve only to produce signatures. Each signature is genuine for its
    // own row and is then attached to the unaltered invitation, so it fits everything but one
    // field.
    other_address.email = "else@example.test";
    vault::BackupInvitationRow other_item = rows_[0];
    other_item.item = vault::new_item_id();
    vault::BackupInvitationRow other_id = rows_[0];
    other_id.id = vault::new_item_id().bytes();
    const std::vector<Row> table = {
        {"no local row with this address", changed([](auto& j) { j.email = "new@example.test"; })},
        {"an address differing only in case",
         changed([](auto& j) { j.email = "Keeper@example.test"; })},
        {"the other row's item", changed([&](auto& j) { j.item_id = rows_[1].item.bytes(); })},
        {"a 63-byte signature", changed([](auto& j) { j.signature.pop_back(); })},
        {"a flipped signature byte", changed([](auto& j) { j.signature[10] ^= 1; })},
        {"signed over another address",
         changed([&](auto& j) { j.signature = invitation(other_address).signature; })},
        {"signed over another item",
         changed([&](auto& j) { j.signature = invitation(other_item).signature; })},
        {"signed over another id",
         changed([&](auto& j) { j.signature = invitation(other_id).signature; })},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(verify(row.json));
    }
}

TEST_F(BackupCheckTest, APersonThatFailsLeavesTheInvitationWithoutOne) {
    struct Row {
        const char* name;
        PersonJson person;
    };
    // Flipping one bit of the signature leaves the id, address and keys as they were, so only the
    // identity check can reject this person.
    PersonJson forged = person(vault::new_item_id().bytes(), "keeper@example.test", 4);
    forged.identity_signature[0] ^= 1;
    // Apart from the forged one, these people carry valid identity statements, so they are dropped
    // for who they are and not for a bad signature.
    const std::vector<Row> table = {
        {"the account itself", person(account_.row.id, "keeper@example.test", 4)},
        {"deleted", person(vault::new_item_id().bytes(), "keeper@example.test", 4, true)},
        {"another address", person(vault::new_item_id().bytes(), "else@example.test", 4)},
        {"a forged identity", forged},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        BackupInvitationJson json = invitation(rows_[0]);
        json.person = row.person;
        // Written with a capital, unlike the "share" accepted above, and it gives share as false.
        json.purpose = "Share";
        auto verified = verify(json);
        // The invitation itself is still believed: a bad person costs only the person, not the
        // whole entry.
        ASSERT_TRUE(verified);
        EXPECT_FALSE(verified->person);
        EXPECT_FALSE(verified->share);
        EXPECT_FALSE(verified->agreed);
    }
}

TEST_F(BackupCheckTest, TheRoundKeepsBelievedInvitationsAndLiveKeepers) {
    vt::TempDir dir;
    // Declared after the directory and so destroyed before it, which closes the store before its
    // files are removed.
    SharedVault vault(vt::create_store(dir / "vault.sqlite", account_));
    {
        // The inner block ends the guard's hold on the vault before check_backup_invitations is
        // handed the same SharedVault.
        auto guard = vault.lock();
        ASSERT_TRUE(guard);
        for (const auto& row : rows_) {
            auto insert = guard->store().conn().prepare(
                "INSERT INTO backup_invitations (id, item, email, permission) "
                "VALUES (?1, ?2, ?3, ?4)");
            ASSERT_TRUE(insert);
            // Parameters count from 1. Ids go in as bytes and the permission as the text "edit" or
            // "view", the form in which the check below finds the rows again.
            insert->bind(1, vault::ByteView(row.id))
                .bind(2, vault::ByteView(row.item.span()))
                .bind(3, std::string_view(row.email))
                .bind(4, std::string_view(row.permission == vault::ItemPermission::Edit ? "edit"
                                                                                        : "view"));
            ASSERT_TRUE(insert->run());
        }
    }
    // No reported backup is a success with nothing in it, distinct from both an error and a backup
    // with empty lists.
    EXPECT_EQ(check_backup_invitations(vault, std::nullopt).value(), std::nullopt);

    BackupJson backup;
    backup.invitations.push_back(invitation(rows_[0]));
    BackupInvitationJson forged = invitation(rows_[1]);
    // Spoils the second invitation only. The round has to drop it and keep the first, not fail as
    // a whole.
    forged.signature[0] ^= 1;
    backup.invitations.push_back(forged);
    const PersonJson live = person(vault::new_item_id().bytes(), "live@example.test", 5);
    backup.keeping.push_back(
        KeepingJson{vault::new_item_id().bytes(), "2024-01-01T00:00:00Z", live});
    // A deleted person with a valid identity, to be left out of the keepers. The live one above
    // has a time and so comes back as agreed.
    backup.keeping.push_back(
        KeepingJson{vault::new_item_id().bytes(), std::nullopt,
                    person(vault::new_item_id().bytes(), "gone@example.test", 6, true)});
    auto checked = check_backup_invitations(vault, backup);
    ASSERT_TRUE(checked) << checked.error().message();
    ASSERT_TRUE(*checked);
    // The sizes are asserted before element 0 is read, here and for the keepers.
    ASSERT_EQ((*checked)->invitations.size(), 1u);
    EXPECT_EQ((*checked)->invitations[0].id, rows_[0].id);
    ASSERT_EQ((*checked)->keeping.size(), 1u);
    EXPECT_EQ((*checked)->keeping[0].from.id, live.id);
    EXPECT_TRUE((*checked)->keeping[0].agreed);

    // After the close the same input gives ClientError::Closed, so a caller can tell a closed
    // vault from a backup in which nothing was believed.
    vault.close();
    auto closed = check_backup_invitations(vault, backup);
    ASSERT_FALSE(closed);
    EXPECT_TRUE(closed.error().is<ClientError::Closed>());
}

}  // namespace
}  // namespace vorlamen::sync
