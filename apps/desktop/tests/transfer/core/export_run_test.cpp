/*
 * Checks an export from the vault to the file on disk: which items are collected, how they are
 * encoded as CSV or encrypted backup, how the file is named, which folder is chosen and how it is
 * written. The collecting tests fill a scratch vault and give items an owner through server_row.
 * The encoding tests hand item lists straight to encode_export and read the result back with
 * open_backup_file or with Python. Failures come back as values, so has_value is asserted before a
 * result is used.
 */
#include "transfer/core/export_run.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/i18n/translate.h"
#include "platform/testing/fixed_clock.h"
#include "transfer/core/import_checks.h"
#include "transfer_fixture.h"
#include "vault/testing/sample_items.h"
#include "vault/transfer/csv_export.h"

namespace vorlamen::transfer {
namespace {

namespace fs = std::filesystem;
using testing::ScratchVault;
using vault::testing::login_item;
using vault::testing::note_item;

// A cost small enough for tests; the program's own comes from the account service.
constexpr sync::NewPasswordCost small_cost{8192, 1, 1};
constexpr std::string_view password = "correct horse battery";

// Takes the length from the bytes, so a zero byte in the middle doesn't end the text.
std::string text_of(const vault::SecretBytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A file that can't be opened gives an empty string, so a missing file shows up as a mismatch in
// the caller's check.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> titles(const std::vector<vault::Item>& items) {
    std::vector<std::string> out;
    for (const auto& item : items) {
        out.emplace_back(item.title.view());
    }
    return out;
}

class CollectExportItems : public ::testing::Test {
  protected:
    ScratchVault scratch_;
};

TEST_F(CollectExportItems, LeavesOutTheTrashAndItemsOfSpacesNotAllowed) {
    scratch_.save(note_item("Live"));
    vault::Item archived = note_item("Archived");
    archived.archived_at = 1'700'000'000'000;
    scratch_.save(archived);
    const vault::Item trashed = scratch_.save(note_item("Trashed"));
    scratch_.trash(trashed.id);
    const vault::Item mine = scratch_.save(note_item("Synced, mine"));
    // Gives the item a row as if it had been synced, with the user as owner. Such an item is
    // exported just like one that was never synced.
    scratch_.server_row(mine.id, {vault::ItemOwner::Kind::User, vault::IdBytes{3}});
    const vault::Item spaced = scratch_.save(note_item("In a space"));
    // No space is stored, so none is allowed and its item stays out.
    scratch_.server_row(spaced.id, {vault::ItemOwner::Kind::Space, vault::IdBytes{0x5A}});

    // Five items were saved and three come out: being archived keeps nothing back, while the
    // trashed item and the one in a space are dropped.
    auto items = collect_export_items(scratch_.vault());
    ASSERT_TRUE(items.has_value());
    auto got = titles(*items);
    // The order of collecting isn't promised here, so the titles are sorted before they are
    // compared.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"Archived", "Live", "Synced, mine"}));
}

TEST_F(CollectExportItems, SpaceItemsFollowTheAllowedSpaces) {
    const vault::Item never_synced = scratch_.save(note_item("Local"));
    const vault::Item spaced = scratch_.save(note_item("Space"));
    scratch_.server_row(spaced.id, {vault::ItemOwner::Kind::Space, vault::IdBytes{0x5A}});
    // The store is reached through this guard of the vault's lock, so it has to live until the
    // last check.
    auto guard = scratch_.vault().lock();
    // A never synced item has no space to check and passes with an empty set. The item in space
    // 0x5A passes only when the set holds 0x5A; another space, 0x5B, doesn't help.
    EXPECT_TRUE(may_export_item(guard->store(), {}, never_synced));
    EXPECT_FALSE(may_export_item(guard->store(), {}, spaced));
    EXPECT_TRUE(may_export_item(guard->store(), {vault::IdBytes{0x5A}}, spaced));
    EXPECT_FALSE(may_export_item(guard->store(), {vault::IdBytes{0x5B}}, spaced));
}

// A locked store and a closed vault must give the same error, so that callers have one case to
// handle.
TEST_F(CollectExportItems, NoOpenVaultIsNoOpenVault) {
    scratch_.lock_store();
    auto locked = collect_export_items(scratch_.vault());
    ASSERT_FALSE(locked.has_value());
    EXPECT_TRUE(is_no_open_vault(locked.error()));
    scratch_.close();
    auto closed = collect_export_items(scratch_.vault());
    ASSERT_FALSE(closed.has_value());
    EXPECT_TRUE(is_no_open_vault(closed.error()));
}

TEST(EncodeExport, AnEmptyVaultGivesTheHeaderLineAlone) {
    auto csv = encode_export({}, "", small_cost, ExportFormat::Csv);
    // No items is a result, not an error. The header is compared whole, so adding, renaming or
    // moving one of its 13 columns fails here.
    ASSERT_TRUE(csv.has_value());
    EXPECT_EQ(text_of(*csv),
              "type,title,url,username,password,otpauth,notes,favorite,tags,fields,created,"
              "updated,archived\n");
}

TEST(EncodeExport, TheBackupReopensToTheSameItemsAndNeverRepeats) {
    const std::vector<vault::Item> items{login_item("Mail", "pw"), note_item("Keys")};
    auto first = encode_export(items, password, small_cost, ExportFormat::EncryptedBackup);
    auto second = encode_export(items, password, small_cost, ExportFormat::EncryptedBackup);
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(second.has_value());
    // The same items and password must not give the same bytes; equal files would also reveal that
    // nothing had changed between two exports.
    EXPECT_NE(text_of(*first), text_of(*second)) << "fresh salt and nonce";
    auto opened = open_backup_file(first->span(), password);
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->items, items);
}

// The account's own code items go into the encrypted backup and stay out of the CSV file.
TEST(EncodeExport, OnlyTheBackupHoldsTheAccountsOwnCodes) {
    const std::vector<vault::Item> items{vault::testing::sample_account(), note_item("Keys")};
    auto backup = encode_export(items, password, small_cost, ExportFormat::EncryptedBackup);
    ASSERT_TRUE(backup.has_value());
    auto opened = open_backup_file(backup->span(), password);
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->items, items);
    auto csv = encode_export(items, "", small_cost, ExportFormat::Csv);
    ASSERT_TRUE(csv.has_value());
    EXPECT_EQ(text_of(*csv).find("V1-"), std::string::npos);
    // Without this check, a CSV file with no rows at all would pass the search above.
    EXPECT_NE(text_of(*csv).find("secure_note,Keys"), std::string::npos);
    // One of the two items is missing from the CSV file, and none from the backup, so the count
    // depends on the format.
    EXPECT_EQ(account_codes_left_out(items, ExportFormat::Csv), 1u);
    EXPECT_EQ(account_codes_left_out(items, ExportFormat::EncryptedBackup), 0u);
}

