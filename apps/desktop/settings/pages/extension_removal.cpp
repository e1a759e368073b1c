/*
 * Clears the menu and any earlier failure, then revokes the pairing, and erases the row only after
 * that succeeded.
 */
#include "settings/pages/extension_removal.h"

#include <string>

namespace vorlamen::settings {

std::error_code remove_extension_row(
    SettingsWindowState& state, std::size_t index,
    const std::function<std::error_code(std::string_view id)>& revoke) {
    state.open_menu.reset();
    state.menu_highlight.reset();
    state.failed_removal.reset();
    if (index >= state.extensions.size() || !revoke) {
        return {};
    }
    // A copy, so the id stays valid for the failure branch whatever `revoke` does to the list.
    const std::string id = state.extensions[index].pairing_id;
    const std::error_code error = revoke(id);
    if (error) {
        state.failed_removal = id;
        return error;
    }
    state.extensions.erase(state.extensions.begin() + static_cast<std::ptrdiff_t>(index));
    return {};
}

}  // namespace vorlamen::settings
