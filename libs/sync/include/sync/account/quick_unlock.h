#pragma once

// quick-unlock.json: the unlock key sealed by a platform protector, the protector's enrolment at
// the time and the time of the last master-password entry. Compact JSON, standard base64:
// {"key":"…","sealedUnlockKey":"…","enrolled":"…","passwordConfirmedAt":N}.

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "vault/base/bytes.h"
#include "vault/base/secret.h"

namespace vorlamen::sync {

inline constexpr std::size_t unlock_key_bytes = 32;

// The periods of "passwordEvery", in seconds.
inline constexpr std::uint64_t quick_unlock_week = 604800;
inline constexpr std::uint64_t quick_unlock_two_weeks = 1209600;
inline constexpr std::uint64_t quick_unlock_month = 2592000;

struct Enrollment {
    std::string key;
    std::string sealedUnlockKey;
    std::string enrolled;
    std::uint64_t passwordConfirmedAt = 0;  // Unix seconds; 0: no entry counts
    friend bool operator==(const Enrollment&, const Enrollment&) = default;
};

// The record that is the whole of `text`: an object with all four keys once each (others
// skipped) or an array of the four values in order; only white space after it.
[[nodiscard]] std::optional<Enrollment> read_enrollment(std::string_view text);
[[nodiscard]] std::string write_enrollment(const Enrollment& enrollment);

// A protector refused or failed, with its one-byte code: 0 when the person turned the
// verification down, 2 when it cannot be done at all; other codes are the protector's own.
struct QuickUnlockRefused {
    std::uint8_t code = 2;
};

// The platform's protection of the unlock key for quick unlock.
class QuickUnlockProtector {
  public:
    virtual ~QuickUnlockProtector() = default;
    // What identifies the platform's current enrolment of the user's verification; nothing when
    // the platform cannot protect keys for quick unlock.
    [[nodiscard]] virtual std::optional<vault::Bytes> enrollment() = 0;
    [[nodiscard]] virtual std::expected<vault::Bytes, QuickUnlockRefused> create_key() = 0;
    [[nodiscard]] virtual std::expected<vault::Bytes, QuickUnlockRefused> seal(
        vault::ByteView key, vault::ByteView plaintext) = 0;
    // Shows the system's verification with `prompt`.
    [[nodiscard]] virtual std::expected<vault::SecretBytes, QuickUnlockRefused> open(
        vault::ByteView key, vault::ByteView sealed, std::string_view prompt) = 0;
    // Releases key material that no record refers to any more.
    virtual void discard(vault::ByteView key) noexcept = 0;
};

// The protector of a platform without one: no enrolment, every key refused.
class UnsupportedProtector final : public QuickUnlockProtector {
  public:
    std::optional<vault::Bytes> enrollment() override { return std::nullopt; }
    std::expected<vault::Bytes, QuickUnlockRefused> create_key() override {
        return std::unexpected(QuickUnlockRefused{});
    }
    std::expected<vault::Bytes, QuickUnlockRefused> seal(vault::ByteView,
                                                         vault::ByteView) override {
        return std::unexpected(QuickUnlockRefused{});
    }
    std::expected<vault::SecretBytes, QuickUnlockRefused> open(vault::ByteView, vault::ByteView,
                                                               std::string_view) override {
        return std::unexpected(QuickUnlockRefused{});
    }
    void discard(vault::ByteView) noexcept override {}
};

// The store of one quick-unlock.json and the period a record stays usable. Takes no lock; the
// period is one atomic value.
class QuickUnlockStore {
  public:
    QuickUnlockStore(std::filesystem::path path, std::shared_ptr<QuickUnlockProtector> protector,
                     std::uint64_t period_seconds)
        : path_(std::move(path)), protector_(std::move(protector)), period_(period_seconds) {}

    const std::filesystem::path& path() const noexcept { return path_; }
    QuickUnlockProtector& protector() const noexcept { return *protector_; }
    std::uint64_t period() const noexcept { return period_.load(); }
    void set_period(std::uint64_t seconds) noexcept { period_.store(seconds); }

    // Seals `unlock_key` under new key material and writes the record for the entry at
    // `confirmed_at` (Unix seconds). False when the protector has no enrolment (nothing written
    // or logged), refuses (new key material discarded, old file kept) or the write fails (logged
    // "vorlamen: could not save the quick unlock: <error>"). On success the old key material is
    // discarded.
    [[nodiscard]] bool save_quick_unlock(std::span<const std::uint8_t, unlock_key_bytes> unlock_key,
                                         std::uint64_t confirmed_at) const;
    // The record; nothing when missing, unreadable or invalid (quietly).
    [[nodiscard]] std::optional<Enrollment> read_quick_unlock() const;
    // Writes `enrollment` as it is, replacing the file.
    [[nodiscard]] std::expected<void, std::error_code> write_quick_unlock(
        const Enrollment& enrollment) const;
    // Discards the record's key material and deletes the file. Success when the file is gone,
    // a missing one included; any other failure is logged "vorlamen: could not remove the quick
    // unlock: <error>" and returned, and the file stays.
    std::expected<void, std::error_code> remove_quick_unlock() const;

  private:
    std::filesystem::path path_;
    std::shared_ptr<QuickUnlockProtector> protector_;
    std::atomic<std::uint64_t> period_;
};

}  // namespace vorlamen::sync
