#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The onboarding's pages and the fixed order of its steps. Qt-free and pure.
namespace vorlamen::onboarding {

// The onboarding's pages in order. `Welcome` is the first page and never a step of the list.
enum class OnboardingStep : std::uint8_t {
    Welcome,
    Import,
    Extension,
    Shortcut,
    AccountKey,
    RecoveryCode,
};

// What decides the list of steps.
struct StepChoices {
    // The start's step numbers: 1 import, 2 extension, 5 shortcut, 6 account key, 7 recovery
    // code; any other number is not a step of this window.
    std::span<const std::uint8_t> start_steps;
    // Whether an import opener exists: without one the import step is left out.
    bool import_opener = false;
    // Whether global shortcuts are offered: without them the shortcut step is left out.
    bool shortcuts_supported = true;
};

// The steps of `choices`, each at most once, in the order of `OnboardingStep`.
[[nodiscard]] std::vector<OnboardingStep> onboarding_step_list(const StepChoices& choices);

// The step after `current` in `steps`: the first for `Welcome`, none after the last or for a
// step outside the list.
[[nodiscard]] std::optional<OnboardingStep> step_after(std::span<const OnboardingStep> steps,
                                                       OnboardingStep current) noexcept;

// Where a step stands in its list, counted from 1 ("2 of 4").
struct StepPosition {
    std::size_t current = 0;
    std::size_t total = 0;
    bool operator==(const StepPosition&) const = default;
};

// The position of `step` in `steps`; none for `Welcome` and for a step outside the list.
[[nodiscard]] std::optional<StepPosition> step_position(std::span<const OnboardingStep> steps,
                                                        OnboardingStep step) noexcept;

// Whether `step` is the last of `steps` (its primary button finishes).
[[nodiscard]] bool is_last_step(std::span<const OnboardingStep> steps,
                                OnboardingStep step) noexcept;

}  // namespace vorlamen::onboarding
