/*
 * Checks a database file's header as raw bytes, and removes or moves database files by path,
 * turning system errors into VaultError. Removal stops at the first failure, so files later in the
 * order stay on disk.
 */
#include "vault_file.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "platform/files.h"
#include "vault/store/schema.h"

namespace vorlamen::vault::store {
namespace {

constexpr char sqlite_magic[] = "SQLite format 3";  // 15 letters and the NUL: 16 bytes

std::expected<void, VaultError> remove_if_present(const std::filesystem::path& path) {
    std::error_code error;
    // A missing file makes remove return false without setting the error, so it counts as success
    // here.
    std::filesystem::remove(path, error);
    if (error) {
        return std::unexpected(VaultError(error));
    }
    return {};
}

}  // namespace

std::expected<void, VaultError> check_vault_header(const std::filesystem::path& path) {
    std::array<std::uint8_t, header_bytes> header{};
    const auto read = platform::read_file_start(path, header);
    if (!read) {
        return std::unexpected(VaultError(read.error()));
    }
    const std::size_t got = *read;
    // sizeof includes the closing NUL, so 16 bytes are compared. A short read is refused first,
    // because the rest of the buffer holds only its initial zeros.
    if (got < header.size() || std::memcmp(header.data(), sqlite_magic, sizeof sqlite_magic) != 0) {
        return std::unexpected(VaultError(VaultErrorKind::NotAVault));
    }
    // The highest byte comes first: 01 02 03 04 gives 0x01020304 whatever the host's byte order.
    // Each byte is widened before its shift, since a uint8_t would promote to signed int, where
    // 0x80 << 24 doesn't fit.
    const std::uint8_t* id = header.data() + application_id_offset;
    const std::uint32_t application_id = (std::uint32_t{id[0]} << 24) |
                                         (std::uint32_t{id[1]} << 16) |
                                         (std::uint32_t{id[2]} << 8) | std::uint32_t{id[3]};
    if (application_id != static_cast<std::uint32_t>(vault_application_id)) {
        return std::unexpected(VaultError(VaultErrorKind::NotAVault));
    }
    return {};
}

std::array<std::filesystem::path, 3> side_files(const std::filesystem::path& database) {
    const std::string name = database.string();
    // Each suffix follows the whole name, extension included: vault.sqlite gives vault.sqlite-wal.
    return {name + "-journal", name + "-wal", name + "-shm"};
}

std::expected<void, VaultError> remove_side_files(const std::filesystem::path& database) {
    for (const std::filesystem::path& side : side_files(database)) {
        if (auto removed = remove_if_present(side); !removed) {
            return removed;
        }
    }
    return {};
}

std::expected<void, VaultError> remove_with_side_files(const std::filesystem::path& database) {
    // The database goes first: if it can't be removed, its journal and log stay beside it, and
    // SQLite may need them for recovery.
    if (auto removed = remove_if_present(database); !removed) {
        return removed;
    }
    return remove_side_files(database);
}

std::expected<void, VaultError> move_into_place(const std::filesystem::path& from,
                                                const std::filesystem::path& to) {
    // A vault (or anything else) that appeared at `to` meanwhile is never replaced.
    if (auto moved = platform::move_file_without_replacing(from, to); !moved) {
        // An occupied target gets its own kind, so callers can tell it from a disk failure.
        if (moved.error() == std::errc::file_exists) {
            return std::unexpected(VaultError(VaultErrorKind::AlreadyExists));
        }
        return std::unexpected(VaultError(moved.error()));
    }
    return {};
}

}  // namespace vorlamen::vault::store
