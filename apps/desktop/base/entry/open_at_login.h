#pragma once

#include <expected>
#include <filesystem>
#include <optional>

#include "platform/autostart.h"

namespace vorlamen {

// The autostart entry "autostart/com.dunmorvel.vorlamen.desktop" in the XDG config folder; none
// without a home folder.
[[nodiscard]] std::optional<std::filesystem::path> open_at_login_entry_path();

// Whether the program starts (hidden) when the user logs in: the entry is there, starts a
// program and is not switched off. Every failure reads as off.
[[nodiscard]] bool open_at_login_enabled();

// On: writes a fresh entry that starts this program with "--start-hidden" (dropping any
// switch-off mark). Off: removes the entry; succeeds when none is left that starts a program.
[[nodiscard]] std::expected<void, platform::AutostartError> set_open_at_login(bool on);

}  // namespace vorlamen
