#pragma once

// The Devices, AutoFill and Spaces pages of the settings window, the Keyboard card's shortcut
// row, and answering an invitation from the Spaces page. Main thread.

#include <QString>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <string>

#include "account/texts/instant.h"
#include "framework/app_context.h"
#include "platform/clock.h"
#include "settings/core/menu_keys.h"
#include "settings/core/settings_state.h"
#include "settings/window/page_body.h"
#include "vault/base/transcript.h"

namespace vorlamen::settings {

class SettingsWindow;

// What later areas give these pages; each slot is empty (a no-op) until filled.
struct SettingsPagesHooks {
    // The remove-device dialog for this device.
    std::function<void(SettingsWindow&, const vault::IdBytes& id, const std::string& name)>
        remove_device;
    // The page of a space, on its first tab; then, from a row menu, the chosen tab.
    std::function<void(SettingsWindow&, const vault::IdBytes& space)> show_space_page;
    std::function<void(SettingsWindow&, SpaceTab tab)> select_space_tab;
    // The create-space window, coming back to `window`.
    std::function<void(SettingsWindow&)> open_create_space_window;
    // The wall clock the dates compare with; none: the system's.
    const platform::Clock* clock = nullptr;
};

// The current instant of the hooks' clock.
[[nodiscard]] Instant pages_now(const framework::AppGlobals& globals);

// The pages, each built from the window's state and the stores, then refreshed in place; rows
// are built again only when their set changes (other ids, another count, another state).
[[nodiscard]] PageView* render_devices_page(SettingsWindow& window);
[[nodiscard]] PageView* autofill_page(SettingsWindow& window);
[[nodiscard]] PageView* spaces_page(SettingsWindow& window);

// How many times a devices page built its rows (0 for any other page).
[[nodiscard]] std::size_t devices_row_builds(const PageView& page);

// The Keyboard card's row: the global shortcut, its recording, reset and hints.
[[nodiscard]] RowView* shortcut_row(SettingsWindow& window);

// Fills `SettingsPageSlots` with the three pages and the shortcut row.
void install_settings_pages(framework::AppContext& context);

// A store that failed to load: "Couldn't load. Check your connection and try again." and a
// "try-again" button that reloads the stores; named `id`.
[[nodiscard]] QWidget* load_failed_block(SettingsWindow& window, const QString& id);

// The column heads over the space rows.
[[nodiscard]] QWidget* spaces_header_row(const framework::AppGlobals& globals);

// Removes extension row `index` through the bridge's `revoke_pairing`: on success the row
// goes and the rows after it move up; on failure it stays and says so, and one line is logged.
// The menu closes either way.
void remove_extension(SettingsWindow& window, std::size_t index);

// Answers the invitation `id` (`accept` joins, else declines): nothing without an account
// service, while the vault is locked or while the window is busy; else the window is busy
// with this answer until it ends, then a toast tells the outcome.
void start_invitation_answer(SettingsWindow& window, const vault::IdBytes& id, bool accept);

}  // namespace vorlamen::settings
