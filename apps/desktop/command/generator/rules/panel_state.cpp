/*
 * Holds the rules behind the options panel. The handlers build a changed copy of the recipe and
 * pass it to the RecipeOwner, which decides what to store and whether to generate. The functions
 * that take only a recipe work out what to show from it. Slider and recipe carry the length
 * separately, so code that sets a length from elsewhere also moves the slider, under the
 * moving_slider guard.
 */
#include "command/generator/rules/panel_state.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vorlamen::command::generator {

namespace {

using vault::CharacterClass;
using vault::PasswordRecipe;
using vault::PasswordStyle;

// This table and the two after it are indexed by the numeric value of CharacterClass, so their
// order must follow the enum's.
constexpr std::array<std::string_view, 4> class_element_ids{
    "generator-lowercase", "generator-uppercase", "generator-digits", "generator-symbols"};
constexpr std::array<i18n::TextKey, 4> class_labels{"generator.lowercase", "generator.uppercase",
                                                    "generator.digits", "generator.symbols"};
constexpr std::array<i18n::TextKey, 4> emptied_keys{
    "generator.emptied.lowercase", "generator.emptied.uppercase", "generator.emptied.digits",
    "generator.emptied.symbols"};

std::uint64_t clamped_length(std::uint64_t length, PasswordStyle style) noexcept {
    return std::clamp(length, panel_min_length(style), panel_max_length);
}

bool random_style(const PasswordRecipe& recipe) noexcept {
    return recipe.style == PasswordStyle::Random;
}

bool no_characters(const PasswordRecipe& recipe) {
    return random_style(recipe) && vault::usable_class_count(recipe) == 0;
}

}  // namespace

PasswordRecipe default_recipe(PasswordStyle style) {
    PasswordRecipe recipe;
    recipe.style = style;
    recipe.length = style == PasswordStyle::EasyToType ? panel_easy_default_length
                                                       : panel_random_default_length;
    return recipe;
}

std::uint64_t panel_min_length(PasswordStyle style) noexcept {
    return style == PasswordStyle::EasyToType ? vault::easy_to_type_min_length
                                              : panel_random_min_length;
}

GeneratorPanelState GeneratorPanelState::for_generator() {
    GeneratorPanelState state;
    state.recipe = default_recipe(PasswordStyle::Random);
    move_slider_quietly(state, state.recipe.length);
    return state;
}

// A stored recipe may have a length outside the panel's range for its style. It is clamped before
// the slider is set, so that both start from the same number.
GeneratorPanelState GeneratorPanelState::for_form(const std::optional<PasswordRecipe>& stored) {
    GeneratorPanelState state;
    state.recipe = stored.value_or(default_recipe(PasswordStyle::Random));
    state.recipe.length = clamped_length(state.recipe.length, state.recipe.style);
    move_slider_quietly(state, state.recipe.length);
    return state;
}

// While the flag is up on_length_slider() returns at once, so a move made by the program does not
// come back as an edit.
void move_slider_quietly(GeneratorPanelState& state, std::uint64_t length) {
    state.moving_slider = true;
    state.length_slider.set_value(double(length));
    state.moving_slider = false;
}

// Segment 0 is random and 1 is easy to type. Each style remembers its recipe: going from random at
// length 30 to the other style and back brings the 30 back.
bool switch_style(GeneratorPanelState& state, std::size_t segment, RecipeOwner& owner) {
    if (segment > 1) {
        return false;
    }
    const PasswordStyle chosen = segment == 0 ? PasswordStyle::Random : PasswordStyle::EasyToType;
    if (chosen == state.recipe.style) {
        return false;
    }
    // Must be read before the next line overwrites the remembered recipe with the one being left.
    PasswordRecipe next = state.other_style_recipe.value_or(default_recipe(chosen));
    state.other_style_recipe = state.recipe;
    move_slider_quietly(state, next.length);
    owner.set_recipe(std::move(next));
    return true;
}

