#pragma once

#include <QMenuBar>

#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "framework/action.h"
#include "framework/app_context.h"

// The text inputs' edit commands, taken by whichever text input has the focus.
namespace vorlamen::input {

#define VORLAMEN_EDIT_ACTION(type, full_name)                      \
    struct type final : framework::ActionOf<type> {                \
        static constexpr std::string_view action_name = full_name; \
        bool operator==(const type&) const = default;              \
    }
VORLAMEN_EDIT_ACTION(Undo, "input::Undo");
VORLAMEN_EDIT_ACTION(Redo, "input::Redo");
VORLAMEN_EDIT_ACTION(Cut, "input::Cut");
VORLAMEN_EDIT_ACTION(Copy, "input::Copy");
VORLAMEN_EDIT_ACTION(Paste, "input::Paste");
VORLAMEN_EDIT_ACTION(SelectAll, "input::SelectAll");
#undef VORLAMEN_EDIT_ACTION

}  // namespace vorlamen::input

namespace vorlamen::shell {

// The desktop's own edit command an item stands for, where it has one.
enum class EditRole { None, Undo, Redo, Cut, Copy, Paste, SelectAll };

struct ActionItem {
    std::string text;
    std::shared_ptr<const framework::Action> action;
    EditRole role = EditRole::None;
    bool disabled = false;
};

struct Separator {};

// The desktop's services submenu, where it offers one.
struct ServicesMenu {
    std::string title;
};

using MenuBarItem = std::variant<ActionItem, Separator, ServicesMenu>;

struct MenuBarMenu {
    std::string title;
    std::vector<MenuBarItem> items;
};

// The application's menus, in the current language. While the vault is locked, the items that
// need an open vault are disabled and stand for `vorlamen::Unavailable`.
struct MenuBar {
    std::vector<MenuBarMenu> menus;
};

[[nodiscard]] MenuBar build_menu_bar(bool unlocked);

// The menus handed to Qt: one menu bar without a window (the desktop draws application menus
// only in a window or a global-menu host, and the application's windows are frameless), whose
// entries dispatch their actions from the focused widget and show their key equivalents.
struct InstalledMenuBar {
    std::shared_ptr<QMenuBar> bar;
    bool unlocked = false;
};

// Replaces `InstalledMenuBar` by the Qt menus of `menus` (the services submenu left out) and
// refreshes the tray menu.
void install_menu_bar(framework::AppContext& context, const MenuBar& menus, bool unlocked);

// Builds and installs the menus for the vault's lock state now, and refreshes the tray menu.
// For a change of language, which must retitle everything.
void rebuild_menus(framework::AppContext& context);

// Registers the app-wide handlers of the edit commands for the rest of the run: each reaches the
// focused line or text input (undo, redo, cut, copy, paste, select all); a masked line input
// neither copies nor cuts; with no text input focused, nothing happens.
void install_edit_handlers(framework::AppContext& context);

}  // namespace vorlamen::shell
