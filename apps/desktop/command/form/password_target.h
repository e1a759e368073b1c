#pragma once

// The item form as the place generated passwords go: its own generate action and the
// generator's save as login both write through this into the form's password input.

#include <functional>

#include "command/form/item_form.h"
#include "command/generator/rules/form_handover.h"

namespace vorlamen::command::form {

class FormPasswordTarget final : public generator::GeneratedPasswordTarget {
  public:
    // `form` outlives the target; `redraw` (empty: nothing) runs after each change.
    explicit FormPasswordTarget(ItemForm& form, std::function<void()> redraw = {});

    [[nodiscard]] bool password_field_present() const override;
    [[nodiscard]] generator::GeneratorPanelState& panel() override;
    void set_password_text(const vault::SecretString& password) override;
    void set_generated(unsigned level) override;
    void keep_recipe_to_save(const vault::PasswordRecipe& recipe) override;
    void unmark_password() override;
    void dismiss_suggestions() override;
    void rerender() override;

  private:
    ItemForm& form_;
    std::function<void()> redraw_;
};

}  // namespace vorlamen::command::form
