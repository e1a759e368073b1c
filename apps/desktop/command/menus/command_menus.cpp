/*
 * Changes the menu state on the window record in answer to keys, clicks and pointer moves, and
 * runs what a chosen row stands for. Openers store the menu's subject first and then set
 * `open_menu`; the highlight and the pending switch belong to that menu and are reset or cancelled
 * as it changes. Keyboard confirmation goes through `run_menu_row`, which checks the row against
 * `menu_row_count` before using it as an index. Drawing is left to the host, which is asked to
 * redraw after a change.
 */
#include "command/menus/command_menus.h"

#include "command/details/item_actions.h"
#include "command/row_actions/row_action_runner.h"
#include "command/row_actions/row_actions.h"
#include "design/menu_hover.h"

namespace vorlamen::command {

namespace {

// Also the size of the target array in `run_menu_row`, so a new row needs a target there.
constexpr std::size_t learn_more_rows = 3;
constexpr std::size_t transfer_rows = 2;

// An empty optional equals neither value, so this is false with no menu open.
bool is_submenu(std::optional<CommandMenuKind> kind) {
    return kind == CommandMenuKind::LearnMore || kind == CommandMenuKind::Transfer;
}

// Meant for a submenu only: any kind but LearnMore gives the transfer row, so callers test
// `is_submenu` first.
std::size_t parent_row(CommandMenuKind submenu) {
    return submenu == CommandMenuKind::LearnMore ? learn_more_row : transfer_row;
}

std::optional<CommandMenuKind> submenu_of_row(std::size_t row) {
    if (row == learn_more_row) {
        return CommandMenuKind::LearnMore;
    }
    if (row == transfer_row) {
        return CommandMenuKind::Transfer;
    }
    return std::nullopt;
}

std::size_t start_row(const CommandWindow& window, CommandMenuKind kind) {
    return kind == CommandMenuKind::Scope ? current_scope_row(window) : 0;
}

void highlight(CommandWindow& window, ListHost& host, std::size_t row) {
    if (window.menu_highlight != row) {
        window.menu_highlight = row;
        host.redraw();
    }
}

// Clears the highlight only if it is still on `row`: when the pointer has entered row 3 before row
// 2 reports its leave, row 3 stays highlighted.
void unhighlight(CommandWindow& window, ListHost& host, std::size_t row) {
    if (window.menu_highlight == row) {
        window.menu_highlight.reset();
        host.redraw();
    }
}

// Closes the menu, then asks the callouts for `target`.
void close_and_open(CommandWindow& window, ListHost& host, MenuTarget target) {
    // Closing hands the focus to the search, so it comes first; done afterwards, it would take the
    // focus back from whatever the target opened.
    close_open_menu(window, host);
    host.callouts().open_menu_target(window, target);
}

// The numbers must follow the order in which the app menu draws its rows. The two submenu rows
// keep the menu open; the others end it.
void run_app_row(CommandWindow& window, ListHost& host, std::size_t row) {
    switch (row) {
        case 0:
            close_and_open(window, host, MenuTarget::Settings);
            return;
        case 1:
            close_and_open(window, host, MenuTarget::ExtensionStore);
            return;
        case transfer_row:
            open_submenu(window, host, CommandMenuKind::Transfer);
            return;
        case 3:
            close_and_open(window, host, MenuTarget::Feedback);
            return;
        case learn_more_row:
            open_submenu(window, host, CommandMenuKind::LearnMore);
            return;
        case 5:
            // Locking clears the menu with the rest of the list and shows the lock view; the
            // search, gone with it, must not take the focus.
            host.callouts().open_menu_target(window, MenuTarget::Lock);
            close_menu(window);
            host.redraw();
            return;
        default:
            return;
    }
}

}  // namespace

// The position in the result is the row number that `current_scope_row` and `run_menu_row` work
// with. Entries A, B, Archived give A, B, an empty row, Archived, so Archived is row 3.
std::vector<std::optional<ScopeChoice>> scope_menu_rows(std::span<const SpaceRef> spaces) {
    std::vector<std::optional<ScopeChoice>> rows;
    for (const ScopeChoice& choice : scope_menu_entries(spaces)) {
        if (choice.scope == ListScope::Archived) {
            rows.emplace_back(std::nullopt);
        }
        rows.emplace_back(choice);
    }
    return rows;
}

std::size_t current_scope_row(const CommandWindow& window) {
    const std::vector<std::optional<ScopeChoice>> rows = scope_menu_rows(window.spaces);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The rows of single spaces share the scope OneSpace, so there the space has to match as
        // well. The empty new-space row is skipped.
        if (rows[i] && rows[i]->scope == window.scope &&
            (window.scope != ListScope::OneSpace || rows[i]->space == window.scope_space)) {
            return i;
        }
    }
    return 0;
}

