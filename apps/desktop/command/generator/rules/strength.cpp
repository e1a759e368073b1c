/*
 * Turns a recipe's bit count into a level, and a level number into a translated name with its
 * theme colour key. The thresholds are tested from the highest down, so each test needs only its
 * lower bound.
 */
#include "command/generator/rules/strength.h"

#include "base/i18n/translate.h"
#include "vault/model/generator.h"

namespace vorlamen::command::generator {

Level level_for_bits(std::uint32_t bits) noexcept {
    if (bits >= vault::very_strong_bits) {
        return Level::VeryStrong;
    }
    if (bits >= vault::strong_bits) {
        return Level::Strong;
    }
    if (bits >= vault::fair_bits) {
        return Level::Fair;
    }
    return Level::Weak;
}

Level strength_level(const vault::PasswordRecipe& recipe) {
    return level_for_bits(vault::recipe_strength_bits(recipe));
}

StrengthLabel strength_label(unsigned level) {
    // Takes any number: 0 and 1 give Weak and everything above 4 gives Very strong, so an odd
    // stored value still gets a label.
    const Level named = level >= 4   ? Level::VeryStrong
                        : level == 3 ? Level::Strong
                        : level == 2 ? Level::Fair
                                     : Level::Weak;
    std::string_view colour = "warning.background";
    if (named == Level::Strong) {
        colour = "ring";
    } else if (named == Level::VeryStrong) {
        colour = "success.background";
    }
    return {i18n::translate_text_key(vault::PasswordStrength::label_key(named)), colour};
}

}  // namespace vorlamen::command::generator
