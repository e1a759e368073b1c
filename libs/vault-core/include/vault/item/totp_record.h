#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string_view>
#include <utility>

#include "platform/clock.h"
#include "vault/base/secret.h"

namespace vorlamen::vault {

// The HMAC hash of one-time codes. Never renumber.
enum class TotpAlgorithm : std::uint8_t { SHA1 = 0, SHA256 = 1, SHA512 = 2 };
inline constexpr std::array<std::string_view, 3> totp_algorithm_names{"SHA1", "SHA256", "SHA512"};
static_assert(totp_algorithm_names.size() == std::size_t(TotpAlgorithm::SHA512) + 1);
[[nodiscard]] constexpr std::string_view totp_algorithm_name(TotpAlgorithm algorithm) noexcept {
    return totp_algorithm_names[std::to_underlying(algorithm)];
}

// Why one-time code parameters were refused. Never renumber: the numbers are the documented kinds.
enum class TotpParameterFailure : std::uint8_t {
    BadSecret = 0,  // empty, or not base32 where base32 is read
    NotOtpauthUri = 1,
    UnsupportedAlgorithm = 2,
    BadDigits = 3,
    BadPeriod = 4,
    // The names the link and text readers use; the same kinds.
    NotOtpauth = NotOtpauthUri,
    BadAlgorithm = UnsupportedAlgorithm,
};
// The one text of each failure, e.g. "codes must have 6 to 8 digits". Quotes no value.
[[nodiscard]] std::string_view totp_parameter_failure_text(TotpParameterFailure failure) noexcept;

// The error of the one-time-code readers: the same kinds and texts as the stored-setting checks.
using TotpError = TotpParameterFailure;
[[nodiscard]] inline std::string_view describe(TotpError error) noexcept {
    return totp_parameter_failure_text(error);
}

inline constexpr std::uint8_t totp_min_digits = 6;
inline constexpr std::uint8_t totp_max_digits = 8;
inline constexpr std::uint32_t totp_min_period = 1;
inline constexpr std::uint32_t totp_max_period = 600;

// One computed code: exactly `digits` decimal characters, valid for `seconds_left` more seconds
// (1 to the period).
struct TotpCode {
    SecretString code;
    std::uint32_t seconds_left = 0;
};

// A one-time code setting. Values exist only through `make` (and the readers built on it), so a
// holder can rely on a non-empty secret, 6 to 8 digits and a period of 1 to 600 seconds.
class TotpRecord {
  public:
    static constexpr std::array<std::string_view, 4> field_keys{"secret", "algorithm", "digits",
                                                                "period"};

    // Checks, in this order: secret not empty (BadSecret), digits 6 to 8 (BadDigits), period 1 to
    // 600 (BadPeriod). On failure the secret is wiped with the argument.
    [[nodiscard]] static std::expected<TotpRecord, TotpParameterFailure> make(
        SecretBytes secret, TotpAlgorithm algorithm, std::uint8_t digits, std::uint32_t period);

    // The text of a one-time-code input or import column, trimmed of white space: a text that
    // starts with "otpauth:" (any letter case) is read by `from_uri`; anything else is a bare
    // base32 secret (white space, "-" and "=" dropped, either case) with SHA1, 6 digits and 30
    // seconds. BadSecret when it does not decode to at least one byte.
    [[nodiscard]] static std::expected<TotpRecord, TotpError> from_text(std::string_view text);

    // An "otpauth://totp/LABEL?pairs" link. NotOtpauth when it is not a URL, its scheme is not
    // otpauth or its host is not "totp" (any case). The query pairs are read in order, keys in
    // any case: "secret" (base32 as in from_text, a later one replaces an earlier; else
    // BadSecret), "algorithm" (SHA1, SHA256 or SHA512 in any case; else BadAlgorithm), "digits"
    // (0 to 255; else BadDigits), "period" (0 to 4294967295; else BadPeriod); other keys and the
    // label are not read. The first bad pair decides; then a missing secret is BadSecret, and
    // the bounds of `make` apply. Every secret byte read is wiped on failure.
    [[nodiscard]] static std::expected<TotpRecord, TotpError> from_uri(std::string_view text);

    // "otpauth://totp/" + `label` as one path segment + "?secret=…&algorithm=…&digits=…&period=…"
    // (the secret in unpadded RFC 4648 base32). No issuer pair: the label carries it. `from_uri`
    // reads the result back to an equal record. Secret, since it holds the secret.
    [[nodiscard]] SecretString to_uri(std::string_view label) const;

    // The RFC 6238 code for the time `clock` reads (whole seconds since 1970; a clock before
    // 1970 counts as 0). Cannot fail: the bounds hold for every record.
    [[nodiscard]] TotpCode current_code(
        const platform::Clock& clock = platform::system_clock()) const;

    TotpRecord(const TotpRecord&) = default;
    TotpRecord(TotpRecord&&) noexcept = default;
    TotpRecord& operator=(const TotpRecord&) = default;
    TotpRecord& operator=(TotpRecord&&) noexcept = default;
    // The secret is wiped by its buffer; the numbers are cleared as well.
    ~TotpRecord();

    const SecretBytes& secret() const noexcept { return secret_; }
    TotpAlgorithm algorithm() const noexcept { return algorithm_; }
    std::uint8_t digits() const noexcept { return digits_; }
    std::uint32_t period() const noexcept { return period_; }

    friend bool operator==(const TotpRecord&, const TotpRecord&) = default;

  private:
    TotpRecord(SecretBytes secret, TotpAlgorithm algorithm, std::uint8_t digits,
               std::uint32_t period) noexcept
        : secret_(std::move(secret)), algorithm_(algorithm), digits_(digits), period_(period) {}

    SecretBytes secret_;
    TotpAlgorithm algorithm_;
    std::uint8_t digits_;
    std::uint32_t period_;
};

}  // namespace vorlamen::vault
