/*
 * Makes passwords from the panel's recipe and tells the view through `on_change` when to redraw. A
 * new recipe and a plain regenerate both go through `make_password`, which replaces the password,
 * level and mark together or touches none of them.
 */
#include "command/generator/generator.h"

#include <utility>

#include "vault/model/generator.h"

namespace vorlamen::command::generator {

Generator::Generator(bool pinned_state, platform::RandomSource& random)
    : panel(GeneratorPanelState::for_generator()), pinned(pinned_state), random_(random) {
    regenerate_password();
}

void Generator::set_recipe(vault::PasswordRecipe recipe) {
    if (recipe == panel.recipe) {
        return;
    }
    // Kept even when generation fails, so the panel's recipe can be newer than the password and
    // level shown beside it.
    panel.recipe = std::move(recipe);
    const auto failure = make_password();
    if (failure && failure->kind() != vault::GeneratorError::Kind::NothingLeft) {
        vault::log_generator_failure(*failure);
    }
    // Either way the panel shows the new recipe.
    changed();
}

bool Generator::regenerate_password() {
    const auto failure = make_password();
    if (failure && failure->kind() != vault::GeneratorError::Kind::NothingLeft) {
        vault::log_generator_failure(*failure);
        return false;
    }
    changed();
    return !failure;
}

std::optional<vault::GeneratorError> Generator::make_password() {
    auto made = vault::generate_password(panel.recipe, random_);
    if (!made) {
        return made.error();
    }
    // The old buffer is wiped as it is replaced; the new one is exactly the password's size.
    password_ = vault::SecretString(made->view());
    level = strength_level(panel.recipe);
    copied = false;
    reset_task.cancel();
    return std::nullopt;
}

void Generator::show_copied(framework::Scheduler& scheduler, QObject* owner) {
    copied = true;
    changed();
    // Assigning drops the earlier task and so cancels it: a second copy after 1 s keeps the mark
    // until 3 s.
    reset_task = scheduler.after(copied_shown_for, owner, [this] {
        copied = false;
        changed();
    });
}

void Generator::changed() {
    // Still empty while the constructor makes the first password.
    if (on_change) {
        on_change();
    }
}

}  // namespace vorlamen::command::generator
