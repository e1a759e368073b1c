/*
 * Maps settings pages to names and back through one table, so both directions agree.
 */
#include "settings/core/page_names.h"

#include <utility>

namespace vorlamen::settings {

namespace {

// Indexed by the page's fixed number, so the order must follow `SettingsPage`: Security is 2,
// "security".
constexpr std::array<std::string_view, 7> page_names = {
    "general", "autofill", "security", "account", "spaces", "devices", "about",
};

}  // namespace

std::string_view settings_page_name(SettingsPage page) noexcept {
    const auto index = static_cast<std::size_t>(std::to_underlying(page));
    // A number past the table gives an empty name.
    return index < page_names.size() ? page_names[index] : std::string_view();
}

std::optional<SettingsPage> settings_page_named(std::string_view name) noexcept {
    for (const SettingsPage page : settings_pages) {
        if (settings_page_name(page) == name) {
            return page;
        }
    }
    return std::nullopt;
}

}  // namespace vorlamen::settings
