#pragma once

// The command window's popup menus as state on its record: which menu is open, its highlighted
// row, the pending switch from a submenu back to the app menu, and what each row runs. The app
// menu holds two submenus, "Learn more" (from row 4) and "Transfer data" (from row 2); the scope,
// item and bulk menus stand alone. Every handler runs on the main thread and redraws through the
// host when it changed something.

#include <QObject>

#include <cstddef>
#include <optional>

#include "command/list/list_selection.h"
#include "framework/scheduler.h"

namespace vorlamen::command {

// The app menu's rows that open a submenu.
inline constexpr std::size_t transfer_row = 2;
inline constexpr std::size_t learn_more_row = 4;
inline constexpr std::size_t app_menu_rows = 6;

// The scope menu's rows: `scope_menu_entries` with the new-space row before "Archived". Absent
// for the new-space row.
[[nodiscard]] std::vector<std::optional<ScopeChoice>> scope_menu_rows(
    std::span<const SpaceRef> spaces);

// The row of the scope in force among `scope_menu_rows`; 0 when none matches.
[[nodiscard]] std::size_t current_scope_row(const CommandWindow& window);

// The number of rows of `kind`: 6, 3 and 2 for the app menu and its submenus, the scope rows,
// and the item or bulk subject's actions (0 without a subject).
[[nodiscard]] std::size_t menu_row_count(const CommandWindow& window, CommandMenuKind kind);

// Opens `kind`, or closes it when it is open (the app menu also closes while one of its submenus
// is open). The menu takes the keyboard; opened by the keyboard its start row is highlighted
// (the scope in force for the scope menu, else row 0), by the mouse nothing is.
void show_menu(CommandWindow& window, ListHost& host, CommandMenuKind kind, bool keyboard);

// The item menu of the selected row's entry; closes it when open. Nothing opens without a
// subject or when the subject offers nothing.
void open_item_menu(CommandWindow& window, ListHost& host, bool keyboard);

// The bulk menu of the multi-selection; closes it when open. Nothing opens in the trash, with
// one entry selected or when the selection offers nothing.
void open_bulk_menu(CommandWindow& window, ListHost& host, bool keyboard);

// OpenActions: the bulk menu outside the trash with several entries selected, else the item
// menu, as if by the keyboard.
void open_actions(CommandWindow& window, ListHost& host);

// From the app menu to its submenu `kind` (LearnMore or Transfer), with nothing highlighted.
void open_submenu(CommandWindow& window, ListHost& host, CommandMenuKind kind);

// SelectNext (+1) and SelectPrevious (−1) in the open menu, wrapping at both ends. Without a
// highlight the move starts from the scope in force in the scope menu, else before row 0 for +1
// and after the last row for −1.
void move_menu_highlight(CommandWindow& window, ListHost& host, int step);

// Confirm: runs the highlighted row; a submenu it opens gets its first row highlighted.
void confirm_menu_row(CommandWindow& window, ListHost& host);

// Dismiss: from a submenu back to the app menu with its parent row highlighted; any other menu
// closes.
void dismiss_menu(CommandWindow& window, ListHost& host);

// The pointer entering (`entered`) or leaving row `row` of the menu `kind` drew. On the app menu
// the submenu rows open their submenu at once; while a submenu is open, resting
// `design::menu::submenu_switch_delay` on another app-menu row goes back to it (the pending
// switch runs on `scheduler`, owned by `owner`). Rows of a menu not shown do nothing.
void hover_menu_row(CommandWindow& window, ListHost& host, framework::Scheduler& scheduler,
                    QObject* owner, CommandMenuKind kind, std::size_t row, bool entered);

// The pending switch's end: back from the submenu to the app menu with `row` highlighted,
// opening that row's submenu when it has one. Nothing once no submenu is open.
void switch_from_submenu(CommandWindow& window, ListHost& host, std::size_t row);

// Runs row `row` of menu `kind`; a row past the menu's end does nothing. Rows that do not open
// a submenu close the menu (and give the focus back to the search) before their operation.
void run_menu_row(CommandWindow& window, ListHost& host, CommandMenuKind kind, std::size_t row);

// Runs bulk action `action` on `window.bulk_subject`: nothing without one, nor for a move none of
// the selection may make (the menu stays open); otherwise the menu closes first.
void run_bulk_action(CommandWindow& window, ListHost& host, BulkAction action);

// Closes the open menu: the record's state goes, the search takes the focus and the host
// redraws. Nothing when no menu is open.
void close_open_menu(CommandWindow& window, ListHost& host);

}  // namespace vorlamen::command
