/*
 * Decides which tabs a viewer of a space gets and maps each tab to its translated label and its
 * fixed element id; nothing here keeps state.
 */
#include "settings/space/space_tabs.h"

#include "base/i18n/translate.h"

namespace vorlamen::settings::space {

std::vector<SpaceTab> visible_tabs(vault::SpaceRole role, bool family) {
    // Either condition alone is enough: a family space shows two tabs whatever the role, and a
    // Member gets two in every space.
    if (role == vault::SpaceRole::Member || family) {
        return {SpaceTab::People, SpaceTab::Groups};
    }
    return {SpaceTab::People, SpaceTab::Groups, SpaceTab::Activity, SpaceTab::Rules};
}

std::string space_tab_labels(SpaceTab tab) {
    switch (tab) {
        case SpaceTab::People:
            return i18n::translate("spaceWindow.people");
        case SpaceTab::Groups:
            return i18n::translate("spaceWindow.groups");
        case SpaceTab::Activity:
            return i18n::translate("spaceWindow.activity");
        case SpaceTab::Rules:
            // Leaves the switch for the return below it, so that a value comes back on every path
            // and, with no `default`, a compiler can still warn about an unhandled tab.
            break;
    }
    return i18n::translate("spaceWindow.rules");
}

const char* space_tab_id(SpaceTab tab) noexcept {
    switch (tab) {
        case SpaceTab::People:
            return "tab-people";
        case SpaceTab::Groups:
            return "tab-groups";
        case SpaceTab::Activity:
            return "tab-activity";
        case SpaceTab::Rules:
            break;
    }
    return "tab-rules";
}

}  // namespace vorlamen::settings::space
