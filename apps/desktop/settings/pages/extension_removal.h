#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <system_error>

#include "settings/core/settings_state.h"

namespace vorlamen::settings {

// Row `index` of `state.extensions` removed through `revoke` (the bridge's removal, giving the
// save's error): on success the row goes, on failure it stays and `failed_removal` names it.
// The open menu closes either way; an index past the rows, or no `revoke`, only closes it. The
// error, when there was one.
std::error_code remove_extension_row(
    SettingsWindowState& state, std::size_t index,
    const std::function<std::error_code(std::string_view id)>& revoke);

}  // namespace vorlamen::settings
