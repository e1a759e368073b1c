#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vorlamen::vault {

// The built-in common passwords, all lower case, compared exactly after lower-casing.
inline constexpr std::array<std::string_view, 45> COMMON_PASSWORDS{
    "123456",      "12345678",  "123456789", "1234567890", "password", "passw0rd", "qwerty",
    "qwertyuiop",  "abc123",    "111111",    "000000",     "123123",   "iloveyou", "admin",
    "welcome",     "monkey",    "dragon",    "letmein",    "football", "baseball", "sunshine",
    "princess",    "master",    "shadow",    "superman",   "trustno1", "login",    "changeme",
    "secret",      "senha",     "senha123",  "minhasenha", "mudar123", "brasil",   "flamengo",
    "corinthians", "palmeiras", "saopaulo",  "gremio",     "vasco",    "amor",     "teamo",
    "familia",     "jesus",     "deus"};

// Fewer characters than this make a password too short (the hint's "min").
inline constexpr std::size_t strength_min_characters = 10;
// Bits from which a password reaches Fair, Strong and VeryStrong.
inline constexpr std::uint32_t fair_bits = 45;
inline constexpr std::uint32_t strong_bits = 70;
inline constexpr std::uint32_t very_strong_bits = 100;

// Why a password is weak. Never renumber.
enum class WeakReason : std::uint8_t {
    TooShort = 0,
    Common = 1,
    Repeated = 2,
    Sequence = 3,
    Predictable = 4,
};

// The strength meter's hint for a reason: "masterPassword.tooShort", "masterPassword.common",
// "masterPassword.repeated", "masterPassword.sequence", "masterPassword.predictable".
[[nodiscard]] std::string_view weak_reason_hint_key(WeakReason reason) noexcept;
inline constexpr std::string_view fair_hint_key = "masterPassword.fair";
inline constexpr std::string_view strength_hint_key = "masterPassword.strength";

// The verdict: level 1 `Weak` (with its reason), 2 `Fair`, 3 `Strong`, 4 `VeryStrong`. A new
// master password is acceptable exactly when the verdict is not Weak.
class PasswordStrength {
  public:
    enum class Level : std::uint8_t { Weak = 1, Fair = 2, Strong = 3, VeryStrong = 4 };

    static constexpr PasswordStrength weak(WeakReason reason) noexcept {
        return PasswordStrength(Level::Weak, reason);
    }
    static constexpr PasswordStrength fair() noexcept { return PasswordStrength(Level::Fair, {}); }
    static constexpr PasswordStrength strong() noexcept {
        return PasswordStrength(Level::Strong, {});
    }
    static constexpr PasswordStrength very_strong() noexcept {
        return PasswordStrength(Level::VeryStrong, {});
    }

    constexpr Level level() const noexcept { return level_; }
    // 1 to 4.
    constexpr unsigned level_number() const noexcept { return static_cast<unsigned>(level_); }
    // The reason, present exactly when the level is Weak.
    constexpr std::optional<WeakReason> weak_reason() const noexcept { return reason_; }
    constexpr bool is_acceptable() const noexcept { return level_ != Level::Weak; }
    // The translation key of the level's name: "generator.levels.weak", "generator.levels.fair",
    // "generator.levels.strong", "generator.levels.veryStrong".
    [[nodiscard]] std::string_view label_key() const noexcept;
    [[nodiscard]] static std::string_view label_key(Level level) noexcept;

    friend constexpr bool operator==(const PasswordStrength&, const PasswordStrength&) = default;

  private:
    constexpr PasswordStrength(Level level, std::optional<WeakReason> reason) noexcept
        : level_(level), reason_(reason) {}
    Level level_;
    std::optional<WeakReason> reason_;
};

// Every function below takes any bytes (invalid UTF-8 reads as U+FFFD per byte, in the "other"
// pool), counts Unicode scalar values as characters, cannot fail and keeps no copy beyond the
// call (its lower-cased copy is wiped).

// The password lower-cased with the full Unicode mapping is an entry of COMMON_PASSWORDS, or is
// one once its trailing ASCII digits and punctuation are stripped (and something is left).
[[nodiscard]] bool is_common_password(std::string_view password);

// The estimate in whole bits: 0 for a common password or an empty pool; else log2 of the pool for
// the first character and for each further one, except 1 for a character within one code point
// of the one before.
[[nodiscard]] std::uint32_t password_strength_bits(std::string_view password);

// TooShort below 10 characters, then Common, then the level from the bits, and below 45 bits the
// reason the neighbouring characters show: Repeated, Sequence or Predictable.
[[nodiscard]] PasswordStrength estimate_password_strength(std::string_view password);

}  // namespace vorlamen::vault
