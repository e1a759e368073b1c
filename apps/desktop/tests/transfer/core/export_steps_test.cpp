/*
 * Checks the rules behind the export window, written as functions over an ExportWindowState and
 * the typed passwords. can_save decides whether saving may start, check_backup_passwords names the
 * first field that is wrong, and choose_format and input_changed change the state and drop errors
 * that no longer apply. The two rule checks run from tables, the two state changes as short
 * sequences in which each call builds on the state the one before it left.
 */
#include "transfer/core/export_steps.h"

#include <gtest/gtest.h>

#include <string>

namespace vorlamen::transfer {
namespace {

TEST(CanSave, NeedsTheMasterPasswordAndTheFormatsOwnInput) {
    struct Case {
        const char* name;
        ExportFormat format;
        bool acknowledged;
        bool saving;
        std::string_view backup;
        std::string_view master;
        bool expected;
    };
    // Each format has a condition of its own on top of the master password: the backup needs its
    // backup password, the CSV needs the acknowledgement. The rows also fill in the other format's
    // input, so an acknowledgement does not stand in for a missing backup password.
    const Case cases[] = {
        {"backup with both", ExportFormat::EncryptedBackup, false, false, "b", "m", true},
        {"backup without its password", ExportFormat::EncryptedBackup, true, false, "", "m", false},
        {"backup without master", ExportFormat::EncryptedBackup, false, false, "b", "", false},
        {"a space is typed text", ExportFormat::EncryptedBackup, false, false, " ", " ", true},
        {"csv unacknowledged", ExportFormat::Csv, false, false, "", "m", false},
        {"csv acknowledged", ExportFormat::Csv, true, false, "", "m", true},
        {"csv without master", ExportFormat::Csv, true, false, "b", "", false},
        {"while saving", ExportFormat::Csv, true, true, "b", "m", false},
    };
    for (const auto& c : cases) {
        // Every row starts from a new state, so no flag carries over from the row before.
        ExportWindowState state;
        state.format = c.format;
        state.csv_acknowledged = c.acknowledged;
        state.saving = c.saving;
        EXPECT_EQ(can_save(state, c.backup, c.master), c.expected) << c.name;
    }
}

TEST(CheckBackupPasswords, CountsCodePointsAndComparesBytes) {
    struct Case {
        const char* name;
        ExportFormat format;
        std::string_view password;
        std::string_view confirmation;
        // An empty optional means that no problem is expected; the key of such a row is not
        // compared.
        std::optional<ExportField> field;
        std::string_view key;
    };
    // The accented rows tell code points from bytes. Nine letters of two UTF-8 bytes each make 18
    // bytes and are still too short, while ten letters pass, so the minimum is ten code points.
    // The "abc" and "xyz" row breaks both rules and must report the length first.
    const Case cases[] = {
        {"nine accented letters", ExportFormat::EncryptedBackup, "ééééééééé", "ééééééééé",
         ExportField::BackupPassword, "setup.tooShort"},
        {"ten accented letters", ExportFormat::EncryptedBackup, "éééééééééé", "éééééééééé",
         std::nullopt, ""},
        {"case differs", ExportFormat::EncryptedBackup, "abcdefghij", "abcdefghiJ",
         ExportField::Confirmation, "setup.mismatch"},
        {"short before mismatch", ExportFormat::EncryptedBackup, "abc", "xyz",
         ExportField::BackupPassword, "setup.tooShort"},
        {"csv checks nothing", ExportFormat::Csv, "a", "b", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        const auto problem = check_backup_passwords(c.format, c.password, c.confirmation);
        // This must stop the test on a difference, because the lines below dereference c.field
        // whenever a problem was returned.
        ASSERT_EQ(problem.has_value(), c.field.has_value()) << c.name;
        if (problem) {
            EXPECT_EQ(problem->field, *c.field) << c.name;
            EXPECT_EQ(problem->key, c.key) << c.name;
        }
    }
}

TEST(ChooseFormat, ClearsTheErrorOnlyOnAChange) {
    ExportWindowState state;
    state.error = FieldError{ExportField::MasterPassword, "Wrong master password."};
    // The encrypted backup is the format of a new state, so this choice changes nothing: it
    // returns false and the error stays.
    EXPECT_FALSE(choose_format(state, ExportFormat::EncryptedBackup));
    EXPECT_TRUE(state.error.has_value());
    EXPECT_TRUE(choose_format(state, ExportFormat::Csv));
    EXPECT_EQ(state.format, ExportFormat::Csv);
    EXPECT_FALSE(state.error.has_value());

    // During a save even a real change is refused, so the format stays the one the save began
    // with.
    state.saving = true;
    EXPECT_FALSE(choose_format(state, ExportFormat::EncryptedBackup));
    EXPECT_EQ(state.format, ExportFormat::Csv);
}

TEST(InputChanged, RemovesOnlyTheErrorUnderThatInput) {
    ExportWindowState state;
    state.error = FieldError{ExportField::MasterPassword, "x"};
    // The error sits under the master password, so typing in the confirmation leaves it alone.
    input_changed(state, ExportField::Confirmation);
    EXPECT_TRUE(state.error.has_value());
    input_changed(state, ExportField::MasterPassword);
    EXPECT_FALSE(state.error.has_value());
}

}  // namespace
}  // namespace vorlamen::transfer
