/*
 * Checks how a recipe becomes the strength shown to the user: a count of bits is sorted into one
 * of four levels, and a level number into a text and a colour key. The first test feeds bits in
 * directly, the second goes through whole recipes, and the third reads the labels in two
 * languages. That last one changes the current locale and sets it to English again at its end.
 */
#include "command/generator/rules/strength.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string_view>

#include "base/i18n/translate.h"
#include "vault/model/generator.h"

namespace vorlamen::command::generator {
namespace {

using vault::PasswordRecipe;

// The values come in pairs on either side of each limit, so a limit moved by one fails: 44 is
// still weak and 45 is fair, 69 and 70 part fair from strong, 99 and 100 strong from very strong.
// The largest value shows that the top level has no upper end.
TEST(GeneratorStrength, LevelForBitsAtEachThreshold) {
    struct Row {
        std::uint32_t bits;
        Level level;
    } rows[] = {
        {0, Level::Weak},         {44, Level::Weak},
        {45, Level::Fair},        {69, Level::Fair},
        {70, Level::Strong},      {99, Level::Strong},
        {100, Level::VeryStrong}, {std::numeric_limits<std::uint32_t>::max(), Level::VeryStrong},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bits);
        EXPECT_EQ(level_for_bits(row.bits), row.level);
    }
}

// The style, the exclusion and the look-alike setting keep their defaults, so the bits depend on
// the length and the four classes alone.
PasswordRecipe random_recipe(std::uint64_t length, bool lower, bool upper, bool digits,
                             bool symbols) {
    PasswordRecipe recipe;
    recipe.length = length;
    recipe.lowercase = lower;
    recipe.uppercase = upper;
    recipe.digits = digits;
    recipe.symbols = symbols;
    return recipe;
}

// The expected levels come from an exact count in python3 (integers, inclusion and exclusion
// over the switched-on classes, then bit_length - 1): lowercase 8 gives 37 bits, lowercase 10
// 47, lowercase and digits 14 72, and the default recipe of 20 characters 125.
TEST(GeneratorStrength, RecipesLabelledByAnIndependentCount) {
    struct Row {
        std::string_view name;
        PasswordRecipe recipe;
        Level level;
    } rows[] = {
        {"lowercase 8", random_recipe(8, true, false, false, false), Level::Weak},
        {"lowercase 10", random_recipe(10, true, false, false, false), Level::Fair},
        {"lowercase and digits 14", random_recipe(14, true, false, true, false), Level::Strong},
        {"default 20", PasswordRecipe{}, Level::VeryStrong},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // With the counts above, 37 lies under 45, 47 under 70, 72 under 100 and 125 over it,
        // which gives the four levels in turn.
        EXPECT_EQ(strength_level(row.recipe), row.level);
    }
}

// The numbers 0 and 1 both read as weak, so five numbers share four texts. Fair keeps the warning
// colour of weak, and only the text tells them apart.
TEST(GeneratorStrength, LabelsShareTheMeterTableAndTakeTheirColours) {
    i18n::set_current_locale("en");
    struct Row {
        unsigned level;
        std::string_view text;
        std::string_view colour;
    } rows[] = {
        {0, "Weak", "warning.background"},        {1, "Weak", "warning.background"},
        {2, "Fair", "warning.background"},        {3, "Strong", "ring"},
        {4, "Very strong", "success.background"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.level);
        const StrengthLabel label = strength_label(row.level);
        EXPECT_EQ(label.text, row.text);
        EXPECT_EQ(label.colour_key, row.colour);
    }
    i18n::set_current_locale("pt-BR");
    EXPECT_EQ(strength_label(4).text, "Muito forte");
    // The locale outlasts the test, so it is set back for those that follow. The checks above use
    // EXPECT, which lets the test run on to this line even when one fails.
    i18n::set_current_locale("en");
}

}  // namespace
}  // namespace vorlamen::command::generator
