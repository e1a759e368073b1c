#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/process.h"

namespace vorlamen::platform {

// Whether the desktop wants animations inside application windows: the GSettings key
// "enable-animations" of the schema "org.gnome.desktop.interface", read through GIO at each
// call. A missing schema, a missing or non-boolean key, or no settings backend count as on.
// Main thread.
[[nodiscard]] bool client_area_animations_on();

// The desktop file id in the output of `xdg-settings get default-web-browser`: its first line
// with trailing white space removed, in ASCII lower case. Nothing when the output is not UTF-8,
// holds a NUL or the line is empty.
[[nodiscard]] std::optional<std::string> default_browser_id_from_output(std::string_view output);

// The desktop file id of the default web browser ("firefox-esr.desktop"), asked of the first
// "xdg-settings" in `folders` within `limits` (5 s and 4 KiB unless a test asks for less).
// Nothing when there is none, it fails, or its output is unusable; never logged. Any thread;
// blocks.
[[nodiscard]] std::optional<std::string> default_web_browser_id(
    std::span<const std::filesystem::path> folders,
    RunLimits limits = {std::chrono::seconds(5), 4096});
// The same over this process's PATH.
[[nodiscard]] std::optional<std::string> default_web_browser_id();

}  // namespace vorlamen::platform