std::size_t menu_row_count(const CommandWindow& window, CommandMenuKind kind) {
    switch (kind) {
        case CommandMenuKind::App:
            return app_menu_rows;
        case CommandMenuKind::LearnMore:
            return learn_more_rows;
        case CommandMenuKind::Transfer:
            return transfer_rows;
        case CommandMenuKind::Scope:
            // Must equal the size of `scope_menu_rows`, which `run_menu_row` indexes after
            // checking a row against this count. Three spaces make 10 rows.
            return window.spaces.size() + 7;
        case CommandMenuKind::Item:
            return window.item_subject ? details::item_menu_actions(*window.item_subject).size()
                                       : 0;
        case CommandMenuKind::Bulk:
            return window.bulk_subject ? bulk_action_list(*window.bulk_subject).size() : 0;
    }
    return 0;
}

// For the item and bulk menus the subject must already be on the record, as the redraw in here
// draws from it.
void show_menu(CommandWindow& window, ListHost& host, CommandMenuKind kind, bool keyboard) {
    if (window.open_menu == kind ||
        (kind == CommandMenuKind::App && is_submenu(window.open_menu))) {
        close_open_menu(window, host);
        return;
    }
    window.open_menu = kind;
    // A switch still waiting belongs to the menu being replaced.
    window.menu_task.cancel();
    // Redrawn first: the box the focus goes to exists once the menu is drawn.
    if (keyboard) {
        window.menu_highlight = start_row(window, kind);
    } else {
        window.menu_highlight.reset();
    }
    host.redraw();
    host.focus_menu();
}

void open_item_menu(CommandWindow& window, ListHost& host, bool keyboard) {
    if (window.open_menu == CommandMenuKind::Item) {
        close_open_menu(window, host);
        return;
    }
    // A row without an entry gives null, and then nothing opens.
    const ListEntry* entry = row_entry(window, clamped_selection(window));
    if (entry == nullptr) {
        return;
    }
    std::optional<ItemMenuSubject> subject = host.callouts().item_subject(window, *entry);
    if (!subject || details::item_menu_actions(*subject).empty()) {
        return;
    }
    // Stored only after the checks, so a refused opening leaves the record as it was, and before
    // `show_menu`, whose redraw needs it.
    window.item_subject = std::move(subject);
    show_menu(window, host, CommandMenuKind::Item, keyboard);
}

void open_bulk_menu(CommandWindow& window, ListHost& host, bool keyboard) {
    if (window.open_menu == CommandMenuKind::Bulk) {
        close_open_menu(window, host);
        return;
    }
    // This menu is for two or more entries; `open_actions` sends a single one to the item menu.
    if (window.scope == ListScope::Trash || selected_entries(window).size() <= 1) {
        return;
    }
    std::optional<SelectionSummary> subject = host.callouts().selection_summary(window);
    if (!subject || bulk_action_list(*subject).empty()) {
        return;
    }
    window.bulk_subject = std::move(subject);
    show_menu(window, host, CommandMenuKind::Bulk, keyboard);
}

// The choice rests on the scope and the number of entries alone: when the bulk menu has nothing to
// offer, the item menu is not tried instead.
void open_actions(CommandWindow& window, ListHost& host) {
    if (window.scope != ListScope::Trash && selected_entries(window).size() > 1) {
        open_bulk_menu(window, host, true);
    } else {
        open_item_menu(window, host, true);
    }
}

// Unlike `show_menu` this does not toggle: asking for the submenu that is already open keeps it
// and its highlight, and only cancels a pending switch.
void open_submenu(CommandWindow& window, ListHost& host, CommandMenuKind kind) {
    window.menu_task.cancel();
    if (window.open_menu != kind) {
        window.open_menu = kind;
        window.menu_highlight.reset();
        host.redraw();
    }
}

