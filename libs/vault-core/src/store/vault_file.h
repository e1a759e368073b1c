#pragma once

// vault.sqlite as a file, before and around SQLite: the header check that lets open refuse another
// program's database without SQLite touching it, and the file steps of creation (side files, the
// move into place).

#include <array>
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

// The files SQLite keeps beside a database: rollback journal, write-ahead log, shared memory.
[[nodiscard]] std::array<std::filesystem::path, 3> side_files(
    const std::filesystem::path& database);

// Removes the side files of `database`; a missing one is no error. Io for any other failure.
[[nodiscard]] std::expected<void, VaultError> remove_side_files(
    const std::filesystem::path& database);

// Removes `database` and its side files; missing ones are no error. Io for any other failure.
[[nodiscard]] std::expected<void, VaultError> remove_with_side_files(
    const std::filesystem::path& database);

// Flushes `from` to disk, renames it to `to` only when nothing is there, then flushes the folder.
// AlreadyExists when something is at `to` (both stay as they were); Io for any other failure.
[[nodiscard]] std::expected<void, VaultError> move_into_place(const std::filesystem::path& from,
                                                              const std::filesystem::path& to);

}  // namespace vorlamen::vault::store
