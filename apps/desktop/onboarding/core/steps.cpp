/*
 * Builds the list of steps from the start's numbers and the two choices, then answers what follows
 * a step, where it stands and whether it ends the list. The queries keep no state and take the
 * list anew on each call.
 */
#include "onboarding/core/steps.h"

#include <algorithm>

namespace vorlamen::onboarding {

namespace {

// The start's numbers differ from the enumerator values, so a cast would not do: 5 means
// `Shortcut`, whose own value is 3.
std::optional<OnboardingStep> step_of_number(std::uint8_t number) noexcept {
    switch (number) {
        case 1:
            return OnboardingStep::Import;
        case 2:
            return OnboardingStep::Extension;
        case 5:
            return OnboardingStep::Shortcut;
        case 6:
            return OnboardingStep::AccountKey;
        case 7:
            return OnboardingStep::RecoveryCode;
        default:
            return std::nullopt;
    }
}

}  // namespace

std::vector<OnboardingStep> onboarding_step_list(const StepChoices& choices) {
    std::vector<OnboardingStep> steps;
    // Walking the candidates rather than the numbers fixes the order and drops repeats: numbers 6,
    // 1, 1 with an opener give Import, AccountKey.
    for (const OnboardingStep step :
         {OnboardingStep::Import, OnboardingStep::Extension, OnboardingStep::Shortcut,
          OnboardingStep::AccountKey, OnboardingStep::RecoveryCode}) {
        if ((step == OnboardingStep::Import && !choices.import_opener) ||
            (step == OnboardingStep::Shortcut && !choices.shortcuts_supported)) {
            continue;
        }
        // An unknown number maps to an empty optional, which equals no step.
        if (std::ranges::any_of(choices.start_steps,
                                [&](std::uint8_t n) { return step_of_number(n) == step; })) {
            steps.push_back(step);
        }
    }
    return steps;
}

std::optional<OnboardingStep> step_after(std::span<const OnboardingStep> steps,
                                         OnboardingStep current) noexcept {
    if (current == OnboardingStep::Welcome) {
        return steps.empty() ? std::nullopt : std::optional(steps.front());
    }
    const auto at = std::ranges::find(steps, current);
    // The end test must come first, as advancing the end iterator is undefined.
    if (at == steps.end() || std::next(at) == steps.end()) {
        return std::nullopt;
    }
    return *std::next(at);
}

std::optional<StepPosition> step_position(std::span<const OnboardingStep> steps,
                                          OnboardingStep step) noexcept {
    const auto at = std::ranges::find(steps, step);
    if (step == OnboardingStep::Welcome || at == steps.end()) {
        return std::nullopt;
    }
    // In Import, Extension, AccountKey, Extension has index 1 and becomes 2 of 3.
    return StepPosition{static_cast<std::size_t>(at - steps.begin()) + 1, steps.size()};
}

bool is_last_step(std::span<const OnboardingStep> steps, OnboardingStep step) noexcept {
    // The empty test guards `back()`, which is undefined on an empty span.
    return step != OnboardingStep::Welcome && !steps.empty() && steps.back() == step;
}

}  // namespace vorlamen::onboarding
