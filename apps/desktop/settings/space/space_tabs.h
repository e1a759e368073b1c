#pragma once

#include <string>
#include <vector>

#include "settings/core/settings_state.h"
#include "vault/crypto/permissions.h"

namespace vorlamen::settings::space {

// The tabs a viewer sees: managers of a business space get all four, everyone else People and
// Groups.
[[nodiscard]] std::vector<SpaceTab> visible_tabs(vault::SpaceRole role, bool family);

[[nodiscard]] std::string space_tab_labels(SpaceTab tab);

// The element id of a tab, "tab-people" and so on.
[[nodiscard]] const char* space_tab_id(SpaceTab tab) noexcept;

}  // namespace vorlamen::settings::space
