/*
 * Checks how contacts, people and backup invitations pass between SQLite rows and their C++
 * structs. Valid rows go in through the store's own functions and must come back equal. Malformed
 * ones are planted in the file by path and must be reported as Corrupted when read. Saving and
 * deleting invitations is also tied to the pending queue, where a call that changes rows queues
 * the invitation record.
 */
#include <gtest/gtest.h>

#include "vault/store/pending.h"
#include "vault/store/people_rows.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::vault {
namespace {

using testing::raw_exec;
using testing::TempDir;

// db_ is initialised from dir_, so dir_ must stay declared before it. The store comes last and is
// therefore destroyed first.
class PeopleRowsTest : public ::testing::Test {
  protected:
    void SetUp() override { store_.emplace(testing::create_store(db_, testing::make_account())); }
    VaultStore& store() { return *store_; }

    // Only the first id byte is set and the rest are zero. The two keys get different fill bytes,
    // so a mix-up of their columns breaks the equality checks.
    static ContactRow contact(std::uint8_t id, std::string email) {
        ContactRow c;
        c.id = IdBytes{id};
        c.email = std::move(email);
        c.identity_epoch = 3;
        c.encryption_public_key.fill(0xe0);
        c.signing_public_key.fill(0x5e);
        return c;
    }

    TempDir dir_;
    std::filesystem::path db_ = dir_ / "vault.sqlite";
    std::optional<VaultStore> store_;
};

TEST_F(PeopleRowsTest, ContactsRoundTripWithAndWithoutAChange) {
    ContactRow bob = contact(1, "bob@example.com");
    ASSERT_TRUE(upsert_contact(store(), bob));
    EXPECT_EQ(read_contact(store(), bob.id)->value(), bob);

    bob.verified = true;
    bob.changed = ContactChange{4, PublicKey{1}, PublicKey{2}};
    ASSERT_TRUE(upsert_contact(store(), bob));
    EXPECT_EQ(read_contact(store(), bob.id)->value(), bob);

    bob.changed.reset();  // upserting without a change clears the three columns
    ASSERT_TRUE(upsert_contact(store(), bob));
    // In SQL, joining NULL with || gives NULL. quote() turns each one into the text NULL first, so
    // two empty columns read as NULLNULL.
    EXPECT_EQ(
        testing::raw_query(
            db_, "SELECT quote(changed_epoch) || quote(changed_signing_public_key) FROM contacts"),
        "NULLNULL");
    // The read succeeds and holds an empty optional: an unknown id is not an error.
    EXPECT_FALSE(read_contact(store(), IdBytes{9})->has_value());

    ContactRow ann = contact(2, "ann@example.com");
    ASSERT_TRUE(upsert_contact(store(), ann));
    auto all = list_contacts(store());
    ASSERT_TRUE(all.has_value());
    ASSERT_EQ(all->size(), 2u);
    // Ann was added second and has the larger id, yet she comes first, because contacts are listed
    // by email.
    EXPECT_EQ((*all)[0].email, "ann@example.com");

    ContactRow big = contact(3, "c@example.com");
    // 2^63 does not fit SQLite's signed 64-bit integer, so the upsert is refused rather than
    // stored as a negative number.
    big.identity_epoch = std::uint64_t{1} << 63;
    EXPECT_EQ(upsert_contact(store(), big).error(), VaultErrorKind::Corrupted);
    // The identity epoch is made valid again so that only the change epoch can cause the second
    // refusal.
    big.identity_epoch = 1;
    big.changed = ContactChange{std::uint64_t{1} << 63, {}, {}};
    EXPECT_EQ(upsert_contact(store(), big).error(), VaultErrorKind::Corrupted);
    // Neither refused upsert left a row behind.
    EXPECT_FALSE(read_contact(store(), big.id)->has_value());
}

TEST_F(PeopleRowsTest, StoredContactsAreChecked) {
    // Each case is one SET clause applied to a good contact. has_change is looked at only when
    // fails is false.
    struct Row {
        const char* name;
        const char* change;
        bool has_change;  // when it reads
        bool fails;
    };
    // A change counts only when all three of its columns are set; with one or two it reads as no
    // change. Once all three are there, a wrong key length or a negative epoch is an error.
    const Row rows[] = {
        {"change epoch without keys", "changed_epoch = 5", false, false},
        {"two of three change columns",
         "changed_epoch = 5, changed_encryption_public_key = zeroblob(32)", false, false},
        {"changed key of 31 bytes",
         "changed_epoch = 5, changed_encryption_public_key = zeroblob(31), "
         "changed_signing_public_key = zeroblob(32)",
         false, true},
        {"negative change epoch",
         "changed_epoch = -1, changed_encryption_public_key = zeroblob(32), "
         "changed_signing_public_key = zeroblob(32)",
         false, true},
        {"id of 15 bytes", "id = zeroblob(15)", false, true},
        {"negative identity epoch", "identity_epoch = -2", false, true},
        {"signing key of 33 bytes", "signing_public_key = zeroblob(33)", false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ContactRow bob = contact(1, "bob@example.com");
        ASSERT_TRUE(upsert_contact(store(), bob));
        raw_exec(db_, std::string("UPDATE contacts SET ") + row.change + " WHERE 1");
        auto listed = list_contacts(store());
        if (row.fails) {
            // The damaged row makes the whole listing fail, not just its own entry.
            EXPECT_EQ(listed.error(), VaultErrorKind::Corrupted);
        } else {
            ASSERT_TRUE(listed.has_value());
            EXPECT_EQ((*listed)[0].changed.has_value(), row.has_change);
        }
        // The table is emptied because the case with a 15-byte id leaves a row that the next
        // upsert of bob would not replace, and the listing would then fail for the wrong reason.
        raw_exec(db_, "DELETE FROM contacts WHERE 1");
    }
}

TEST_F(PeopleRowsTest, PeopleRowsMap) {
    // The emails fix the reading order: a with id 2, b with id 1, c with a 15-byte id, d with
    // avatar version -1.
    raw_exec(db_,
             "INSERT INTO people VALUES (x'01000000000000000000000000000000', "
             "'b@example.com', NULL, NULL), (x'02000000000000000000000000000000', "
             "'a@example.com', 'Ann', 3), (zeroblob(15), 'c@example.com', NULL, NULL), "
             "(x'04000000000000000000000000000000', 'd@example.com', NULL, -1)");
    auto statement = store().conn().prepare(
        "SELECT id, email, name, avatar_version FROM people ORDER BY email, id");
    ASSERT_TRUE(statement.has_value());
    ASSERT_EQ(statement->step(), true);
    EXPECT_EQ(map_person_row(*statement), (PersonRow{IdBytes{2}, "a@example.com", "Ann", 3}));
    ASSERT_EQ(statement->step(), true);
    // NULL in name and avatar_version maps to empty values, not to an error.
    EXPECT_EQ(map_person_row(*statement), (PersonRow{IdBytes{1}, "b@example.com", {}, {}}));
    // Stepping still succeeds on a malformed row; the error comes from mapping it, and the
    // statement can go on to the next one.
    ASSERT_EQ(statement->step(), true);
    EXPECT_EQ(map_person_row(*statement).error(), VaultErrorKind::Corrupted);
    ASSERT_EQ(statement->step(), true);
    EXPECT_EQ(map_person_row(*statement).error(), VaultErrorKind::Corrupted);
}

TEST_F(PeopleRowsTest, BackupInvitationsReadTheirPermission) {
    raw_exec(db_,
             "INSERT INTO backup_invitations VALUES (x'02000000000000000000000000000000', "
             "x'0a000000000000000000000000000000', 'k@example.com', 'fill'), "
             "(x'01000000000000000000000000000000', x'0b000000000000000000000000000000', "
             "'m@example.com', 'manage')");
    auto rows = list_backup_invitations(store());
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->size(), 2u);
    // The manage row was inserted second but has the smaller id, so it is listed first. The stored
    // text fill reads as View.
    EXPECT_EQ((*rows)[0].permission, ItemPermission::Manage);
    EXPECT_EQ((*rows)[1].permission, ItemPermission::View);
    // A permission text that is not known fails the listing instead of falling back to View.
    raw_exec(db_,
             "INSERT INTO backup_invitations VALUES (x'03000000000000000000000000000000', "
             "x'0c000000000000000000000000000000', 'z@example.com', 'owner')");
    EXPECT_EQ(list_backup_invitations(store()).error(), VaultErrorKind::Corrupted);
}

// How many times the invitation record is queued: once per call that changed a row.
std::size_t queued_records(VaultStore& store) {
    auto pending = list_pending(store);
    EXPECT_TRUE(pending.has_value());
    std::size_t count = 0;
    for (const PendingEntry& entry : *pending) {
        count += entry.change == PendingChange::for_record("backup-invitations") ? 1 : 0;
    }
    return count;
}

TEST_F(PeopleRowsTest, BackupInvitationsAreSavedAndDeletedByItemAndAddress) {
    const ItemId item(IdBytes{0x0a});
    const ItemId other(IdBytes{0x0b});
    // first and second share item and address and differ by id, so both can be stored. someone
    // differs from them in the case of one letter.
    const BackupInvitationRow first{IdBytes{1}, item, "k@example.com", ItemPermission::Edit};
    const BackupInvitationRow second{IdBytes{2}, item, "k@example.com", ItemPermission::View};
    const BackupInvitationRow elsewhere{IdBytes{3}, other, "k@example.com", ItemPermission::View};
    const BackupInvitationRow someone{IdBytes{4}, item, "K@example.com", ItemPermission::Manage};

    // Saving an empty list succeeds and queues nothing.
    ASSERT_TRUE(save_backup_invitation(store(), {}));
    EXPECT_EQ(queued_records(store()), 0u);
    // Ids go in as 2, 1, 3, 4 and are listed as 1 to 4. The four rows of this one call queue a
    // single record.
    const std::vector<BackupInvitationRow> rows{second, first, elsewhere, someone};
    ASSERT_TRUE(save_backup_invitation(store(), rows));
    EXPECT_EQ(list_backup_invitations(store()),
              (std::vector<BackupInvitationRow>{first, second, elsewhere, someone}));
    EXPECT_EQ(queued_records(store()), 1u);

    // An id saved again takes the new values.
    BackupInvitationRow moved = second;
    moved.permission = ItemPermission::Manage;
    ASSERT_TRUE(save_backup_invitation(store(), std::span(&moved, 1)));
    EXPECT_EQ(list_backup_invitations(store())->at(1), moved);

    // Nothing taken: nothing queued.
    auto none = delete_backup_invitation(store(), other, "nobody@example.com");
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->empty());

    // The last argument names an id to keep: first is deleted and returned, while the row with
    // second's id stays.
    auto kept = delete_backup_invitation(store(), item, "k@example.com", second.id);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(*kept, std::vector<BackupInvitationRow>{first});
    // Without an id to keep, the remaining match goes too. It is returned with its updated
    // permission, as stored.
    auto all = delete_backup_invitation(store(), item, "k@example.com");
    ASSERT_TRUE(all.has_value());
    EXPECT_EQ(*all, std::vector<BackupInvitationRow>{moved});
    // Other items and addresses that differ in case stay.
    EXPECT_EQ(list_backup_invitations(store()),
              (std::vector<BackupInvitationRow>{elsewhere, someone}));
}

}  // namespace
}  // namespace vorlamen::vault