void move_menu_highlight(CommandWindow& window, ListHost& host, int step) {
    if (!window.open_menu) {
        return;
    }
    const CommandMenuKind kind = *window.open_menu;
    const std::size_t n = menu_row_count(window, kind);
    std::size_t start = 0;
    if (window.menu_highlight) {
        start = *window.menu_highlight;
    } else if (kind == CommandMenuKind::Scope) {
        // The scope menu moves on from the scope in force, so with that scope on row 2 the first
        // step down highlights row 3.
        start = current_scope_row(window);
    } else if (step > 0 && n > 0) {
        // One before row 0, so that +1 wraps to row 0. For −1 the start stays 0 and wraps to the
        // last row.
        start = n - 1;
    }
    // A key press overrules a switch the pointer has started, even when there is no row to move
    // to.
    window.menu_task.cancel();
    if (n == 0) {
        return;
    }
    // Signed, because a step of −1 would wrap around in `std::size_t`. The remainder can be
    // negative in C++, hence the second round: with 6 rows, from row 0 by −1, it is −1, then 5,
    // then 5.
    const auto signed_n = static_cast<long long>(n);
    const long long next =
        ((static_cast<long long>(start) + step) % signed_n + signed_n) % signed_n;
    window.menu_highlight = static_cast<std::size_t>(next);
    host.redraw();
}

void confirm_menu_row(CommandWindow& window, ListHost& host) {
    if (!window.open_menu || !window.menu_highlight) {
        return;
    }
    // Both are copied first, since running the row may change or clear them on the record.
    const CommandMenuKind kind = *window.open_menu;
    const std::size_t row = *window.menu_highlight;
    if (row >= menu_row_count(window, kind)) {
        return;
    }
    run_menu_row(window, host, kind, row);
    // True only if the row just opened a submenu. `open_submenu` leaves nothing highlighted, which
    // suits the pointer; the keyboard needs a row to go on from.
    if (kind == CommandMenuKind::App && is_submenu(window.open_menu)) {
        window.menu_highlight = 0;
        host.redraw();
    }
}

void dismiss_menu(CommandWindow& window, ListHost& host) {
    if (is_submenu(window.open_menu)) {
        window.menu_task.cancel();
        // Worked out before `open_menu` is overwritten, as it depends on which submenu was open.
        window.menu_highlight = parent_row(*window.open_menu);
        window.open_menu = CommandMenuKind::App;
        host.redraw();
        return;
    }
    close_open_menu(window, host);
}

// Three cases: the app menu alone, the app menu beside its submenu, where a switch waits, and the
// open menu's own rows, which simply follow the pointer.
void hover_menu_row(CommandWindow& window, ListHost& host, framework::Scheduler& scheduler,
                    QObject* owner, CommandMenuKind kind, std::size_t row, bool entered) {
    if (!window.open_menu) {
        return;
    }
    const CommandMenuKind open = *window.open_menu;
    if (kind == CommandMenuKind::App && open == CommandMenuKind::App) {
        if (!entered) {
            unhighlight(window, host, row);
        } else if (const std::optional<CommandMenuKind> submenu = submenu_of_row(row)) {
            open_submenu(window, host, *submenu);
        } else {
            highlight(window, host, row);
        }
        return;
    }
    if (kind == CommandMenuKind::App && is_submenu(open)) {
        if (!entered) {
            // Only the row that started the wait may end it: a late leave of row 1 must not cancel
            // the switch that entering row 3 began.
            if (window.menu_task.active() && window.menu_task_row == row) {
                window.menu_task.cancel();
            }
            return;
        }
        // Entering another row starts the wait afresh. Entering the open submenu's own parent row
        // just drops it, so the submenu stays.
        window.menu_task.cancel();
        if (row == parent_row(open)) {
            return;
        }
        window.menu_task_row = row;
        // The callback holds `window` and `host` by reference, so both must still exist when the
        // delay ends; the row is copied.
        window.menu_task =
            scheduler.after(design::menu::submenu_switch_delay, owner, [&window, &host, row] {
                // Let go of first, because `switch_from_submenu` cancels `menu_task`, which would
                // otherwise be the very task now running.
                window.menu_task.detach();
                switch_from_submenu(window, host, row);
            });
        return;
    }
    // A report from a menu that is no longer the open one must not touch the highlight.
    if (kind != open) {
        return;
    }
    if (entered) {
        highlight(window, host, row);
    } else {
        unhighlight(window, host, row);
    }
}

