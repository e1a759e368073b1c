/*
 * Checks the rules behind the generator's panel: which recipe it starts with, how the slider, the
 * style switch and the checkboxes change it, and which notes and frame result. User input goes
 * through free functions that take the panel state and an owner; the owner decides whether a new
 * recipe is stored, and the tests count how often it is. The slider reports back through the same
 * path, so a change must settle without being counted twice. Tables cover rounding, clamping,
 * exclusions and recipes stored earlier.
 */
#include "command/generator/rules/panel_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlamen::command::generator {
namespace {

using vault::CharacterClass;
using vault::PasswordRecipe;
using vault::PasswordStyle;

// An owner as the generator and the form are: it takes a recipe only when it differs, and the
// slider's reports go back to the panel as the view wires them.
class RecordingOwner final : public RecipeOwner {
  public:
    // The slider keeps a callback holding this owner, so it must not report once the owner is
    // gone. The tests declare the state first and the owner after it, and leave the slider alone
    // once the owner is destroyed.
    explicit RecordingOwner(GeneratorPanelState& state) : state_(state) {
        state_.length_slider.set_on_change(
            [this](double value) { on_length_slider(state_, value, *this); });
    }
    void set_recipe(PasswordRecipe recipe) override {
        // An equal recipe is dropped before it is counted. The counter therefore shows real
        // changes, and a slider report that repeats the current length ends here.
        if (recipe == state_.recipe) {
            return;
        }
        state_.recipe = std::move(recipe);
        ++changes;
    }
    int changes = 0;

