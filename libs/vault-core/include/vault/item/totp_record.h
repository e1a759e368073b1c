#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string_view>
#include <utility>

#include "vault/base/secret.h"

namespace vorlamen::vault {

// The HMAC hash of one-time codes. Never renumber.
enum class TotpAlgorithm : std::uint8_t { SHA1 = 0, SHA256 = 1, SHA512 = 2 };
inline constexpr std::array<std::string_view, 3> totp_algorithm_names{"SHA1", "SHA256", "SHA512"};
static_assert(totp_algorithm_names.size() == std::size_t(TotpAlgorithm::SHA512) + 1);
[[nodiscard]] constexpr std::string_view totp_algorithm_name(TotpAlgorithm algorithm) noexcept {
    return totp_algorithm_names[std::to_underlying(algorithm)];
}

// Why one-time code parameters were refused. Never renumber: the numbers are stored and sent.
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
