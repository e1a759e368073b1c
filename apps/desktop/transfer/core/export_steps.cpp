/*
 * Answers the export window's questions about an ExportWindowState the caller owns, and edits that
 * state; nothing is kept here between calls. can_save looks only at whether texts are empty, so a
 * backup password it accepts can still be refused by check_backup_passwords, which judges length
 * and equality.
 */
#include "transfer/core/export_steps.h"

#include "platform/utf8.h"

namespace vorlamen::transfer {
namespace {

// A length of 0 marks a byte that starts no valid sequence; stepping over one byte then keeps the
// loop moving. A two-byte "é" followed by a stray 0xFF counts as 2.
std::size_t code_points(std::string_view text) noexcept {
    std::size_t count = 0;
    while (!text.empty()) {
        const std::size_t length = platform::utf8_sequence_length(text);
        text.remove_prefix(length == 0 ? 1 : length);
        ++count;
    }
    return count;
}

}  // namespace

bool can_save(const ExportWindowState& state, std::string_view backup_password,
              std::string_view master_password) noexcept {
    if (state.saving || master_password.empty()) {
        return false;
    }
    return state.format == ExportFormat::Csv ? state.csv_acknowledged : !backup_password.empty();
}

std::optional<PasswordProblem> check_backup_passwords(ExportFormat format,
                                                      std::string_view backup_password,
                                                      std::string_view confirmation) noexcept {
    if (format != ExportFormat::EncryptedBackup) {
        return std::nullopt;
    }
    // Length is tested first, so a short password with a differing confirmation reports only
    // "setup.tooShort".
    if (code_points(backup_password) < min_backup_password_length) {
        return PasswordProblem{ExportField::BackupPassword, "setup.tooShort"};
    }
    if (confirmation != backup_password) {
        return PasswordProblem{ExportField::Confirmation, "setup.mismatch"};
    }
    return std::nullopt;
}

bool choose_format(ExportWindowState& state, ExportFormat format) noexcept {
    if (state.saving || state.format == format) {
        return false;
    }
    state.format = format;
    state.error.reset();
    return true;
}

void input_changed(ExportWindowState& state, ExportField field) noexcept {
    if (state.error && state.error->field == field) {
        state.error.reset();
    }
}

}  // namespace vorlamen::transfer
