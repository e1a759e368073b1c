// An arbitrary stored recipe read into the item form's panel, then a series of byte-coded edits:
// slider values, style switches, class and look-alike clicks and excluded texts, each handed to
// an owner that takes only real changes. After every step the length lies in the style's range
// and equals the slider, a typed text is the recipe's `excluded`, no click leaves a recipe with
// usable classes without one, `set_recipe` fires exactly on a real change, and the level is 1-4.

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "command/generator/rules/panel_state.h"
#include "command/generator/rules/strength.h"
#include "fuzz_check.h"
#include "fuzz_input.h"

namespace {

using namespace vorlamen;
using namespace vorlamen::command::generator;
using fuzz::require;
using vault::PasswordRecipe;

class CheckingOwner final : public RecipeOwner {
  public:
    explicit CheckingOwner(GeneratorPanelState& state) : state_(state) {}
    void set_recipe(PasswordRecipe recipe) override {
        ++calls;
        if (recipe == state_.recipe) {
            return;
        }
        state_.recipe = std::move(recipe);
        ++changes;
    }
    int calls = 0;
    int changes = 0;

  private:
    GeneratorPanelState& state_;
};

void check_invariants(const GeneratorPanelState& state) {
    const std::uint64_t length = state.recipe.length;
    require(length >= panel_min_length(state.recipe.style) && length <= panel_max_length);
    require(state.length_slider.value() == double(length));
    const unsigned level = level_number(strength_level(state.recipe));
    require(level >= 1 && level <= 4);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    PasswordRecipe stored;
    const std::uint8_t flags = input.byte();
    stored.style = flags & 1 ? vault::PasswordStyle::EasyToType : vault::PasswordStyle::Random;
    stored.lowercase = flags & 2;
    stored.uppercase = flags & 4;
    stored.digits = flags & 8;
    stored.symbols = flags & 16;
    stored.avoid_ambiguous = flags & 32;
    stored.length = input.u64();
    stored.excluded = std::string(input.sized_text());

    GeneratorPanelState state = GeneratorPanelState::for_form(stored);
    CheckingOwner owner(state);
    state.length_slider.set_on_change([&](double value) { on_length_slider(state, value, owner); });
    check_invariants(state);

    while (!input.empty()) {
        const std::uint8_t op = input.byte();
        const PasswordRecipe before = state.recipe;
        const int calls = owner.calls;
        const int changes = owner.changes;
        switch (op % 5) {
            case 0: {
                const std::uint64_t bits = input.u64();
                on_length_slider(state, std::bit_cast<double>(bits), owner);
                break;
            }
            case 1:
                switch_style(state, input.byte() % 3, owner);
                break;
            case 2: {
                const auto cls = vault::CharacterClass(input.byte() % 4);
                const bool had_usable = vault::usable_class_count(before) > 0;
                click_class_checkbox(state, cls, owner);
                require(!had_usable || vault::usable_class_count(state.recipe) > 0);
                break;
            }
            case 3:
                click_ambiguous_checkbox(state, owner);
                break;
            case 4: {
                const std::string_view text = input.sized_text();
                on_excluded_input(state, text, owner);
                require(state.recipe.excluded == text);
                break;
            }
        }
        // One edit hands over at most one recipe, and the owner changed exactly when the recipe
        // did: the panel's own slider moves never reach it as edits.
        require(owner.calls - calls <= 1);
        require(owner.changes - changes == (state.recipe == before ? 0 : 1));
        check_invariants(state);
    }
    return 0;
}
