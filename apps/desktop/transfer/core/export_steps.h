#pragma once

// The export window's state without Qt: the chosen format, the acknowledgement, the one error
// under one input, and what the last run saved. The passwords stay in the view's inputs; the
// checks here read them only when asked.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vorlamen::transfer {

// Never renumber: the byte is the usage event's detail.
enum class ExportFormat : std::uint8_t { EncryptedBackup = 0, Csv = 1 };

// The inputs an error is shown under.
enum class ExportField : std::uint8_t { BackupPassword = 0, Confirmation = 1, MasterPassword = 2 };

struct FieldError {
    ExportField field = ExportField::MasterPassword;
    std::string text;  // already translated
    friend bool operator==(const FieldError&, const FieldError&) = default;
};

struct SavedExport {
    std::filesystem::path path;
    ExportFormat format = ExportFormat::EncryptedBackup;
    // The account's own code items the file went without.
    std::size_t left_out = 0;
    friend bool operator==(const SavedExport&, const SavedExport&) = default;
};

struct ExportWindowState {
    ExportFormat format = ExportFormat::EncryptedBackup;
    bool csv_acknowledged = false;
    std::optional<FieldError> error;
    bool saving = false;
    std::optional<SavedExport> saved;
};

// The shortest backup password, in code points.
inline constexpr std::size_t min_backup_password_length = 10;

// Whether "save" acts: not saving, a master password typed, and the CSV acknowledged or a backup
// password typed (texts as typed, nothing trimmed).
[[nodiscard]] bool can_save(const ExportWindowState& state, std::string_view backup_password,
                            std::string_view master_password) noexcept;

// Why the backup passwords stop a save, as the key of the error under its input: "setup.tooShort"
// under the backup password for fewer than min_backup_password_length code points (an invalid
// byte counts as one), else "setup.mismatch" under the confirmation unless it equals the password
// byte for byte. Nothing for CSV or passwords that pass.
struct PasswordProblem {
    ExportField field;
    std::string_view key;
};
[[nodiscard]] std::optional<PasswordProblem> check_backup_passwords(
    ExportFormat format, std::string_view backup_password, std::string_view confirmation) noexcept;

// Applies a format card's click: nothing while saving or when it is the current format; else the
// format changes and the error goes. True when it changed (the caller moves the focus).
bool choose_format(ExportWindowState& state, ExportFormat format) noexcept;

// A change of an input's text removes the error shown under that input only.
void input_changed(ExportWindowState& state, ExportField field) noexcept;

}  // namespace vorlamen::transfer