void switch_from_submenu(CommandWindow& window, ListHost& host, std::size_t row) {
    window.menu_task.cancel();
    if (!is_submenu(window.open_menu)) {
        return;
    }
    // From Transfer, resting on row 1 ends in the app menu with row 1 highlighted; resting on row
    // 4 goes on to LearnMore, where `open_submenu` clears the highlight again.
    window.open_menu = CommandMenuKind::App;
    window.menu_highlight = row;
    if (const std::optional<CommandMenuKind> submenu = submenu_of_row(row)) {
        open_submenu(window, host, *submenu);
    }
    host.redraw();
}

void run_menu_row(CommandWindow& window, ListHost& host, CommandMenuKind kind, std::size_t row) {
    // Guards the indexing below. The count is 0 without an item or bulk subject, so those subjects
    // are set wherever they are dereferenced.
    if (row >= menu_row_count(window, kind)) {
        return;
    }
    switch (kind) {
        case CommandMenuKind::App:
            run_app_row(window, host, row);
            return;
        case CommandMenuKind::LearnMore: {
            constexpr std::array<MenuTarget, learn_more_rows> targets{
                MenuTarget::WhatsNew, MenuTarget::Manual, MenuTarget::About};
            close_and_open(window, host, targets[row]);
            return;
        }
        case CommandMenuKind::Transfer:
            // Relies on `transfer_rows` being 2: each row but the first exports.
            close_and_open(window, host, row == 0 ? MenuTarget::Import : MenuTarget::Export);
            return;
        case CommandMenuKind::Scope: {
            const std::optional<ScopeChoice> choice = scope_menu_rows(window.spaces)[row];
            if (!choice) {
                close_and_open(window, host, MenuTarget::CreateSpace);
                return;
            }
            // The scope is changed while the menu is still open; closing then moves the focus to
            // the search.
            choose_scope(window, host, *choice);
            close_open_menu(window, host);
            return;
        }
        case CommandMenuKind::Item:
            run_item_action(window, host, details::item_menu_actions(*window.item_subject)[row]);
            return;
        case CommandMenuKind::Bulk:
            run_bulk_action(window, host, bulk_action_list(*window.bulk_subject)[row]);
            return;
    }
}

void run_bulk_action(CommandWindow& window, ListHost& host, BulkAction action) {
    if (!window.bulk_subject) {
        return;
    }
    // A copy, because closing the menu clears the record's state while the lists are still needed
    // for the callouts.
    const SelectionSummary subject = *window.bulk_subject;
    // Tested before the closing, so that a refused move leaves the menu as it is.
    if (action == BulkAction::BulkMove && subject.move_ids.empty()) {
        return;
    }
    close_open_menu(window, host);
    ListCallouts& callouts = host.callouts();
    switch (action) {
        case BulkAction::BulkEdit:
            callouts.open_bulk_edit(window, subject.edit_ids);
            return;
        case BulkAction::BulkFavorite:
            // With 3 of 5 entries marked as favorites this passes true; only when all 5 are does
            // it pass false.
            callouts.favorite_many(window, subject.favorite_ids, !subject.all_favorite);
            return;
        case BulkAction::BulkMove:
            callouts.open_move_many(window, subject.move_ids);
            return;
        case BulkAction::BulkArchive:
            callouts.toggle_archive(window, subject.entry_indexes);
            return;
        case BulkAction::BulkTrash:
            callouts.ask_trash(window, subject.entry_indexes);
            return;
    }
}

void close_open_menu(CommandWindow& window, ListHost& host) {
    // Without this test a call with no menu open would still pull the focus to the search.
    if (!window.open_menu) {
        return;
    }
    close_menu(window);
    host.focus_search();
    host.redraw();
}

}  // namespace vorlamen::command
