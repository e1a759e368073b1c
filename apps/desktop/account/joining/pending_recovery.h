#pragma once

// recovery.json: the recovery this device started and waits to finish. It holds no secret, only
// the account's e-mail and two instants, and lives in the app data folder beside vault.sqlite.
// It is only ever replaced whole, so a reader sees the old file or the new one.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace vorlamen::account::joining {

inline constexpr std::string_view recovery_file_name = "recovery.json";
// A larger file is not one we wrote, and reads as absent.
inline constexpr std::size_t max_recovery_file_bytes = 64 * 1024;

// The instants a file may hold: years 0000 to 9999 of RFC 3339, in Unix milliseconds.
inline constexpr std::int64_t earliest_recovery_instant = -62'167'219'200'000;
inline constexpr std::int64_t latest_recovery_instant = 253'402'300'799'999;

struct StoredRecovery {
    std::string email;          // trimmed, letter case as typed
    std::int64_t started_at{};  // this device's clock when the start was accepted, Unix ms
    std::int64_t
        available_at{};  // from the server: the recovery may be finished from here, Unix ms

    friend bool operator==(const StoredRecovery&, const StoredRecovery&) = default;
};

// "vault.sqlite" -> "recovery.json" in the same folder.
[[nodiscard]] std::filesystem::path recovery_file_path(const std::filesystem::path& vault_path);

// RFC 3339 in UTC with "T" and "Z": "2026-12-27T11:45:06.120Z", without the fraction when the
// millisecond is 0. Nothing for an instant outside the years 0000 to 9999.
[[nodiscard]] std::optional<std::string> format_recovery_instant(std::int64_t unix_ms);

// The file's bytes: one compact JSON object {"email","startedAt","availableAt"} in that order.
// Nothing when an instant cannot be written.
[[nodiscard]] std::optional<std::string> recovery_file_text(const StoredRecovery& record);

// Reads the file's bytes: a JSON object with each of the three keys once (others skipped), or an
// array of exactly the three values in key order; strings only, white space only after the
// value, instants RFC 3339 with an offset ("Z" or "+hh:mm") inside the years 0000 to 9999.
// Anything else is nothing.
[[nodiscard]] std::optional<StoredRecovery> parse_recovery_file(std::string_view text);

// Replaces recovery.json through a temporary file. A failure is logged as "vorlamen: could not
// save the recovery: <error>" and returned; the old file, if any, stays as it was.
[[nodiscard]] std::expected<void, std::error_code> write_pending_recovery(
    const std::filesystem::path& vault_path, const StoredRecovery& record);

// The pending recovery, or nothing when the file is missing, unreadable, larger than
// `max_recovery_file_bytes` or damaged. Logs nothing and never touches the file.
[[nodiscard]] std::optional<StoredRecovery> read_pending_recovery(
    const std::filesystem::path& vault_path);

// Deletes recovery.json. A missing file is done; another failure is logged as "vorlamen: could
// not forget the recovery: <error>" and otherwise ignored.
void forget_pending_recovery(const std::filesystem::path& vault_path) noexcept;

}  // namespace vorlamen::account::joining
