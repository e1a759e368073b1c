/*
 * Checks the mapping between settings pages and their names: it works both ways for the seven
 * known names, and any text that differs in case, spaces or length gives no page.
 */
#include "settings/core/page_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace vorlamen::settings {
namespace {

TEST(SettingsPageNamed, TakesTheSevenExactNames) {
    const struct {
        std::string_view name;
        SettingsPage page;
    } rows[] = {
        {"general", SettingsPage::General},   {"autofill", SettingsPage::AutoFill},
        {"security", SettingsPage::Security}, {"account", SettingsPage::Account},
        {"spaces", SettingsPage::Spaces},     {"devices", SettingsPage::Devices},
        {"about", SettingsPage::About},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.name));
        EXPECT_EQ(settings_page_named(row.name), row.page);
        // The way back is checked in the same row, so a page can't be read under one name and
        // written under another.
        EXPECT_EQ(settings_page_name(row.page), row.name);
    }
}

TEST(SettingsPageNamed, RefusesEveryOtherText) {
    // The length of 6 makes the nul part of the text; measured as a C string it would end after
    // "about" and be accepted.
    const struct {
        const char* name;
        std::string_view text;
    } rows[] = {
        {"upper case", "SECURITY"},
        {"capitalised", "Devices"},
        {"empty", ""},
        {"unknown", "nope"},
        {"trailing space", "security "},
        {"leading space", " about"},
        {"singular", "space"},
        {"with a nul", std::string_view("about\0", 6)},
        {"prefix", "gen"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(settings_page_named(row.text), std::nullopt);
    }
}

}  // namespace
}  // namespace vorlamen::settings
