#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vorlamen::settings {

// The pages of the settings window in navigation order. Fixed numbers: never renumber.
enum class SettingsPage : std::uint8_t {
    General = 0,
    AutoFill = 1,
    Security = 2,
    Account = 3,
    Spaces = 4,
    Devices = 5,
    About = 6,
};

inline constexpr std::array<SettingsPage, 7> settings_pages = {
    SettingsPage::General, SettingsPage::AutoFill, SettingsPage::Security, SettingsPage::Account,
    SettingsPage::Spaces,  SettingsPage::Devices,  SettingsPage::About,
};

// The name that opens `page` ("general" … "about").
[[nodiscard]] std::string_view settings_page_name(SettingsPage page) noexcept;

// The page of exactly one of the seven lower-case names; none for any other text ("SECURITY",
// "", "security " included). Takes any bytes.
[[nodiscard]] std::optional<SettingsPage> settings_page_named(std::string_view name) noexcept;

}  // namespace vorlamen::settings
