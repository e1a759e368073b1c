/*
 * Checks what happens to an import between reading the file and showing the preview, and the
 * deletion of the export afterwards. open_backup_file turns encrypted bytes into an ImportResult,
 * and remove_duplicates compares such a result with an open vault, replaces ids that clash and
 * yields an ImportPreview. The duplicate tests share a fixture with a scratch vault, which must be
 * filled before the call because its stored items decide the outcome.
 */
#include "transfer/core/import_checks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/testing/fake_random.h"
#include "transfer_fixture.h"
#include "vault/transfer/backup_file.h"

namespace vorlamen::transfer {
namespace {

using testing::ScratchVault;
using vault::ImportError;
using vault::testing::login_item;
using vault::testing::note_item;

constexpr std::string_view password = "correct horse battery";

// Encodes with 8 MiB of memory and one iteration by default, which keeps the key derivation cheap
// enough to run in many tests.
vault::SecretBytes backup_of(const std::vector<vault::Item>& items, std::uint32_t memory_kib = 8192,
                             std::uint32_t iterations = 1) {
    auto file = vault::encode_backup(items, password, memory_kib, iterations, 1);
    EXPECT_TRUE(file.has_value());
    return std::move(*file);
}

// Passes the length along, so a zero byte would not end the text early.
std::string text_of(const vault::SecretBytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

vault::SecretBytes bytes_of(std::string_view text) {
    return vault::SecretBytes(
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

TEST(OpenBackupFile, OpensWithTheRightPasswordOnly) {
    const std::vector<vault::Item> items{login_item("Mail", "pw"), note_item("Keys")};
    const auto file = backup_of(items);

    auto opened = open_backup_file(file.span(), password);
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->format, vault::ImportFormat::OwnBackup);
    EXPECT_EQ(opened->items, items);
    // One sum covers three counts: it is zero when none of them has counted anything.
    EXPECT_EQ(opened->archived + opened->skipped_rows + opened->attachments, 0u);

    // Differs from the right password only in the case of the last letter.
    auto wrong = open_backup_file(file.span(), "correct horse batterY");
    ASSERT_FALSE(wrong.has_value());
    EXPECT_EQ(wrong.error(), ImportError::WrongPassword);

    // A UTF-8 byte-order mark in front of the backup must not keep it from opening.
    const auto marked = bytes_of("\xEF\xBB\xBF" + text_of(file));
    EXPECT_TRUE(open_backup_file(marked.span(), password).has_value());
}

TEST(OpenBackupFile, RefusesAHostileCostBeforeDeriving) {
    // The cost is rewritten in the clear header: a reader that derived first would take 4 GiB.
    std::string text = text_of(backup_of({}));
    // Has to match the encoder's spelling, space included, and the default cost of backup_of. If
    // either changes, the assertion on the position fails instead of the test going on with an
    // unchanged header.
    const std::string from = "\"memory_kib\": 8192";
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, from.size(), "\"memory_kib\": 4194304");
    const auto bytes = bytes_of(text);
    auto opened = open_backup_file(bytes.span(), password);
    ASSERT_FALSE(opened.has_value());
    // The password is the right one, so Invalid shows that the header was refused, not the
    // password.
    EXPECT_EQ(opened.error(), ImportError::Invalid);
}

// Gives every count a different value, so that two counts swapped on their way into the preview
// would show up.
vault::ImportResult imported(std::vector<vault::Item> items) {
    vault::ImportResult result;
    result.items = std::move(items);
    result.archived = 2;
    result.skipped_rows = 3;
    result.attachments = 4;
    result.unsupported_passkeys = 5;
    return result;
}

// GoogleTest builds a new fixture object for each test, so every test starts with its own scratch
// vault.
class RemoveDuplicates : public ::testing::Test {
  protected:
    ScratchVault scratch_;
};

// Of the six imported items three are dropped: Mail and Bank match stored logins, and the second
// "Twice" matches the one before it in the file. The two "Keys" notes and the first "Twice"
// remain.
TEST_F(RemoveDuplicates, DropsItemsTheVaultOrTheFileAlreadyHolds) {
    scratch_.save(login_item("Mail", "pw"));
    vault::Item tagged = login_item("Bank", "pw2");
    scratch_.save(tagged);

    vault::Item same_but_tags = tagged;
    // The id, the tags and the favorite mark all differ from the stored login, yet it counts as a
    // duplicate: none of the three takes part in the comparison.
    same_but_tags.id = vault::new_item_id();
    same_but_tags.tags.push_back(vault::SecretString("work"));
    same_but_tags.favorite = true;
    vault::Item other_field_kind = note_item("Keys");
    other_field_kind.fields.push_back(
        {vault::SecretString("pin"), vault::SecretString("1234"), vault::FieldKind::Text});
    vault::Item concealed = other_field_kind;
    concealed.id = vault::new_item_id();
    // Apart from its id, this note differs from the other one in the kind of one field. Both are
    // accepted, so the kind does take part in the comparison.
    concealed.fields[0].kind = vault::FieldKind::Concealed;
    vault::Item twice = note_item("Twice");
    vault::Item twice_again = twice;
    twice_again.id = vault::new_item_id();

    auto preview = remove_duplicates(scratch_.vault(), "/home/ana/Downloads/export.csv",
                                     imported({login_item("Mail", "pw"), same_but_tags,
                                               other_field_kind, concealed, twice, twice_again}));
    ASSERT_TRUE(preview.has_value());
    EXPECT_EQ(preview->duplicates, 3u);
    ASSERT_EQ(preview->items.size(), 3u);
    // The accepted items keep the order they had in the file.
    EXPECT_EQ(preview->items[0], other_field_kind);
    EXPECT_EQ(preview->items[1], concealed);
    EXPECT_EQ(preview->items[2], twice);
    EXPECT_EQ(preview->file_name, "export.csv");
    EXPECT_EQ(preview->path, "/home/ana/Downloads/export.csv");
    EXPECT_EQ(preview->archived, 2u);
    EXPECT_EQ(preview->skipped_rows, 3u);
    EXPECT_EQ(preview->attachments, 4u);
    EXPECT_EQ(preview->unsupported_passkeys, 5u);
}

// An imported item keeps its id unless a stored item or an earlier item of the same import has it.
// Stored ids count even when their item is in the trash, although trashed items do not count as
// duplicates.
TEST_F(RemoveDuplicates, GivesNewIdsForEveryStoredIdTrashedOnesIncluded) {
    const vault::Item live = scratch_.save(note_item("Live"));
    const vault::Item trashed = scratch_.save(note_item("Trashed"));
    scratch_.trash(trashed.id);

    vault::Item changed_live = live;
    // The changed notes make this a different item under a stored id, so it is accepted and must
    // get a new id.
    changed_live.notes = vault::SecretString("changed");
    vault::Item equal_to_trashed = trashed;  // no duplicate: only live items count
    vault::Item fresh = note_item("Fresh");
    vault::Item fresh_clash = note_item("Other");
    // Two items of the file share an id that the vault does not know. The first keeps it and the
    // second gets a new one.
    fresh_clash.id = fresh.id;

    auto preview =
        remove_duplicates(scratch_.vault(), "backup.json",
                          imported({changed_live, equal_to_trashed, fresh, fresh_clash}));
    ASSERT_TRUE(preview.has_value());
    EXPECT_EQ(preview->duplicates, 0u);
    ASSERT_EQ(preview->items.size(), 4u);
    EXPECT_NE(preview->items[0].id, live.id);
    EXPECT_EQ(preview->items[0].notes, "changed");
    EXPECT_NE(preview->items[1].id, trashed.id);
    EXPECT_EQ(preview->items[1].title, "Trashed");
    EXPECT_EQ(preview->items[2].id, fresh.id);
    EXPECT_NE(preview->items[3].id, fresh.id);
    for (const auto& item : preview->items) {
        // In a version 4 UUID the upper half of byte 6 is 4 and the top two bits of byte 8 are
        // binary 10. For example, 0x4A >> 4 is 4 and 0xB3 >> 6 is 2. The loop covers kept and
        // replaced ids alike.
        EXPECT_EQ(item.id.bytes()[6] >> 4, 4) << "version 4";
        EXPECT_EQ(item.id.bytes()[8] >> 6, 2) << "variant";
    }
    // The trashed item itself is as it was.
    const auto in_trash = scratch_.items(vault::ItemFilter::Trashed);
    ASSERT_EQ(in_trash.size(), 1u);
    EXPECT_EQ(in_trash[0], trashed);
}

TEST_F(RemoveDuplicates, CountsThePasskeysOfTheAcceptedLogins) {
    vault::Item with_keys = login_item("Site", "pw");
    // The preview counts passkeys, not logins: one login with two of them gives 2.
    with_keys.content.login()->passkeys.resize(2);
    auto preview = remove_duplicates(scratch_.vault(), "x.json", imported({with_keys}));
    ASSERT_TRUE(preview.has_value());
    EXPECT_EQ(preview->passkeys, 2u);
}

TEST_F(RemoveDuplicates, FailsWhenNoVaultIsOpenOrTheRandomSourceFails) {
    const vault::Item live = scratch_.save(note_item("Live"));
    vault::Item clash = note_item("Clash");
    // The clash is what makes the random source matter: this item needs a new id, and the failing
    // source cannot supply one.
    clash.id = live.id;
    platform::testing::FailingRandom failing;
    auto no_random = remove_duplicates(scratch_.vault(), "x.csv", imported({clash}), failing);
    ASSERT_FALSE(no_random.has_value());
    ASSERT_NE(no_random.error().get_if<vault::VaultError>(), nullptr);
    EXPECT_EQ(no_random.error().get_if<vault::VaultError>()->kind(), vault::VaultErrorKind::Random);
    // A random failure must stay apart from a missing vault, since callers use is_no_open_vault to
    // tell the two cases from each other.
    EXPECT_FALSE(is_no_open_vault(no_random.error()));

    // Locked and closed are tried one after the other, and both have to be recognized as no open
    // vault.
    scratch_.lock_store();
    auto locked = remove_duplicates(scratch_.vault(), "x.csv", imported({note_item("A")}));
    ASSERT_FALSE(locked.has_value());
    EXPECT_TRUE(is_no_open_vault(locked.error()));

    scratch_.close();
    auto closed = remove_duplicates(scratch_.vault(), "x.csv", imported({note_item("A")}));
    ASSERT_FALSE(closed.has_value());
    EXPECT_TRUE(is_no_open_vault(closed.error()));
}

TEST(DeleteExport, RemovesTheFileAndReportsOneAlreadyGone) {
    vault::testing::TempDir dir;
    const auto path = dir / "export.csv";
    // The temporary stream is destroyed at the end of this statement, so the file is written and
    // closed before it is deleted.
    std::ofstream(path) << "name,password\n";
    EXPECT_TRUE(delete_export(path).has_value());
    EXPECT_FALSE(std::filesystem::exists(path));
    // A file that is already gone is reported as an error, not as a second success.
    auto again = delete_export(path);
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error(), std::make_error_code(std::errc::no_such_file_or_directory));
}

TEST(ImportErrorText, EveryKindHasItsOwnKey) {
    EXPECT_EQ(import_error_text_key(ImportError::WrongPassword), "errors.importWrongPassword");
    EXPECT_EQ(import_error_text_key(ImportError::Unreadable), "errors.importUnreadable");
    // The key does not follow the name of the enumerator here: Backup shares the wording for an
    // unrecognized file.
    EXPECT_EQ(import_error_text_key(ImportError::Backup), "errors.importUnrecognized");
}

}  // namespace
}  // namespace vorlamen::transfer
