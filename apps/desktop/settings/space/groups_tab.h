#pragma once

// The Groups tab of a space's page: one card per group with its people, the group menu, the
// field that adds members of the space with its suggestions, the new-group buttons and the
// empty state. Putting people in and taking them out. Main thread.

#include <QWidget>

#include <optional>
#include <vector>

#include "settings/space/people_section.h"
#include "settings/space/space_page_state.h"

namespace vorlamen::settings {
class SettingsWindow;
}

namespace vorlamen::settings::space {

// The tab's blocks: the cards and the "new-group" button, or the empty state.
[[nodiscard]] std::vector<QWidget*> groups_tab(SettingsWindow& window, const SpacePageState& page);

// One group's card.
[[nodiscard]] QWidget* group_card(SettingsWindow& window, const SpacePageState& page,
                                  const SpaceGroup& group);

// Opens the add field of `group_id` (closing another group's), focused; nothing without a page
// or when it is open already.
void open_group_field(SettingsWindow& window, const vault::IdBytes& group_id);

// The group menu when it is open on the Groups tab.
[[nodiscard]] std::optional<PeopleMenu> open_group_menu(SettingsWindow& window,
                                                        const SpacePageState& page);

}  // namespace vorlamen::settings::space
