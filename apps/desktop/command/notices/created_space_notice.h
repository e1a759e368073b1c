#pragma once

// Greeting a space the user just created: the list switches to it and a toast says how many
// invitations went out, once the space is among the window's spaces.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "command/command_window.h"
#include "command/list/list_selection.h"

namespace vorlamen::command {

// "<space> is ready." with the invitations sent: none, one or `sent`.
[[nodiscard]] std::string created_space_toast(std::string_view space, std::uint32_t sent);

// Shows the pending `created_space` when its space is in `spaces`: clears it, chooses the
// one-space scope of it (first entry, top of the list) and calls `toast`. A space not listed
// yet keeps waiting for a later call. True when it showed.
bool created_spaces_notice(CommandWindow& window, ListHost& host,
                           const std::function<void(const std::string&)>& toast);

}  // namespace vorlamen::command
