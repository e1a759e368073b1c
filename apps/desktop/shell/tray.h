#pragma once

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "framework/app_context.h"
#include "framework/channel.h"
#include "framework/foreground_task.h"

namespace vorlamen::shell::tray {

// The tray menu's entries in menu order; the empty id is the separator.
inline constexpr std::array<std::string_view, 9> tray_entry_ids = {
    "open", "new-item", "settings", "version", "update", "check-for-updates", "", "lock", "quit",
};

// Where the update line stands in the menu while it is shown.
inline constexpr int update_line_position = 4;

// The icon in the desktop's notification area, its menu and the menu's entries. Installed only
// when the icon could be shown; lives for the rest of the run.
struct Tray {
    std::unique_ptr<QSystemTrayIcon> icon;
    std::unique_ptr<QMenu> menu;
    // One per id of `tray_entry_ids` but the separator, owned by `menu`.
    std::array<QPointer<QAction>, tray_entry_ids.size()> entries;
    // Whether the update line is in the menu.
    bool update_line_shown = false;

    // The entry of `id`; null for an unknown id or the separator.
    [[nodiscard]] QAction* entry(std::string_view id) const;
};

// Brings every entry of the `Tray` menu up to date in the current language: texts, enabled
// states by the lock state and the update phase, and the update line shown or taken out. Does
// nothing without `Tray`; a change of the update line replaces `Tray` and notifies.
void build_tray_menu(framework::AppContext& context);

// Creates the tray icon with its menu and shows it. Each click of the icon's main button and
// each chosen entry sends the entry's id into `ids`. Logs the failure and installs nothing when
// the desktop shows no tray icons or the icon image does not decode; otherwise installs `Tray`
// and refreshes it once. Answers whether `Tray` was installed.
bool show_tray(framework::AppContext& context, framework::Sender<std::string> ids);

// On the main thread, for the life of `context`: runs the action of each entry id read from
// `ids`, in order; unknown ids are ignored.
[[nodiscard]] framework::ForegroundTask watch_tray_events(framework::AppContext& context,
                                                          framework::Receiver<std::string> ids);

}  // namespace vorlamen::shell::tray