// Turns a raw slider value into a whole length within the style's range: 23.6 becomes 24 if the
// range allows it, and a negative value becomes the minimum.
void on_length_slider(GeneratorPanelState& state, double value, RecipeOwner& owner) {
    if (state.moving_slider || !std::isfinite(value)) {
        return;
    }
    const double rounded = std::round(value);
    const std::uint64_t minimum = panel_min_length(state.recipe.style);
    std::uint64_t length = minimum;
    // The limits are compared as doubles before the cast, because converting a double that does
    // not fit the integer type is undefined.
    if (rounded >= double(panel_max_length)) {
        length = panel_max_length;
    } else if (rounded > double(minimum)) {
        length = std::uint64_t(rounded);
    }
    // Snaps the slider to the length actually used, quietly, so this handler does not run again
    // for it.
    if (state.length_slider.value() != double(length)) {
        move_slider_quietly(state, length);
    }
    // The change goes into a copy. set_form_recipe() compares the new recipe with the panel's, and
    // an edit made in place would look like no change.
    PasswordRecipe next = state.recipe;
    next.length = length;
    owner.set_recipe(std::move(next));
}

void on_excluded_input(GeneratorPanelState& state, std::string_view text, RecipeOwner& owner) {
    PasswordRecipe next = state.recipe;
    next.excluded.assign(text);
    owner.set_recipe(std::move(next));
}

// toggle_class() may refuse by returning nothing; the recipe then stays as it is and the owner is
// not called.
bool click_class_checkbox(GeneratorPanelState& state, CharacterClass cls, RecipeOwner& owner) {
    std::optional<PasswordRecipe> next = vault::toggle_class(state.recipe, cls);
    if (!next) {
        return false;
    }
    owner.set_recipe(std::move(*next));
    return true;
}

void click_ambiguous_checkbox(GeneratorPanelState& state, RecipeOwner& owner) {
    PasswordRecipe next = state.recipe;
    next.avoid_ambiguous = !next.avoid_ambiguous;
    owner.set_recipe(std::move(next));
}

ClassCheckbox class_checkbox(const PasswordRecipe& recipe, CharacterClass cls) {
    const std::size_t index = std::to_underlying(cls);
    const bool random = random_style(recipe);
    const bool flags[] = {recipe.lowercase, recipe.uppercase, recipe.digits, recipe.symbols};
    // A class whose characters are all excluded is disabled only while another class is still
    // usable. With none left, the boxes stay enabled so the user can find a way out.
    const bool disabled =
        random && vault::class_is_exhausted(recipe, cls) && vault::usable_class_count(recipe) != 0;
    return ClassCheckbox{
        .cls = cls,
        .element_id = class_element_ids[index],
        .label = !random && cls == CharacterClass::Symbols ? i18n::TextKey("generator.hyphens")
                                                           : class_labels[index],
        .checked = !disabled && flags[index],
        .disabled = disabled,
    };
}

std::vector<ClassCheckbox> class_checkboxes(const PasswordRecipe& recipe) {
    std::vector<ClassCheckbox> boxes;
    // The easy-to-type style has no lowercase box, so it shows one box fewer than the random
    // style.
    for (CharacterClass cls : vault::character_class_order) {
        if (!random_style(recipe) && cls == CharacterClass::Lowercase) {
            continue;
        }
        boxes.push_back(class_checkbox(recipe, cls));
    }
    return boxes;
}

bool shows_random_only_rows(const PasswordRecipe& recipe) noexcept {
    return random_style(recipe);
}

// The error stands alone: with no class left, it replaces the separate notes on each emptied
// class.
std::vector<PanelNote> panel_notes(const PasswordRecipe& recipe) {
    if (!random_style(recipe)) {
        return {{"generator.easyToTypeNote", false}};
    }
    if (no_characters(recipe)) {
        return {{"generator.noCharacters", true}};
    }
    std::vector<PanelNote> notes;
    for (CharacterClass cls : vault::character_class_order) {
        if (vault::class_is_exhausted(recipe, cls)) {
            notes.push_back({emptied_keys[std::to_underlying(cls)], false});
        }
    }
    return notes;
}

ExcludedFrame excluded_frame(const PasswordRecipe& recipe, bool focused) {
    if (no_characters(recipe)) {
        return ExcludedFrame::Error;
    }
    return focused ? ExcludedFrame::Focused : ExcludedFrame::Rest;
}

// Counts usable classes for either style, whereas no_characters() reports a shortage for random
// recipes only.
bool can_generate(const PasswordRecipe& recipe) {
    return vault::usable_class_count(recipe) != 0;
}

}  // namespace vorlamen::command::generator
