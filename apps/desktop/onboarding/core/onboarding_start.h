#pragma once

// What the onboarding window starts from: its pages and the browsers already paired, and the
// rules that choose them. Qt-free.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/browser_kind.h"

namespace vorlamen::shell {

// The onboarding's pages after its welcome page, by their fixed numbers: never renumber.
enum class OnboardingStep : std::uint8_t {
    Import = 1,
    Extension = 2,
    MacAutoFill = 3,
    TouchId = 4,
    Shortcut = 5,
    SecretKey = 6,
    Recovery = 7,
};

// What the onboarding window starts from: its pages in order and the browsers already paired.
struct OnboardingStart {
    std::vector<OnboardingStep> steps;
    std::vector<BrowserKind> paired_browsers;
    friend bool operator==(const OnboardingStart&, const OnboardingStart&) = default;
};

// The onboarding's pages: import and extension; the shortcut unless global shortcuts are known to
// be unsupported (`shortcuts_supported` none: nothing is known, the page stays); secret key and
// recovery.
[[nodiscard]] std::vector<OnboardingStep> onboarding_steps(std::optional<bool> shortcuts_supported);

// The browser of an extension's client name (any bytes), compared in ASCII lower case: "brave",
// else "edge", else "arc" within it; any other name is Chrome.
[[nodiscard]] BrowserKind browser_kind(std::string_view client_name) noexcept;

// The kinds of `client_names` in order, each run of equal neighbours kept once.
[[nodiscard]] std::vector<BrowserKind> browser_kinds(std::span<const std::string> client_names);

}  // namespace vorlamen::shell
