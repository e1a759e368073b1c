#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string_view>
#include <system_error>

namespace vorlamen::platform {

// The temporary name a replacing write goes through: the target's extension replaced by "tmp"
// ("device.json" -> "device.tmp"), in the same folder.
[[nodiscard]] std::filesystem::path temporary_path_for(const std::filesystem::path& target);

// Writes `contents` to the temporary name (created or truncated, mode 0600), flushes it to disk,
// renames it over `target` and flushes the folder. Returns the first failure; on failure `target`
// is left exactly as it was (a left-over temporary file is truncated by the next write).
[[nodiscard]] std::expected<void, std::error_code> write_file_replacing(
    const std::filesystem::path& target, std::span<const std::uint8_t> contents) noexcept;
[[nodiscard]] std::expected<void, std::error_code> write_file_replacing(
    const std::filesystem::path& target, std::string_view contents) noexcept;

// Writes `contents` to a fresh file ".<file name>.XXXXXX" beside `target` (created exclusively,
// mode 0600, so no existing file is ever opened), flushes it to disk, renames it over `target` and
// flushes the folder. Returns the first failure; on failure the fresh file is removed and `target`
// is left exactly as it was. For folders the user owns, where a fixed temporary name could be a
// file of theirs.
[[nodiscard]] std::expected<void, std::error_code> write_file_via_unique_temporary(
    const std::filesystem::path& target, std::span<const std::uint8_t> contents) noexcept;

// Creates an empty file (mode 0600) only when nothing exists at `path`, and closes it at once.
// Something already there gives std::errc::file_exists and is left untouched.
[[nodiscard]] std::expected<void, std::error_code> create_new_file(
    const std::filesystem::path& path) noexcept;

// Reads up to `out.size()` bytes from the start of `path` without locking it, writing nothing and
// never waiting (a FIFO reads as empty). Returns how many bytes were read: fewer than asked when
// the file is shorter.
[[nodiscard]] std::expected<std::size_t, std::error_code> read_file_start(
    const std::filesystem::path& path, std::span<std::uint8_t> out) noexcept;

// Flushes `from` to disk, renames it to `to` only when nothing exists there (the check and the
// rename are one step), then flushes the folder of `to`. Something at `to` gives
// std::errc::file_exists and both stay as they were.
[[nodiscard]] std::expected<void, std::error_code> move_file_without_replacing(
    const std::filesystem::path& from, const std::filesystem::path& to) noexcept;

}  // namespace vorlamen::platform
