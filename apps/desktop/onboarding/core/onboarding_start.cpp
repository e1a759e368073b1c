/*
 * Chooses the onboarding's pages from what is known about shortcuts, and turns the client names of
 * extensions into browser kinds.
 */
#include "onboarding/core/onboarding_start.h"
#include "vault/base/ascii.h"

#include <algorithm>

namespace vorlamen::shell {

std::vector<OnboardingStep> onboarding_steps(std::optional<bool> shortcuts_supported) {
    std::vector<OnboardingStep> steps{OnboardingStep::Import, OnboardingStep::Extension};
    if (shortcuts_supported.value_or(true)) {
        steps.push_back(OnboardingStep::Shortcut);
    }
    steps.push_back(OnboardingStep::SecretKey);
    steps.push_back(OnboardingStep::Recovery);
    return steps;
}

BrowserKind browser_kind(std::string_view client_name) noexcept {
    const std::string lower = vault::ascii_lowered(client_name);
    // The order decides for a name holding several of the words: one with both "brave" and "edge"
    // is Brave.
    if (lower.find("brave") != std::string::npos) {
        return BrowserKind::Brave;
    }
    if (lower.find("edge") != std::string::npos) {
        return BrowserKind::Edge;
    }
    if (lower.find("arc") != std::string::npos) {
        return BrowserKind::Arc;
    }
    // An empty name ends here too.
    return BrowserKind::Chrome;
}

std::vector<BrowserKind> browser_kinds(std::span<const std::string> client_names) {
    std::vector<BrowserKind> kinds;
    for (const std::string& name : client_names) {
        const BrowserKind kind = browser_kind(name);
        // Compares with the last kept kind only, so a kind can return later: Chrome, Chrome,
        // Brave, Chrome gives Chrome, Brave, Chrome.
        if (kinds.empty() || kinds.back() != kind) {
            kinds.push_back(kind);
        }
    }
    return kinds;
}

}  // namespace vorlamen::shell
