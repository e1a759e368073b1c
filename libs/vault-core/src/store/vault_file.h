#pragma once

// vault.sqlite as a file, before SQLite: the header check that lets open refuse another program's
// database without SQLite touching it.

#include <cstddef>
#include <expected>
#include <filesystem>

#include "vault/base/vault_error.h"

namespace vorlamen::vault::store {

// SQLite's file header: its length, and where it keeps the application id.
inline constexpr std::size_t header_bytes = 100;
inline constexpr std::size_t application_id_offset = 68;

// Reads the first 100 bytes with plain file I/O (read-only, no lock, nothing written, a FIFO never
// waited on). NotAVault unless the file is that long, begins with "SQLite format 3\0" and carries
// the vault's application id at offset 68 (big-endian); Io when it cannot be opened or read.
[[nodiscard]] std::expected<void, VaultError> check_vault_header(const std::filesystem::path& path);

}  // namespace vorlamen::vault::store
