/*
 * Turns hover reports from a main menu and its submenus into one open level and one selected item.
 * While the main menu is the open level, a hover selects an item or opens its submenu at once.
 * While a submenu is open, hovering another main-menu item starts a delayed switch, which a later
 * hover, leave or `set_open_menu` can cancel.
 */
#include "design/menu_hover.h"

#include <utility>

namespace vorlamen::design::menu {

MenuHover::MenuHover(framework::Scheduler& scheduler, QObject* owner,
                     std::map<std::size_t, MenuLevel> opens, bool open_after_switch,
                     std::function<void()> changed)
    : scheduler_(scheduler),
      owner_(owner),
      opens_(std::move(opens)),
      open_after_switch_(open_after_switch),
      changed_(std::move(changed)) {}

std::optional<MenuLevel> MenuHover::submenu_of(std::size_t item) const {
    auto found = opens_.find(item);
    return found == opens_.end() ? std::nullopt : std::optional(found->second);
}

std::optional<std::size_t> MenuHover::opener_of(MenuLevel level) const {
    for (const auto& [item, submenu] : opens_) {
        if (submenu == level) {
            return item;
        }
    }
    return std::nullopt;
}

void MenuHover::select(std::optional<std::size_t> item) {
    if (selection_ != item) {
        selection_ = item;
        if (changed_) {
            changed_();
        }
    }
}

void MenuHover::leave(std::size_t item) {
    // Leaving clears the selection unless it already moved to another item.
    if (selection_ == item) {
        select(std::nullopt);
    }
}

void MenuHover::hover_menu_item(MenuLevel level, std::size_t item, bool hovered) {
    if (open_ == no_menu) {
        return;
    }
    if (level == main_menu) {
        if (open_ == main_menu) {
            if (!hovered) {
                leave(item);
            } else if (auto submenu = submenu_of(item)) {
                set_open_menu(*submenu);
            } else {
                select(item);
            }
            return;
        }
        if (hovered) {
            // With `opens_` {2: 1} and level 1 open, entering item 2 keeps the submenu and drops a
            // pending switch, while entering item 3 starts one.
            if (opener_of(open_) == item) {
                cancel_switch();
            } else {
                start_switch(item);
            }
        } else if (pending_item_ == item) {
            // A late leave from item 3, after item 4 was entered, does not match and lets item 4's
            // switch run on.
            cancel_switch();
        }
        return;
    }
    if (level == open_) {
        if (hovered) {
            select(item);
        } else {
            leave(item);
        }
    }
}

void MenuHover::set_open_menu(MenuLevel level) {
    cancel_switch();
    if (level != open_) {
        open_ = level;
        // Indices count within one level, so a kept selection would mark an unrelated row.
        selection_.reset();
        if (changed_) {
            changed_();
        }
    }
}

void MenuHover::cancel_switch() {
    pending_item_.reset();
    pending_task_.cancel();
}

void MenuHover::start_switch(std::size_t item) {
    cancel_switch();
    pending_item_ = item;
    pending_task_ =
        scheduler_.after(submenu_switch_delay, owner_, [this, item] { finish_switch(item); });
}

void MenuHover::finish_switch(std::size_t item) {
    pending_item_.reset();
    if (open_ == no_menu || open_ == main_menu) {
        return;
    }
    // Set directly because `set_open_menu` would clear the selection; one `changed_` call then
    // reports both.
    open_ = main_menu;
    selection_ = item;
    if (changed_) {
        changed_();
    }
    if (open_after_switch_) {
        if (auto submenu = submenu_of(item)) {
            set_open_menu(*submenu);
        }
    }
}

}  // namespace vorlamen::design::menu
