#pragma once

// The rows of the command window's menus, as the design's menu component draws them, and where
// each menu's box stands in the window. Built from the record; the handlers run what a click or
// the pointer asks.

#include <QRectF>
#include <QSizeF>

#include <cstddef>
#include <functional>
#include <optional>

#include "command/command_window.h"
#include "design/menu.h"
#include "framework/keymap.h"

namespace vorlamen::command {

struct MenuRowHandlers {
    // A click on row `row` of the menu of `kind`.
    std::function<void(CommandMenuKind kind, std::size_t row)> click;
    // The pointer entering (true) or leaving row `row` of the menu of `kind`.
    std::function<void(CommandMenuKind kind, std::size_t row, bool entered)> hover;
};

// The menu of `kind` with `highlight`: its row list id, rows, separators and key hints (the
// keystroke `keymap` binds to each row's action in "CommandWindow", none when unbound). The item
// and bulk menus read the record's subjects; without one they have no rows.
[[nodiscard]] design::menu::Menu command_menu(const CommandWindow& window,
                                              const framework::Keymap& keymap, CommandMenuKind kind,
                                              std::optional<std::size_t> highlight,
                                              const MenuRowHandlers& handlers);

// Where the box of `kind`, `box_height` px high, stands in a window of `window_size` at `rem_px`.
// A submenu's box is placed beside the app menu's, whose height is `app_height`.
[[nodiscard]] QRectF menu_box_rect(CommandMenuKind kind, QSizeF window_size, double rem_px,
                                   double box_height, double app_height);

}  // namespace vorlamen::command
