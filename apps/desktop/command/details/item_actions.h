#pragma once

// The one rule of which actions an item offers, and what it is drawn as: the details view's
// actions menu and the labelled buttons of the list's strip.

#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "command/list/item_action.h"
#include "design/menu.h"
#include "framework/app_globals.h"
#include "framework/keymap.h"

namespace vorlamen::command::details {

// The action codes 1 to 10 an item with `flags` offers, in menu order. An ordinary item
// (`account_role` 2): in the trash History, then Restore and (but for the account key) Delete
// for good when managed; archived Edit unless view-only, History, the archive toggle, Trash when
// managed and not the account key; live Edit unless view-only, Fill, Favourite, Share when
// managed, Move unless `move_rule` is 2, History, the archive toggle, Trash as above. An account
// item held for someone else: only the archive toggle, while archived. The account's own key:
// Restore in the trash, Share and, archived, the archive toggle.
[[nodiscard]] std::vector<std::uint8_t> item_action_codes(const ItemActionFlags& flags);

// Whether `item_action_codes` of `flags` holds `action`, without building the list.
[[nodiscard]] bool item_offers(const ItemActionFlags& flags, ItemAction action);

// `item_action_codes` as the list's `ItemAction`s (the same numbers).
[[nodiscard]] std::vector<ItemAction> item_action_list(const ItemActionFlags& flags);

// The item menu's actions of `subject`: `item_action_list` without Fill, with SaveSiteAndFill
// first when the subject has a site to save.
[[nodiscard]] std::vector<ItemAction> item_menu_actions(const ItemMenuSubject& subject);

// The menu "details-menu" of `codes`: a separator before 7 and 9, labels by the favourite and
// archive flags, each shortcut as `keymap` binds it (none without a binding), Move with its
// managers-only description and no handler unless `move_rule` is 0, 8 and 10 with the trash
// icon in the danger style; every other entry runs `run` with its code. Codes outside 1 to 10
// add nothing.
[[nodiscard]] design::menu::Menu actions_menu(std::span<const std::uint8_t> codes,
                                              const ItemActionFlags& flags,
                                              const framework::Keymap& keymap,
                                              std::function<void(std::uint8_t)> run);

// The key cap labels of what `keymap` binds to `action` in `context` (`key_hint`).
[[nodiscard]] QStringList bound_keys(const framework::Keymap& keymap,
                                     const framework::Action& action, std::string_view context);

// A labelled button with the element id `id` (its object name): the label in Rubik 14 px weight
// 500 and, when `keys` is not empty, their key caps after it. `clicked` runs on a click with
// whether a key press made it.
[[nodiscard]] QWidget* action_button(const framework::AppGlobals& globals, const QString& id,
                                     const QString& label, const QStringList& keys,
                                     std::function<void(bool from_keyboard)> clicked,
                                     QWidget* parent);

}  // namespace vorlamen::command::details
