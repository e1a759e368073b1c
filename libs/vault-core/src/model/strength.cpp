/*
 * Rates a password by first checking it against a list of common ones, then estimating its entropy
 * in bits. Each character after the first costs one bit when it repeats or neighbours the one
 * before it, and otherwise the logarithm of the combined size of the character pools in use. The
 * estimate walks the text by code point and decides in a fixed order: length, common list, bit
 * thresholds, then the reason for a weak result. Levels and reasons become translation keys
 * through plain switches. No state is kept between calls.
 */
#include "vault/model/password_strength.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <limits>

#include "vault/base/secret.h"
#include "vault/base/unicode.h"

namespace vorlamen::vault {
namespace {

// The four ranges hold 15, 7, 6 and 4 characters, 32 in all; with the space they make the 33 of
// the symbols pool.
constexpr bool is_ascii_punctuation(char32_t c) noexcept {
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
           (c >= 0x7B && c <= 0x7E);
}

// code_point_at with the ASCII case inline: passwords are mostly ASCII.
inline CodePoint next_code_point(std::string_view text, std::size_t at) noexcept {
    // Without the unsigned cast, a byte of 0x80 or more could turn negative where char is signed
    // and pass as ASCII. The caller must keep `at` below the text's size.
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
        return {byte, 1};
    }
    return code_point_at(text, at);
}

// Worked out at compile time, so is_listed can turn away longer texts before its linear scan.
constexpr std::size_t longest_common_password = [] {
    std::size_t longest = 0;
    for (std::string_view entry : COMMON_PASSWORDS) {
        longest = std::max(longest, entry.size());
    }
    return longest;
}();

constexpr bool is_listed(std::string_view text) noexcept {
    if (text.size() > longest_common_password) {
        return false;
    }
    return std::find(COMMON_PASSWORDS.begin(), COMMON_PASSWORDS.end(), text) !=
           COMMON_PASSWORDS.end();
}

// Which pool a character belongs to, as a bit; 0 for none. A table for ASCII, since random
// passwords make the class tests unpredictable branches.
constexpr unsigned ascii_pool_bit(char32_t c) noexcept {
    if (c >= 'a' && c <= 'z') {
        return 1;
    }
    if (c >= 'A' && c <= 'Z') {
        return 2;
    }
    if (c >= '0' && c <= '9') {
        return 4;
    }
    if (c == ' ' || is_ascii_punctuation(c)) {
        return 8;
    }
    return 0;  // C0 controls and U+007F
}

constexpr std::array<std::uint8_t, 128> ascii_pool_bits = [] {
    std::array<std::uint8_t, 128> bits{};
    for (char32_t c = 0; c < 128; ++c) {
        bits[c] = static_cast<std::uint8_t>(ascii_pool_bit(c));
    }
    return bits;
}();

// Everything outside ASCII shares the one bit 16, whatever its script, and so adds 100 to the pool
// size once.
constexpr unsigned pool_bit(char32_t c) noexcept {
    return c < 128 ? ascii_pool_bits[c] : 16;
}

// Sizes of the pools in pool_bit order: lower case, upper case, digits, symbols, other.
constexpr std::uint32_t pool_sizes[] = {26, 26, 10, 33, 100};

constexpr std::uint32_t pool_size(unsigned pools) noexcept {
    std::uint32_t size = 0;
    for (unsigned i = 0; i < std::size(pool_sizes); ++i) {
        // Entry i of pool_sizes belongs to bit 1 << i, so the two orders must change together.
        // "aB3" sets bits 1, 2 and 4 and gives 26 + 26 + 10 = 62.
        if (pools & (1u << i)) {
            size += pool_sizes[i];
        }
    }
    return size;
}

// Subtracts the smaller from the larger because char32_t is unsigned and would wrap. Equal
// characters count as near too.
constexpr bool near(char32_t a, char32_t b) noexcept {
    return (a > b ? a - b : b - a) <= 1;
}

// Takes the verdict on commonness as an argument, so a caller that already has it does not
// lower-case and search again.
std::uint32_t bits_unless_common(std::string_view password, bool common) {
    if (common) {
        return 0;
    }
    unsigned pools = 0;
    for (std::size_t at = 0; at < password.size();) {
        const CodePoint cp = next_code_point(password, at);
        pools |= pool_bit(cp.value);
        at += cp.length;
    }
    const std::uint32_t size = pool_size(pools);
    // Reached by an empty password or one made only of ASCII control characters; log2(0) would be
    // minus infinity.
    if (size == 0) {
        return 0;
    }
    const double b = std::log2(static_cast<double>(size));
    double sum = 0;
    char32_t previous = 0;
    // Without this flag the first character would be compared with the initial 0, and U+0001 would
    // cost one bit instead of b.
    bool first = true;
    for (std::size_t at = 0; at < password.size();) {
        const CodePoint cp = next_code_point(password, at);
        // "abcdefgh" has a pool of 26, so b is about 4.70: the first letter costs 4.70 and the
        // other seven 1 each, 11.7 in sum and 11 after rounding down.
        sum += (!first && near(cp.value, previous)) ? 1.0 : b;
        previous = cp.value;
        first = false;
        at += cp.length;
    }
    // The clamp happens in double, before the cast, since converting an out-of-range double to an
    // integer is undefined.
    constexpr double max = std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(std::clamp(std::floor(sum), 0.0, max));
}

}  // namespace

