#pragma once

#include <QWidget>

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "framework/app_context.h"
#include "settings/dialogs/dialog_state.h"

namespace vorlamen::backup {
struct State;
}

namespace vorlamen::settings {

class SettingsWindow;
class PageView;
struct Person;

// The Account page: "Your account" (the profile row, its placeholder while the person loads,
// or the failed block), "Account access" (the master password, the account key's and the
// recovery code's backups, with the backup pill) and "Closing" (deletion). Its widgets are
// built again only when what they show changed.
[[nodiscard]] PageView* account_page(SettingsWindow& window);

// The profile row of `person`: picture, name and e-mail, and "edit-profile" (loaded) or the
// "profile-not-loaded" notice and "try-again" (made from the vault's account record), then
// "sign-out".
[[nodiscard]] QWidget* profile_row(SettingsWindow& window, const Person& person, bool loaded);

// The sign-out button's dialog: the local changes not yet synced of the open vault (none when
// they cannot be counted; 0 without an open vault).
[[nodiscard]] SignOut sign_out_dialog(const framework::AppGlobals& globals);

// The pill of the account-access card for the backup state (null: no backup feature).
[[nodiscard]] BackupStatus backup_status(const backup::State* state);

// How many times the page's cards were built.
[[nodiscard]] std::size_t account_page_builds(const PageView& page);

// Fills the window's dialog slots with this area's dialogs, submit, Account page and add-phone
// start, and the Devices page's remove-device slot.
void install_settings_dialogs(framework::AppContext& context);

}  // namespace vorlamen::settings
