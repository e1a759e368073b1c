#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/random_bytes.h"
#include "vault/base/secret.h"
#include "vault/item/login.h"

namespace vorlamen::vault {

// Length bounds by style. Recipes arrive from sync and import with any 64-bit length, so every
// operation below compares with these before it does work that grows with the length.
inline constexpr std::uint64_t random_min_length = 4;
inline constexpr std::uint64_t easy_to_type_min_length = 10;
inline constexpr std::uint64_t max_password_length = 128;

// The random style's classes, in their fixed order. Never renumber.
enum class CharacterClass : std::uint8_t { Lowercase = 0, Uppercase = 1, Digits = 2, Symbols = 3 };
inline constexpr std::array<CharacterClass, 4> character_class_order{
    CharacterClass::Lowercase, CharacterClass::Uppercase, CharacterClass::Digits,
    CharacterClass::Symbols};
inline constexpr std::array<std::string_view, 4> character_class_alphabets{
    "abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "0123456789", "!#$%&*+-.:;=?@^_~"};
static_assert(character_class_order.size() == std::size_t(CharacterClass::Symbols) + 1);
static_assert(character_class_alphabets.size() == std::size_t(CharacterClass::Symbols) + 1);
// Characters that read alike in many fonts; dropped when `avoid_ambiguous` is on.
inline constexpr std::string_view ambiguous_characters = "Il1O0o";

// The slots of an easy-to-type password and their pools.
enum class SlotKind : std::uint8_t { Consonant, Vowel, Separator, Digit };
inline constexpr std::string_view consonant_pool = "bcdfghjkmnprstvz";
inline constexpr std::string_view vowel_pool = "aeiou";
inline constexpr std::string_view separator_pool = "-";
inline constexpr std::string_view easy_digit_pool = "23456789";
// Letters per group between separators.
inline constexpr std::size_t letters_per_group = 6;

class GeneratorError {
  public:
    // Never renumber.
    enum class Kind : std::uint8_t {
        NoCharacterType = 0,
        NothingLeft = 1,
        BadLength = 2,
        Random = 3,
    };

    static GeneratorError no_character_type() noexcept {
        return GeneratorError(Kind::NoCharacterType);
    }
    static GeneratorError nothing_left() noexcept { return GeneratorError(Kind::NothingLeft); }
    static GeneratorError bad_length(std::uint64_t minimum, std::uint64_t maximum) noexcept {
        GeneratorError error(Kind::BadLength);
        error.minimum_ = minimum;
        error.maximum_ = maximum;
        return error;
    }
    static GeneratorError random() noexcept { return GeneratorError(Kind::Random); }

    Kind kind() const noexcept { return kind_; }
    // The style's bounds; both 0 unless the kind is BadLength.
    std::uint64_t minimum() const noexcept { return minimum_; }
    std::uint64_t maximum() const noexcept { return maximum_; }

    friend bool operator==(const GeneratorError&, const GeneratorError&) = default;

  private:
    explicit GeneratorError(Kind kind) noexcept : kind_(kind) {}
    Kind kind_;
    std::uint64_t minimum_ = 0;
    std::uint64_t maximum_ = 0;
};

// "select at least one character type", "the excluded characters leave none to use",
// "length must be between 4 and 128", "the system random number generator failed".
[[nodiscard]] std::string describe(const GeneratorError& error);

// Writes "vorlamen: could not generate a password: " and the error's text to the log. Never the
// recipe or a password.
void log_generator_failure(const GeneratorError& error) noexcept;

// A class's characters in alphabet order, less the ambiguous set when `avoid_ambiguous` is on and
// less every character of `excluded` (case-sensitive). Ignores the class's switch and the style.
[[nodiscard]] std::string class_characters(const PasswordRecipe& recipe, CharacterClass cls);
// `class_characters` is empty.
[[nodiscard]] bool class_is_exhausted(const PasswordRecipe& recipe, CharacterClass cls);
// `class_characters` of each switched-on class in class order, empty ones left out.
[[nodiscard]] std::vector<std::string> character_classes(const PasswordRecipe& recipe);
// 1 for easy to type; else the number of switched-on classes that have characters left (0 to 4).
[[nodiscard]] std::size_t usable_class_count(const PasswordRecipe& recipe);
// The recipe with that class's switch flipped, or nothing when the flip is refused: in the random
// style for an exhausted class or for the last usable class; in the easy-to-type style for
// lowercase.
[[nodiscard]] std::optional<PasswordRecipe> toggle_class(const PasswordRecipe& recipe,
                                                         CharacterClass cls);

// The slots of an easy-to-type password of the recipe's length: letters alternating consonant and
// vowel (with "symbols", in groups of six split by a separator), then two digit slots when
// "digits" is on. A length above `max_password_length` gives no slots, since no such password
// is ever made.
[[nodiscard]] std::vector<SlotKind> syllable_pattern(const PasswordRecipe& recipe);

// A new password, in a buffer the caller owns and that wipes itself. Fails with NoCharacterType
// or NothingLeft (random style, before the length test), BadLength (4, 128) or (10, 128), or
// Random when `random` fails; then nothing is returned and every draw buffer has been wiped.
// Each choice reads 8 bytes from `random` as a little-endian integer and rejects the top
// remainder, so choices are uniform.
[[nodiscard]] std::expected<SecretString, GeneratorError> generate_password(
    const PasswordRecipe& recipe, platform::RandomSource& random = platform::system_random());

// The strength of the recipe itself in whole bits (floor, within 0 and 4294967295). Random style:
// log2 of the exact number of passwords of the length over the pool that hold every class,
// counted by inclusion and exclusion; 0 for a length above 128. Easy to type: the bits of each
// slot plus log2 of the capital's candidate positions; 0 outside lengths 10 to 128. Returns
// promptly for every recipe.
[[nodiscard]] std::uint32_t recipe_strength_bits(const PasswordRecipe& recipe);

}  // namespace vorlamen::vault
