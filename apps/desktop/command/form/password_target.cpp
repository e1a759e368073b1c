/*
 * Passes each write of a generated password straight on to the `ItemForm` it refers to, keeping
 * nothing of its own but that reference and the redraw callback. The setters change state without
 * drawing, so a change shows only after `rerender`.
 */
#include "command/form/password_target.h"

#include <utility>

namespace vorlamen::command::form {

using vault::FieldId;

FormPasswordTarget::FormPasswordTarget(ItemForm& form, std::function<void()> redraw)
    : form_(form), redraw_(std::move(redraw)) {}

bool FormPasswordTarget::password_field_present() const {
    return form_.inputs.contains(FieldId::Password);
}

generator::GeneratorPanelState& FormPasswordTarget::panel() {
    return form_.generator;
}

// The password input must already exist, which `password_field_present` tells: `at` looks an input
// up and does not add one.
void FormPasswordTarget::set_password_text(const vault::SecretString& password) {
    form_.inputs.at(FieldId::Password).text = vault::SecretString(password.view());
}

void FormPasswordTarget::set_generated(unsigned level) {
    form_.generated = static_cast<std::uint8_t>(level);
}

void FormPasswordTarget::keep_recipe_to_save(const vault::PasswordRecipe& recipe) {
    form_.recipe = recipe;
}

void FormPasswordTarget::unmark_password() {
    form_.invalid.erase(FieldId::Password);
}

void FormPasswordTarget::dismiss_suggestions() {
    form_.emails.dismissed = true;
    form_.emails.open = false;
}

void FormPasswordTarget::rerender() {
    if (redraw_) {
        redraw_();
    }
}

}  // namespace vorlamen::command::form
