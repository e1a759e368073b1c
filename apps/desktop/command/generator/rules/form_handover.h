#pragma once

// How generated passwords reach the item form: the form generating into its own password field
// from its own panel, and the generator handing its password and recipe to a new login form.
// The form implements `GeneratedPasswordTarget`; nothing here knows the form's widgets.

#include "command/generator/rules/panel_state.h"
#include "platform/random_bytes.h"
#include "vault/base/secret.h"
#include "vault/item/login.h"

namespace vorlamen::command::generator {

class GeneratedPasswordTarget {
  public:
    virtual ~GeneratedPasswordTarget() = default;

    // Whether the form has a password field (a login's).
    [[nodiscard]] virtual bool password_field_present() const = 0;
    // The form's options panel.
    [[nodiscard]] virtual GeneratorPanelState& panel() = 0;
    // Puts `password` into the password field. The form copies it into its own wiping buffer.
    virtual void set_password_text(const vault::SecretString& password) = 0;
    // The form's generated-password flag, which holds the level (1 to 4).
    virtual void set_generated(unsigned level) = 0;
    // The recipe to store as the login's "password_recipe".
    virtual void keep_recipe_to_save(const vault::PasswordRecipe& recipe) = 0;
    // Drops the password field from the form's marked fields, as an edit of it does.
    virtual void unmark_password() = 0;
    virtual void dismiss_suggestions() = 0;
    // Redraws the form; its excluded-characters input then reads the panel recipe's text.
    virtual void rerender() = 0;
};

// The generator's save as login: the form's recipe becomes `recipe` (every field, the slider
// following), its password field `password`, its level that of the recipe, and the recipe is
// kept to save. Without a password field nothing happens.
void take_generated_password(GeneratedPasswordTarget& target, const vault::SecretString& password,
                             const vault::PasswordRecipe& recipe);

// The form's generate action: a new password from the panel's recipe into the password field,
// with its level, the recipe kept to save, the field unmarked and the suggestions dismissed.
// When no class can supply a character only the form is redrawn; every other failure writes
// "vorlamen: could not generate a password: " and the error's text. On failure the field keeps
// its text. Without a password field nothing happens.
void generate_form_password(GeneratedPasswordTarget& target,
                            platform::RandomSource& random = platform::system_random());

// The form's `set_recipe`: nothing when `recipe` equals the panel's, else it replaces it and
// `generate_form_password` runs. Returns whether it changed.
bool set_form_recipe(GeneratedPasswordTarget& target, vault::PasswordRecipe recipe,
                     platform::RandomSource& random = platform::system_random());

}  // namespace vorlamen::command::generator
