/*
 * Announces a space just created, once it is among the window's spaces, by switching the list to
 * it and passing a toast worded for the number of invitations sent.
 */
#include "command/notices/created_space_notice.h"

#include <algorithm>

#include "base/i18n/translate.h"

namespace vorlamen::command {

std::string created_space_toast(std::string_view space, std::uint32_t sent) {
    if (sent == 0) {
        return i18n::translate("spaceWindow.createdNone", {{"space", space}});
    }
    if (sent == 1) {
        return i18n::translate("spaceWindow.createdOne", {{"space", space}});
    }
    return i18n::translate("spaceWindow.createdMany",
                           {{"space", space}, {"count", std::to_string(sent)}});
}

bool created_spaces_notice(CommandWindow& window, ListHost& host,
                           const std::function<void(const std::string&)>& toast) {
    if (!window.created_space) {
        return false;
    }
    // Copied because the reset below destroys the stored value, while its id and invitation count
    // are still needed.
    const CreatedSpace created = *window.created_space;
    const auto found =
        std::find_if(window.spaces.begin(), window.spaces.end(),
                     [&](const SpaceRef& space) { return space.id == created.space_id; });
    if (found == window.spaces.end()) {
        return false;
    }
    // The name is copied before choose_scope gets the window to change, so the toast does not
    // depend on the iterator. The pending space is cleared first, so a repeated call shows nothing
    // twice.
    const std::string name = found->name;
    window.created_space.reset();
    window.multi_selection.clear();
    window.range_anchor.reset();
    choose_scope(window, host, ScopeChoice{ListScope::OneSpace, created.space_id, std::nullopt});
    toast(created_space_toast(name, created.invitations_sent));
    return true;
}

}  // namespace vorlamen::command