  private:
    GeneratorPanelState& state_;
};

// The views outlive the notes they are read from, so a note's key has to refer to storage that
// lasts longer than the note itself.
std::vector<std::string_view> note_keys(const PasswordRecipe& recipe) {
    std::vector<std::string_view> keys;
    for (const PanelNote& note : panel_notes(recipe)) {
        keys.push_back(note.key.view());
    }
    return keys;
}

TEST(GeneratorPanel, NewGeneratorPanelIsTheRandomDefault) {
    const GeneratorPanelState state = GeneratorPanelState::for_generator();
    EXPECT_EQ(state.recipe, PasswordRecipe{});
    EXPECT_EQ(state.recipe.length, 20u);
    EXPECT_EQ(state.length_slider.value(), 20.0);
    EXPECT_EQ(state.length_slider.min(), 8.0);
    EXPECT_EQ(state.length_slider.max(), 64.0);
    // Nothing is kept for the other style until the first switch.
    EXPECT_FALSE(state.other_style_recipe.has_value());
    EXPECT_TRUE(panel_notes(state.recipe).empty());
    const auto boxes = class_checkboxes(state.recipe);
    ASSERT_EQ(boxes.size(), 4u);
    for (const ClassCheckbox& box : boxes) {
        EXPECT_TRUE(box.checked);
        EXPECT_FALSE(box.disabled);
    }
    EXPECT_FALSE(state.recipe.avoid_ambiguous);
    EXPECT_TRUE(shows_random_only_rows(state.recipe));
}

TEST(GeneratorPanel, StyleSwitchesKeepEachStylesRecipe) {
    GeneratorPanelState state = GeneratorPanelState::for_generator();
    RecordingOwner owner(state);
    on_excluded_input(state, "xyz", owner);
    on_length_slider(state, 30, owner);
    // A copy with the exclusion and the length of 30, both unlike the default, to recognise the
    // recipe when the style comes back.
    const PasswordRecipe random = state.recipe;
    // Setting up the exclusion and the length was counted as well, so the count starts again for
    // the switches.
    owner.changes = 0;

    EXPECT_TRUE(switch_style(state, 1, owner));
    EXPECT_EQ(owner.changes, 1);
    // On the first visit the other style has no kept recipe and begins with its own default of 26
    // characters, not with the 30 chosen for the random style.
    EXPECT_EQ(state.recipe, default_recipe(PasswordStyle::EasyToType));
    EXPECT_EQ(state.recipe.length, 26u);
    EXPECT_EQ(state.length_slider.value(), 26.0);
    // The recipe being left is parked here, and the switch back takes it from here.
    EXPECT_EQ(state.other_style_recipe, random);
    EXPECT_FALSE(shows_random_only_rows(state.recipe));
    std::vector<std::string_view> ids;
    std::vector<std::string_view> labels;
    for (const ClassCheckbox& box : class_checkboxes(state.recipe)) {
        ids.push_back(box.element_id);
        labels.push_back(box.label.view());
        EXPECT_TRUE(box.checked);
    }
    // This style shows three boxes, with none for lowercase, and its symbols box is labelled as
    // hyphens although the element id stays the same.
    EXPECT_EQ(ids, (std::vector<std::string_view>{"generator-uppercase", "generator-digits",
                                                  "generator-symbols"}));
    EXPECT_EQ(labels, (std::vector<std::string_view>{"generator.uppercase", "generator.digits",
                                                     "generator.hyphens"}));
    EXPECT_EQ(note_keys(state.recipe), std::vector<std::string_view>{"generator.easyToTypeNote"});

    // Choosing the style already shown returns false and hands no recipe to the owner.
    EXPECT_FALSE(switch_style(state, 1, owner));
    EXPECT_EQ(owner.changes, 1);

    // Switching back restores the parked recipe as a whole, and the slider follows it from 26 to
    // 30.
    EXPECT_TRUE(switch_style(state, 0, owner));
    EXPECT_EQ(state.recipe, random);
    EXPECT_EQ(state.recipe.excluded, "xyz");
    EXPECT_EQ(state.length_slider.value(), 30.0);
    EXPECT_EQ(owner.changes, 2);
    // Only the indexes 0 and 1 are used for styles here; 7 is refused.
    EXPECT_FALSE(switch_style(state, 7, owner));
}

// The lower limit depends on the style, 8 for random and 10 for easy to type, while 64 is the
// upper limit for both. A value of 8.5 becomes 9 and 9.4999 becomes 9, and the huge values must be
// clamped without an overflow when they are turned into an integer.
TEST(GeneratorPanel, SliderValuesAreRoundedAndClampedByStyle) {
    struct Row {
        std::string_view name;
        PasswordStyle style;
        double value;
        std::uint64_t length;
    } rows[] = {
        {"random accepts 8", PasswordStyle::Random, 8, 8},
        {"easy 8 gives 10", PasswordStyle::EasyToType, 8, 10},
        {"easy 9 gives 10", PasswordStyle::EasyToType, 9, 10},
        {"half rounds away", PasswordStyle::Random, 8.5, 9},
        {"just under a half", PasswordStyle::Random, 9.4999, 9},
        {"far below", PasswordStyle::Random, -1e300, 8},
        {"far above", PasswordStyle::Random, 1e300, 64},
        {"64", PasswordStyle::Random, 64, 64},
        {"65", PasswordStyle::EasyToType, 65, 64},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GeneratorPanelState state = GeneratorPanelState::for_generator();
        state.recipe = default_recipe(row.style);
        // Brings the slider in line with the style's default length before the owner is connected,
        // so the row starts from matching values and without a report.
        move_slider_quietly(state, state.recipe.length);
        RecordingOwner owner(state);
        on_length_slider(state, row.value, owner);
        EXPECT_EQ(state.recipe.length, row.length);
        // The slider is set to the corrected length too: in the easy style a value of 8 leaves
        // both the recipe and the slider at 10, though the slider itself starts at 8 for a new
        // generator.
        EXPECT_EQ(state.length_slider.value(), double(row.length));
    }
}

TEST(GeneratorPanel, NonFiniteSliderValuesAndUnchangedLengthsChangeNothing) {
    GeneratorPanelState state = GeneratorPanelState::for_generator();
    RecordingOwner owner(state);
    // The last two values are finite but change nothing: 20.0 is the current length, and 19.6
    // rounds to it.
    for (double value : {std::nan(""), std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity(), 20.0, 19.6}) {
        on_length_slider(state, value, owner);
    }
    EXPECT_EQ(owner.changes, 0);
    EXPECT_EQ(state.recipe.length, 20u);
    // A move of the slider itself reaches the owner once.
    state.length_slider.set_value(33);
    // The report passes through the owner's callback and stores 33. A count of one shows that no
    // second change follows from it.
    EXPECT_EQ(owner.changes, 1);
    EXPECT_EQ(state.recipe.length, 33u);
}

// Each row types the exclusion into its starting recipe, then clicks a class if it names one, and
// finally compares the notes and the state of one checkbox.
TEST(GeneratorPanel, ClassClicksAndExclusions) {
    PasswordRecipe only_lower;
    only_lower.uppercase = only_lower.digits = only_lower.symbols = false;
    PasswordRecipe only_digits;
    only_digits.lowercase = only_digits.uppercase = only_digits.symbols = false;
    // The digits are off already and the row using this lists them in reverse, which shows that
    // the warning depends neither on the switch nor on the order of the excluded characters.
    PasswordRecipe digits_off;
    digits_off.digits = false;
    PasswordRecipe easy = default_recipe(PasswordStyle::EasyToType);
    struct Row {
        std::string_view name;
        PasswordRecipe start;
        std::string_view excluded;
        // Left empty when the row is about the exclusion alone.
        std::optional<CharacterClass> click;
        // How many recipes the click handed on.
        int click_changes;
        std::vector<std::string_view> notes;
        // Not necessarily the class clicked: the row that clicks lowercase in the easy style looks
        // at uppercase, since that style shows no box for lowercase.
        CharacterClass watched;
        bool watched_checked;
        bool watched_disabled;
    };
    // Excluding all ten digits has two outcomes. With other classes on, the digits box is
    // unchecked and disabled and a note names the emptied class. With digits as the only class, a
    // single error note replaces it, and the box stays checked and enabled so that the user can
    // still see what is switched on. In both cases a click on digits is refused.
    const Row rows[] = {
        {"the last class stays on",
         only_lower,
         "",
         CharacterClass::Lowercase,
         0,
         {},
         CharacterClass::Lowercase,
         true,
         false},
        {"another class turns on",
         only_lower,
         "",
         CharacterClass::Uppercase,
         1,
         {},
         CharacterClass::Uppercase,
         true,
         false},
        {"excluding every digit disables numbers",
         PasswordRecipe{},
         "0123456789",
         std::nullopt,
         0,
         {"generator.emptied.digits"},
         CharacterClass::Digits,
         false,
         true},
        {"the warning shows for a class already off",
         digits_off,
         "9876543210",
         std::nullopt,
         0,
         {"generator.emptied.digits"},
         CharacterClass::Digits,
         false,
         true},
        {"an exhausted class refuses its click",
         PasswordRecipe{},
         "0123456789",
         CharacterClass::Digits,
         0,
         {"generator.emptied.digits"},
         CharacterClass::Digits,
         false,
         true},
        {"nothing left is one error note",
         only_digits,
         "0123456789",
         std::nullopt,
         0,
         {"generator.noCharacters"},
         CharacterClass::Digits,
         true,
         false},
        {"nothing left refuses the last class",
         only_digits,
         "0123456789",
         CharacterClass::Digits,
         0,
         {"generator.noCharacters"},
         CharacterClass::Digits,
         true,
         false},
        {"a character of no alphabet empties nothing",
         PasswordRecipe{},
         " \xC3\xA9",
         std::nullopt,
         0,
         {},
         CharacterClass::Lowercase,
         true,
         false},
        {"excluding a keeps A",
         PasswordRecipe{},
         "abcdefghijklmnopqrstuvwxyz",
         std::nullopt,
         0,
         {"generator.emptied.lowercase"},
         CharacterClass::Uppercase,
         true,
         false},
        {"easy to type refuses lowercase",
         easy,
         "",
         CharacterClass::Lowercase,
         0,
         {"generator.easyToTypeNote"},
         CharacterClass::Uppercase,
         true,
         false},
        {"easy to type turns hyphens off",
         easy,
         "",
         CharacterClass::Symbols,
         1,
         {"generator.easyToTypeNote"},
         CharacterClass::Symbols,
         false,
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GeneratorPanelState state = GeneratorPanelState::for_generator();
        state.recipe = row.start;
        RecordingOwner owner(state);
        // The exclusion goes in before the click, because it decides whether the class can still
        // be clicked.
        on_excluded_input(state, row.excluded, owner);
        EXPECT_EQ(state.recipe.excluded, row.excluded);
        // Typing the exclusion may itself have been counted; from here on the count covers the
        // click alone.
        owner.changes = 0;
        if (row.click) {
            // The return value has to agree with the count: true exactly when the click handed a
            // recipe to the owner.
            EXPECT_EQ(click_class_checkbox(state, *row.click, owner), row.click_changes == 1);
        }
        EXPECT_EQ(owner.changes, row.click_changes);
        EXPECT_EQ(note_keys(state.recipe), row.notes);
        // The box is asked for by its class, not by its place in the list, which differs between
        // the styles.
        const ClassCheckbox box = class_checkbox(state.recipe, row.watched);
        EXPECT_EQ(box.checked, row.watched_checked);
        EXPECT_EQ(box.disabled, row.watched_disabled);
    }
}

TEST(GeneratorPanel, NothingLeftColoursTheFrameAndStopsGenerating) {
    PasswordRecipe only_digits;
    only_digits.lowercase = only_digits.uppercase = only_digits.symbols = false;
    only_digits.excluded = "0123456789";
    // The error outranks the focus: the same flag gives the focused frame when the recipe still
    // has characters.
    EXPECT_EQ(excluded_frame(only_digits, true), ExcludedFrame::Error);
    EXPECT_FALSE(can_generate(only_digits));
    EXPECT_EQ(excluded_frame(PasswordRecipe{}, true), ExcludedFrame::Focused);
    EXPECT_EQ(excluded_frame(PasswordRecipe{}, false), ExcludedFrame::Rest);
    EXPECT_TRUE(can_generate(PasswordRecipe{}));
    // One more class gives the generator something to draw from again. The excluded digits are
    // then only a note, and the frame returns to rest.
    only_digits.uppercase = true;
    EXPECT_EQ(note_keys(only_digits), std::vector<std::string_view>{"generator.emptied.digits"});
    EXPECT_EQ(excluded_frame(only_digits, false), ExcludedFrame::Rest);
}

TEST(GeneratorPanel, LookAlikesNeverEmptyAClass) {
    GeneratorPanelState state = GeneratorPanelState::for_generator();
    RecordingOwner owner(state);
    on_excluded_input(state, "l", owner);
    // Excluding the small l leaves all 26 capitals, so exclusions tell upper case from lower case.
    EXPECT_EQ(vault::class_characters(state.recipe, CharacterClass::Uppercase).size(), 26u);
    click_ambiguous_checkbox(state, owner);
    EXPECT_TRUE(state.recipe.avoid_ambiguous);
    // Avoiding look-alikes takes two capitals away, 26 to 24. The class is thinned but not
    // emptied, so no note appears.
    EXPECT_EQ(vault::class_characters(state.recipe, CharacterClass::Uppercase).size(), 24u);
    EXPECT_TRUE(panel_notes(state.recipe).empty());
    click_ambiguous_checkbox(state, owner);
    EXPECT_FALSE(state.recipe.avoid_ambiguous);
    // One change for the exclusion and one for each of the two clicks.
    EXPECT_EQ(owner.changes, 3);
}

// A stored recipe can hold a length outside the slider's range, so opening the form's panel
// corrects it by the limits of its style: 100 becomes 64, 0 becomes 8, and 9 in the easy style
// becomes 10. The largest 64-bit value must end at 64 as well, without wrapping round on the way.
TEST(GeneratorPanel, FormPanelClampsStoredRecipes) {
    auto stored = [](PasswordStyle style, std::uint64_t length) {
        PasswordRecipe recipe;
        recipe.style = style;
        recipe.length = length;
        // These bytes are not valid UTF-8. They have to come through unchanged, since the panel
        // must not alter or reject an exclusion it cannot read as text.
        recipe.excluded = "\xFF\xFE";
        return recipe;
    };
    struct Row {
        std::string_view name;
        std::optional<PasswordRecipe> stored;
        std::uint64_t length;
    } rows[] = {
        {"none", std::nullopt, 20},
        {"100", stored(PasswordStyle::Random, 100), 64},
        {"easy 9", stored(PasswordStyle::EasyToType, 9), 10},
        {"0", stored(PasswordStyle::Random, 0), 8},
        {"u64 max", stored(PasswordStyle::EasyToType, std::numeric_limits<std::uint64_t>::max()),
         64},
        {"within", stored(PasswordStyle::Random, 12), 12},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const GeneratorPanelState state = GeneratorPanelState::for_form(row.stored);
        EXPECT_EQ(state.recipe.length, row.length);
        EXPECT_EQ(state.length_slider.value(), double(row.length));
        EXPECT_FALSE(state.other_style_recipe.has_value());
        // The row without a stored recipe has no style or exclusion to compare; it gets the
        // default length of 20.
        if (row.stored) {
            EXPECT_EQ(state.recipe.excluded, "\xFF\xFE");
            EXPECT_EQ(state.recipe.style, row.stored->style);
        }
    }
}

}  // namespace
}  // namespace vorlamen::command::generator