// The reference reader (Python, with PyNaCl and argon2-cffi) opens a file `encode_export` wrote,
// and Python's csv module reads the CSV file back.
TEST(EncodeExport, IndependentReadersReadBothFiles) {
    vault::testing::TempDir dir;
    // The title and password hold what CSV must quote and JSON must escape: a comma, double quotes
    // and a line break.
    const std::vector<vault::Item> items{login_item("Mail, \"home\"", "p\nw")};
    auto backup = encode_export(items, password, small_cost, ExportFormat::EncryptedBackup);
    ASSERT_TRUE(backup.has_value());
    // The bytes are moved into the writer, so backup must not be read after this line.
    ASSERT_TRUE(write_export_file(dir / "backup.json", std::move(*backup)).has_value());
    const std::string open_command =
        "/usr/bin/python3 " + std::string(VORLAMEN_TRANSFER_TESTS_DIR) +
        "/backup_reference.py open '" + (dir / "backup.json").string() + "' '" +
        std::string(password) + "' > '" + (dir / "plain.json").string() + "'";
    // A reader that rejects the file ends with another status, which stops the test before its
    // output is looked at.
    ASSERT_EQ(std::system(open_command.c_str()), 0);
    EXPECT_NE(read_file(dir / "plain.json").find("\"Mail, \\\"home\\\"\""), std::string::npos);

    auto csv = encode_export(items, "", small_cost, ExportFormat::Csv);
    ASSERT_TRUE(csv.has_value());
    ASSERT_TRUE(write_export_file(dir / "export.csv", std::move(*csv)).has_value());
    // An empty newline argument leaves line ends to the csv module, so the line break inside the
    // quoted password comes back unchanged. repr then prints it as a backslash and an n, which
    // keeps the output on one line.
    const std::string read_command =
        "/usr/bin/python3 -c 'import csv,sys; r=list(csv.DictReader(open(sys.argv[1], "
        "newline=\"\"))); print(len(r), r[0][\"title\"], repr(r[0][\"password\"]))' '" +
        (dir / "export.csv").string() + "' > '" + (dir / "rows.txt").string() + "'";
    ASSERT_EQ(std::system(read_command.c_str()), 0);
    EXPECT_EQ(read_file(dir / "rows.txt"), "1 Mail, \"home\" 'p\\nw'\n");
}

