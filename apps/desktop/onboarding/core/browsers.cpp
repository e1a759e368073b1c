#include "onboarding/core/browsers.h"

namespace vorlamen::onboarding {

std::string_view browser_display_name(BrowserKind) noexcept {
    return {};
}
std::string_view browser_icon(BrowserKind) noexcept {
    return {};
}
std::span<const std::string_view> browser_program_names(BrowserKind) noexcept {
    return {};
}
std::vector<BrowserEntry> placeholder_browsers() {
    return {};
}
std::optional<BrowserKind> classify_default_browser(std::string_view) noexcept {
    return {};
}
BrowserSearch system_browser_search() {
    return {};
}
std::optional<BrowserEntry> find_present_browser(std::span<const BrowserKind>,
                                                 std::span<const std::filesystem::path>,
                                                 std::optional<BrowserKind>) {
    return {};
}
std::vector<BrowserEntry> detect_browsers(const BrowserSearch&) {
    return {};
}
std::vector<BrowserEntry> detect_browsers() {
    return {};
}

}  // namespace vorlamen::onboarding
