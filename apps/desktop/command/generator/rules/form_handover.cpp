/*
 * Writes a password, its strength level and the recipe to save into a form through
 * GeneratedPasswordTarget, then has it redrawn. set_form_recipe() stores the recipe in the panel
 * before it calls generate_form_password(), which reads it from there.
 */
#include "command/generator/rules/form_handover.h"

#include <utility>

#include "command/generator/rules/strength.h"
#include "vault/model/generator.h"

namespace vorlamen::command::generator {

void take_generated_password(GeneratedPasswordTarget& target, const vault::SecretString& password,
                             const vault::PasswordRecipe& recipe) {
    if (!target.password_field_present()) {
        return;
    }
    GeneratorPanelState& panel = target.panel();
    panel.recipe = recipe;
    // Quietly, so that on_length_slider() does not take the move for a user's edit and pass on a
    // recipe of its own.
    move_slider_quietly(panel, recipe.length);
    target.set_password_text(password);
    target.set_generated(level_number(strength_level(recipe)));
    target.keep_recipe_to_save(recipe);
    target.rerender();
}

void generate_form_password(GeneratedPasswordTarget& target, platform::RandomSource& random) {
    if (!target.password_field_present()) {
        return;
    }
    const vault::PasswordRecipe& recipe = target.panel().recipe;
    auto password = vault::generate_password(recipe, random);
    if (!password) {
        // Here the recipe is at fault, and the redraw lets the panel show that.
        if (password.error().kind() == vault::GeneratorError::Kind::NothingLeft) {
            target.rerender();
        } else {
            vault::log_generator_failure(password.error());
        }
        return;
    }
    target.set_password_text(*password);
    target.set_generated(level_number(strength_level(recipe)));
    target.keep_recipe_to_save(recipe);
    target.unmark_password();
    target.dismiss_suggestions();
    target.rerender();
}

bool set_form_recipe(GeneratedPasswordTarget& target, vault::PasswordRecipe recipe,
                     platform::RandomSource& random) {
    // Stops an unchanged recipe from replacing the password already in the field.
    if (target.panel().recipe == recipe) {
        return false;
    }
    target.panel().recipe = std::move(recipe);
    generate_form_password(target, random);
    return true;
}

}  // namespace vorlamen::command::generator
