#pragma once

#include "settings/window/page_body.h"

namespace vorlamen::settings {

// The General page: "App" (the language menu, labelled from the saved language, which it reads
// from the settings file at each refresh, and open at login) and "Privacy" (usage data and error
// reports). The "Keyboard" card with the shortcut row is not drawn yet.
[[nodiscard]] PageView* general_page(SettingsWindow& window);

}  // namespace vorlamen::settings