std::string_view weak_reason_hint_key(WeakReason reason) noexcept {
    switch (reason) {
        case WeakReason::TooShort:
            return "masterPassword.tooShort";
        case WeakReason::Common:
            return "masterPassword.common";
        case WeakReason::Repeated:
            return "masterPassword.repeated";
        case WeakReason::Sequence:
            return "masterPassword.sequence";
        case WeakReason::Predictable:
            break;
    }
    return "masterPassword.predictable";
}

std::string_view PasswordStrength::label_key(Level level) noexcept {
    switch (level) {
        case Level::Weak:
            return "generator.levels.weak";
        case Level::Fair:
            return "generator.levels.fair";
        case Level::Strong:
            return "generator.levels.strong";
        case Level::VeryStrong:
            break;
    }
    return "generator.levels.veryStrong";
}

std::string_view PasswordStrength::label_key() const noexcept {
    return label_key(level_);
}

bool is_common_password(std::string_view password) {
    const SecretString lowered = to_lower_case(password);
    std::string_view text = lowered.view();
    // The whole text must be tried before stripping, or an entry that ends in a digit could never
    // match.
    if (is_listed(text)) {
        return true;
    }
    // ASCII bytes never occur inside a longer UTF-8 sequence, so stripping bytes from the end is
    // stripping characters.
    while (!text.empty()) {
        const char last = text.back();
        if (!((last >= '0' && last <= '9') ||
              is_ascii_punctuation(static_cast<unsigned char>(last)))) {
            break;
        }
        text.remove_suffix(1);
    }
    // A password of only digits and punctuation strips down to nothing, and then the first lookup
    // alone decides.
    return !text.empty() && is_listed(text);
}

std::uint32_t password_strength_bits(std::string_view password) {
    return bits_unless_common(password, is_common_password(password));
}

PasswordStrength estimate_password_strength(std::string_view password) {
    std::size_t characters = 0;
    std::size_t repeats = 0;
    std::size_t steps = 0;
    char32_t previous = 0;
    for (std::size_t at = 0; at < password.size();) {
        const CodePoint cp = next_code_point(password, at);
        if (characters > 0) {
            repeats += cp.value == previous ? 1 : 0;
            // Steps count in both directions, "abc" as well as "cba". Adding 1 on either side
            // avoids an unsigned subtraction that could wrap.
            steps += (cp.value == previous + 1 || previous == cp.value + 1) ? 1 : 0;
        }
        previous = cp.value;
        ++characters;
        at += cp.length;
    }
    const bool common = is_common_password(password);
    const std::uint32_t bits = bits_unless_common(password, common);
    // Length is judged first, so a short password that is also common is reported as TooShort.
    if (characters < strength_min_characters) {
        return PasswordStrength::weak(WeakReason::TooShort);
    }
    if (common) {
        return PasswordStrength::weak(WeakReason::Common);
    }
    if (bits >= very_strong_bits) {
        return PasswordStrength::very_strong();
    }
    if (bits >= strong_bits) {
        return PasswordStrength::strong();
    }
    if (bits >= fair_bits) {
        return PasswordStrength::fair();
    }
    // "aabbccdd" has 4 repeats and 3 steps against a half of 4, so if its bits fall below
    // fair_bits the reason is Repeated. Repeats win a tie with steps.
    const std::size_t half = characters / 2;
    if (repeats >= half && repeats >= steps) {
        return PasswordStrength::weak(WeakReason::Repeated);
    }
    if (steps >= half) {
        return PasswordStrength::weak(WeakReason::Sequence);
    }
    return PasswordStrength::weak(WeakReason::Predictable);
}

}  // namespace vorlamen::vault
