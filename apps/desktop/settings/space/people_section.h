#pragma once

#include <QWidget>

#include "design/menu.h"
#include "framework/app_globals.h"

#include <vector>

#include "settings/space/space_page_state.h"

namespace vorlamen::settings {
class SettingsWindow;
}

namespace vorlamen::settings::space {

// The People tab's blocks, in order: the member card (with "invite-people" for managers), the
// family-full note, the invitations card, the outside card and the counted note; a plain member
// gets the member card alone.
[[nodiscard]] std::vector<QWidget*> people_section(SettingsWindow& window,
                                                   const SpacePageState& page);

// One member's row.
[[nodiscard]] QWidget* member_list(SettingsWindow& window, const SpacePageState& page,
                                   const SpaceMember& member,
                                   const std::optional<WaitingState>& waiting);

// The second line of an invitation: "Joins as admin · valid until May 1", or the role alone.
[[nodiscard]] std::string invitation_line(const SentInvitation& invitation);

// The open menu of the People tab, when one of its rows owns it: the trigger's element id, the
// menu (named) and how far under the trigger it hangs.
struct PeopleMenu {
    QString trigger;
    QString id;
    design::menu::Menu menu;
    int offset = 36;
};
[[nodiscard]] std::optional<PeopleMenu> open_people_menu(SettingsWindow& window,
                                                         const SpacePageState& page);

// A note under the cards: 14 px, line height 20, muted.
[[nodiscard]] QWidget* row_text(const framework::AppGlobals& globals, const QString& text);

}  // namespace vorlamen::settings::space
