#pragma once

// The readers bounded by max_import_bytes, with the bound as a parameter: the public calls pass
// max_import_bytes, and the rule at the bound (exactly it reads, one byte more is TooLarge) can
// be checked on inputs of a few KiB instead of 256 MiB.

#include <cstddef>
#include <expected>
#include <optional>
#include <string_view>

#include "platform/clock.h"
#include "platform/random_bytes.h"
#include "vault/transfer/backup_file.h"
#include "vault/transfer/import_result.h"

namespace vorlamen::vault::transfer_detail {

// decode_backup, with TooLarge above `max_bytes` instead of max_import_bytes.
[[nodiscard]] std::expected<BackupContents, ImportError> decode_backup_within(
    std::string_view bytes, std::string_view password, std::size_t max_bytes);

// read_zipped_export, with TooLarge for an "export.data" that declares or yields more than
// `max_bytes` instead of max_import_bytes.
[[nodiscard]] std::expected<ImportResult, ImportError> read_zipped_export_within(
    std::string_view bytes, std::size_t max_bytes, const platform::Clock& clock,
    platform::RandomSource& random);

// A backup read by the writer's exact layout: every field but the ciphertext, whose text is left
// where it lies in the input.
struct LaidOutBackup {
    BackupFile file;
    std::string_view ciphertext;
};

// The backup when `bytes` has exactly the writer's layout, our format's name and every text of
// the base64url alphabet (decode_backup_within reads such a file so, sparing the JSON reader the
// long ciphertext); nothing for any other form.
[[nodiscard]] std::optional<LaidOutBackup> read_backup_layout(std::string_view bytes);

}  // namespace vorlamen::vault::transfer_detail
