#pragma once

#include <QObject>

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>

#include "framework/foreground_task.h"
#include "framework/scheduler.h"

namespace vorlamen::design::menu {

// A menu level of an owner with submenus: no menu, the main menu, or submenu 1, 2, ….
using MenuLevel = int;
inline constexpr MenuLevel no_menu = -1;
inline constexpr MenuLevel main_menu = 0;

// How long the pointer may rest on another main-menu item before an open submenu gives way.
inline constexpr std::chrono::milliseconds submenu_switch_delay{250};

// The hover model an owner with submenus keeps: the open level, the selected item and the
// pending switch. Plain state on the main thread; `changed` is the owner's re-render.
class MenuHover {
  public:
    // `opens` maps a main-menu item to the submenu it opens. With `open_after_switch`, a
    // finished switch also opens the switched-to item's submenu.
    MenuHover(framework::Scheduler& scheduler, QObject* owner,
              std::map<std::size_t, MenuLevel> opens, bool open_after_switch,
              std::function<void()> changed);

    // The owner's `on_hover` for an item of the menu at `level`; ignored while no menu is open.
    void hover_menu_item(MenuLevel level, std::size_t item, bool hovered);
    // Opens `level` (cancelling a pending switch); a new level clears the selection.
    void set_open_menu(MenuLevel level);

    [[nodiscard]] MenuLevel open_level() const noexcept { return open_; }
    [[nodiscard]] std::optional<std::size_t> selection() const noexcept { return selection_; }
    [[nodiscard]] std::optional<std::size_t> pending_switch() const noexcept {
        return pending_item_;
    }

  private:
    [[nodiscard]] std::optional<MenuLevel> submenu_of(std::size_t item) const;
    [[nodiscard]] std::optional<std::size_t> opener_of(MenuLevel level) const;
    void select(std::optional<std::size_t> item);
    void leave(std::size_t item);
    void cancel_switch();
    void start_switch(std::size_t item);
    void finish_switch(std::size_t item);

    framework::Scheduler& scheduler_;
    QObject* owner_;
    std::map<std::size_t, MenuLevel> opens_;
    bool open_after_switch_;
    std::function<void()> changed_;
    MenuLevel open_ = no_menu;
    std::optional<std::size_t> selection_;
    std::optional<std::size_t> pending_item_;
    framework::ForegroundTask pending_task_;
};

}  // namespace vorlamen::design::menu
