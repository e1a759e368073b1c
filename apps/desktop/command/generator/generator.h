#pragma once

// The password generator's controller: the options panel's state, the password it shows (kept
// only in a wiping buffer), the recipe's strength and the copied mark. The view in
// generator_view.h draws it; the command window answers its events (generator_page.h).

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "command/generator/rules/panel_state.h"
#include "command/generator/rules/strength.h"
#include "framework/foreground_task.h"
#include "framework/scheduler.h"
#include "platform/random_bytes.h"
#include "vault/base/secret.h"
#include "vault/model/generator.h"

namespace vorlamen::command::generator {

// What the view asks of the command window. Never renumber.
enum class GeneratorEvent : std::uint8_t { Close = 0, Copy = 1, SaveAsLogin = 2, TogglePin = 3 };

// How long "Copied" replaces the strength after a copy while pinned.
inline constexpr std::chrono::seconds copied_shown_for{2};

class Generator final : public RecipeOwner {
  public:
    // The default panel, the first password and its level; `random` outlives the controller.
    explicit Generator(bool pinned, platform::RandomSource& random = platform::system_random());
    ~Generator() override = default;
    Generator(const Generator&) = delete;
    Generator& operator=(const Generator&) = delete;

    GeneratorPanelState panel;
    [[nodiscard]] const vault::SecretString& password() const noexcept { return password_; }
    Level level = Level::Weak;
    bool copied = false;
    bool pinned = false;
    // The pending end of the copied mark; dropping it cancels it.
    framework::ForegroundTask reset_task;
    // Called after every change the view shows.
    std::function<void()> on_change;

    // Compares field by field; a real change replaces the recipe and regenerates.
    void set_recipe(vault::PasswordRecipe recipe) override;
    // A new password from the recipe. When no class can supply a character only the view is
    // redrawn; any other failure writes "vorlamen: could not generate a password: " and the
    // error's text. On failure the password, level and mark stay. Returns whether it made one.
    bool regenerate_password();
    // Shows "Copied" for `copied_shown_for` after the last call; the task lives with `owner`.
    void show_copied(framework::Scheduler& scheduler, QObject* owner);

  private:
    // A new password, level and cleared mark, or the error with nothing changed.
    [[nodiscard]] std::optional<vault::GeneratorError> make_password();
    void changed();

    platform::RandomSource& random_;
    vault::SecretString password_;
};

}  // namespace vorlamen::command::generator