TEST(ExportFileName, UsesTheUtcDateAndTheLocalesBase) {
    struct Case {
        const char* locale;
        ExportFormat format;
        std::int64_t now_ms;
        std::string_view expected;
    };
    // 1'741'305'600'000 is 20154 days of 86'400'000 ms after 1970-01-01, the first moment of 7
    // March 2025. Other rows try a leap day, the last second of the year 9999, and -1, a
    // millisecond before 1970, which gives 1970-01-01 and not the last day of 1969.
    const Case cases[] = {
        {"en", ExportFormat::EncryptedBackup, 1'741'305'600'000, "Vorlamen backup 2025-03-07.json"},
        // 00:30 on 8 March at UTC+2 is still 7 March in UTC.
        {"en", ExportFormat::Csv, 1'741'386'600'000, "Vorlamen passwords 2025-03-07.csv"},
        {"pt-BR", ExportFormat::EncryptedBackup, 951'782'400'000,
         "Backup do Vorlamen 2000-02-29.json"},
        {"pt-BR", ExportFormat::Csv, -1, "Senhas do Vorlamen 1970-01-01.csv"},
        {"en", ExportFormat::Csv, 253'402'300'799'000, "Vorlamen passwords 9999-12-31.csv"},
    };
    for (const auto& c : cases) {
        i18n::set_current_locale(c.locale);
        EXPECT_EQ(export_file_name(c.format, c.now_ms), c.expected) << c.now_ms;
    }
    // The locale is shared by the whole program, so it is put back for the tests that follow.
    i18n::set_current_locale("en");
}

TEST(ExportFolder, DownloadsWhenItIsAFolderElseHome) {
    vault::testing::TempDir dir;
    fs::create_directory(dir / "Downloads");
    std::ofstream(dir / "file") << "x";
    // The first path is taken only if it is an existing folder; a missing path and a plain file
    // both lead to the second.
    EXPECT_EQ(export_folder(dir / "Downloads", dir.path()), dir / "Downloads");
    EXPECT_EQ(export_folder(dir / "missing", dir.path()), dir.path());
    EXPECT_EQ(export_folder(dir / "file", dir.path()), dir.path());
    EXPECT_EQ(export_folder("", ""), fs::path());
}

// A disk that fills up half way: the file-size limit stops the write after a few bytes (as root
// too, which a read-only folder would not stop).
TEST(WriteExportFile, AFailureLeavesTheOldFileWholeAndNothingBeside) {
    vault::testing::TempDir dir;
    const fs::path target = dir / "Vorlamen passwords 2025-03-07.csv";
    std::ofstream(target) << "the old export";
    const std::string_view fresh = "a new export, longer than the limit";

    // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with an error the code can return.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old_limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    rlimit small = old_limit;
    // Only the soft limit is lowered, because an ordinary user can't raise a lowered hard limit
    // again. The new text has 35 bytes, so a limit of 4 cuts it short.
    small.rlim_cur = 4;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    auto written = write_export_file(
        target, vault::SecretBytes(
                    std::span(reinterpret_cast<const std::uint8_t*>(fresh.data()), fresh.size())));
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    // Limit and handler are put back before the checks, since a failing ASSERT leaves the test at
    // once and later tests would inherit both.
    std::signal(SIGXFSZ, old_handler);

    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error(), std::make_error_code(std::errc::file_too_large));
    // The new bytes must have gone elsewhere first: writing straight over the target would have
    // left no more than 4 bytes of the new text.
    EXPECT_EQ(read_file(target), "the old export");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
        << "no temporary file stays";
}

}  // namespace
}  // namespace vorlamen::transfer
