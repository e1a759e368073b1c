#pragma once

#include <QWidget>

#include "framework/app_context.h"
#include "settings/window/page_body.h"

namespace vorlamen::settings {

// The About page: the version in JetBrains Mono, the two update switches and a status row that
// follows the update phase ("Check now", or "Restart now" once an update is ready).
[[nodiscard]] PageView* about_page(SettingsWindow& window);

// "Check now" ("check-for-updates"), disabled unless `enabled`; a click starts a check.
[[nodiscard]] QWidget* check_now_button(SettingsWindow& window, bool enabled);

// The click of "Restart now": restarts into the update only while the phase is still Ready.
void restart_if_ready(framework::AppContext& context);

}  // namespace vorlamen::settings
