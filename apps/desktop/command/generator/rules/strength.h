#pragma once

// The strength of a generator recipe as the generator, the item form and the authentication
// window's meter show it: one level table, read through `PasswordStrength::label_key`.

#include <cstdint>
#include <string>
#include <string_view>

#include "vault/item/login.h"
#include "vault/model/password_strength.h"

namespace vorlamen::command::generator {

using Level = vault::PasswordStrength::Level;

// Weak below `fair_bits` (45), Fair below `strong_bits` (70), Strong below `very_strong_bits`
// (100), else Very strong.
[[nodiscard]] Level level_for_bits(std::uint32_t bits) noexcept;

// `level_for_bits` of `recipe_strength_bits`: the recipe's strength, not the text's.
[[nodiscard]] Level strength_level(const vault::PasswordRecipe& recipe);

// The level's number as the form's `generated` field keeps it: 1 to 4.
[[nodiscard]] constexpr unsigned level_number(Level level) noexcept {
    return static_cast<unsigned>(level);
}

// The level's translated name and the theme colour it is drawn in, by the theme file's key:
// "warning.background" for Weak and Fair, "ring" for Strong, "success.background" for Very
// strong. Level 0 (no password yet) reads as Weak.
struct StrengthLabel {
    std::string text;
    std::string_view colour_key;
};
[[nodiscard]] StrengthLabel strength_label(unsigned level);

}  // namespace vorlamen::command::generator
