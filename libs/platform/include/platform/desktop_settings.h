#pragma once

namespace vorlamen::platform {

// Whether the desktop wants animations inside application windows: the GSettings key
// "enable-animations" of the schema "org.gnome.desktop.interface", read through GIO at each
// call. A missing schema, a missing or non-boolean key, or no settings backend count as on.
// Main thread.
[[nodiscard]] bool client_area_animations_on();

}  // namespace vorlamen::platform
