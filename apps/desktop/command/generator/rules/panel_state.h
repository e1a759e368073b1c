#pragma once

// The generator options panel's state and rules, shared by the generator view and the item
// form. Every edit builds a new recipe and hands it to the owner's `set_recipe`, which
// regenerates only when the recipe really changed; the panel itself never generates.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/i18n/text_key.h"
#include "design/inputs/slider_state.h"
#include "vault/item/login.h"
#include "vault/model/generator.h"

namespace vorlamen::command::generator {

// The panel's length range. The random style's floor is above the core generator's, which also
// serves imports.
inline constexpr std::uint64_t panel_random_min_length = 8;
inline constexpr std::uint64_t panel_max_length = 64;
inline constexpr std::uint64_t panel_random_default_length = 20;
inline constexpr std::uint64_t panel_easy_default_length = 26;
static_assert(vault::easy_to_type_min_length <= panel_max_length);

// The default recipe of a style: all four classes on, look-alikes allowed, nothing excluded,
// length 20 (random) or 26 (easy to type).
[[nodiscard]] vault::PasswordRecipe default_recipe(vault::PasswordStyle style);

// The style's shortest panel length: 8 random, 10 easy to type.
[[nodiscard]] std::uint64_t panel_min_length(vault::PasswordStyle style) noexcept;

// What the panel hands every edit to.
class RecipeOwner {
  public:
    virtual ~RecipeOwner() = default;
    // Compares with the owner's current recipe field by field; does nothing when equal, else
    // replaces it, regenerates and re-renders.
    virtual void set_recipe(vault::PasswordRecipe recipe) = 0;
};

struct GeneratorPanelState {
    vault::PasswordRecipe recipe;
    // The recipe last used with the style that is not selected; none before the first switch.
    std::optional<vault::PasswordRecipe> other_style_recipe;
    // 8 to 64 in steps of 1, at the recipe's length. The owner observes it and passes each
    // change to `on_length_slider`.
    design::SliderState length_slider{double(panel_random_min_length), double(panel_max_length),
                                      1.0, double(panel_random_default_length)};
    // Set while the panel moves the slider itself, so that move is not taken for the user's.
    bool moving_slider = false;

    // A new generator's panel: the random default recipe, slider at 20.
    [[nodiscard]] static GeneratorPanelState for_generator();
    // The item form's panel for a login's stored recipe (from sync or import: any length), or
    // the default without one. The length is clamped to the style's minimum and to 64 and the
    // slider follows; every other field, `excluded` bytes included, is kept as stored.
    [[nodiscard]] static GeneratorPanelState for_form(
        const std::optional<vault::PasswordRecipe>& stored);
};

// Sets the slider to `length` without reporting it to the owner as an edit.
void move_slider_quietly(GeneratorPanelState& state, std::uint64_t length);

// The style control chose segment 0 (random) or 1 (easy to type); any other index is ignored.
// Choosing the current style does nothing. Otherwise the other style's last recipe (or its
// default) comes back, the current one is kept in its place, the slider follows, and the recipe
// goes to `set_recipe`. Returns whether the style changed; the owner then focuses that segment
// and sets its excluded-characters input to the new recipe's text.
bool switch_style(GeneratorPanelState& state, std::size_t segment, RecipeOwner& owner);

// The slider reported `value`. Non-finite values are ignored; the value is rounded half away
// from zero, raised to the style's minimum, limited to 64, and the slider is put on the result
// when it stood elsewhere.
void on_length_slider(GeneratorPanelState& state, double value, RecipeOwner& owner);

// The excluded-characters input now reads `text`: it becomes the recipe's `excluded` exactly.
void on_excluded_input(GeneratorPanelState& state, std::string_view text, RecipeOwner& owner);

// A click on a class checkbox: `toggle_class`'s recipe goes to `set_recipe`; a refusal (an
// exhausted class, the last usable class, lowercase when easy to type) does nothing. Returns
// whether a recipe was handed on.
bool click_class_checkbox(GeneratorPanelState& state, vault::CharacterClass cls,
                          RecipeOwner& owner);

// A click on the look-alikes checkbox: flips `avoid_ambiguous`. Never refused.
void click_ambiguous_checkbox(GeneratorPanelState& state, RecipeOwner& owner);

// How one class checkbox shows.
struct ClassCheckbox {
    vault::CharacterClass cls = vault::CharacterClass::Lowercase;
    std::string_view element_id;
    i18n::TextKey label;
    bool checked = false;
    bool disabled = false;
};

// The class checkboxes the style shows, in class order: all four when random, uppercase,
// digits and hyphens (the symbols class) when easy to type. A checkbox is disabled in the random
// style when its class is exhausted while another class can still supply characters, and a
// disabled one shows unchecked.
[[nodiscard]] std::vector<ClassCheckbox> class_checkboxes(const vault::PasswordRecipe& recipe);
[[nodiscard]] ClassCheckbox class_checkbox(const vault::PasswordRecipe& recipe,
                                           vault::CharacterClass cls);

// Whether the style shows the look-alikes checkbox and the Exclude row (random only).
[[nodiscard]] bool shows_random_only_rows(const vault::PasswordRecipe& recipe) noexcept;

struct PanelNote {
    i18n::TextKey key;
    bool error = false;
};

// The notes under the rows: the easy-to-type note; or, when no class can supply a character,
// the one error note "generator.noCharacters"; or one note per exhausted class in class order.
[[nodiscard]] std::vector<PanelNote> panel_notes(const vault::PasswordRecipe& recipe);

// The colour of the excluded-characters frame: `Error` ("error") when no class can supply a
// character, else `Focused` ("key.mark") while the input has focus, else `Rest` ("input.border").
enum class ExcludedFrame : std::uint8_t { Rest, Focused, Error };
[[nodiscard]] ExcludedFrame excluded_frame(const vault::PasswordRecipe& recipe, bool focused);

// "generator-another" is disabled while no class can supply a character.
[[nodiscard]] bool can_generate(const vault::PasswordRecipe& recipe);

}  // namespace vorlamen::command::generator
