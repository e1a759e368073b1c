#pragma once

#include <QAction>
#include <QByteArray>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>

#include <array>
#include <expected>
#include <functional>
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

// The side of the square icon image, in pixels.
inline constexpr int tray_icon_size = 64;

// The entries' texts in one language, made once per language.
struct TrayTexts;

// The icon in the desktop's notification area, its menu and the menu's entries. Copies share
// the same icon and menu; the global is replaced (and notifies) only when the update line comes
// or goes.
struct Tray {
    std::shared_ptr<QSystemTrayIcon> icon;
    std::shared_ptr<QMenu> menu;
    // One per id of `tray_entry_ids`, null at the separator; owned by `menu`.
    std::array<QPointer<QAction>, tray_entry_ids.size()> entries;
    // Whether the update line is in the menu.
    bool update_line_shown = false;
    // The texts the refresh sets, made again when the language changes.
    std::shared_ptr<TrayTexts> texts;

    // The entry of `id`; null for an unknown id or the separator.
    [[nodiscard]] QAction* entry(std::string_view id) const;
};

// Makes the menu with its entries ("open" and "quit" enabled, the rest disabled, texts empty,
// the update line in place) and the icon from `png`, scaled to 64 x 64, not shown yet. A click
// of the icon's main button sends "open" into `ids`, each chosen entry its id. Fails with "the
// menu bar icon doesn't decode" when `png` is not an image.
[[nodiscard]] std::expected<Tray, std::string> make_tray(const QByteArray& png,
                                                         const framework::Sender<std::string>& ids);

// Installs `tray` as the `Tray` global and refreshes it once.
void install_tray(framework::AppContext& context, Tray tray);

// Makes the tray from the program's icon and shows it in the notification area, then installs
// it. When the icon does not decode or the desktop shows no tray icons, writes one log line
// ("vorlamen: the menu bar icon doesn't decode", or "vorlamen: could not show the menu bar icon:
// " and why) and installs nothing. Answers whether `Tray` was installed.
bool show_tray(framework::AppContext& context, const framework::Sender<std::string>& ids);

// Brings every entry of the `Tray` menu up to date in the current language: texts, enabled
// states by the lock state and the update phase, and the update line taken out while the phase
// is `Idle` (or put back at its place). Does nothing without `Tray`.
void build_tray_menu(framework::AppContext& context);

// On the main thread, while `context` lives: runs the action of each entry id read from `ids`,
// in order, and ignores unknown ids. "quit" runs `quit`.
[[nodiscard]] framework::ForegroundTask watch_tray_events(
    framework::AppContext& context, framework::Receiver<std::string> ids,
    std::function<void()> quit = [] { QCoreApplication::quit(); });

}  // namespace vorlamen::shell::tray
