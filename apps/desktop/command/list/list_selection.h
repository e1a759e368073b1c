#pragma once

// The list's selection and keyboard navigation, the header's chip and picker handlers and the
// Escape and Enter steps, on the window's record. The window around the record is reached
// through `ListHost`, and the operations of the item views and menus through `ListCallouts`, so
// every handler runs without a window shown.

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "command/command_window.h"

namespace vorlamen::command {

// What the app and scope menus open outside the list, and locking.
enum class MenuTarget : std::uint8_t {
    Settings,
    ExtensionStore,
    Feedback,
    WhatsNew,
    Manual,
    About,
    Import,
    Export,
    CreateSpace,
    Lock,
};

// What the list starts in other views and menus. The default does nothing; the areas that own
// each operation implement it.
class ListCallouts {
  public:
    virtual ~ListCallouts() = default;
    // An entry's main action: fill, sign in or copy.
    virtual void run_fill_action(CommandWindow&, const ListEntry&) {}
    // The main action of an entry in the trash.
    virtual void restore_from_trash_or_duplicate(CommandWindow&, const ListEntry&) {}
    virtual void open_quick_view(CommandWindow&, QuickAction) {}
    // The details view of an item.
    virtual void open_item(CommandWindow&, const vault::ItemId&) {}
    // The details view of the selected row's entry (the last row's past the end); nothing for a
    // quick action.
    virtual void open_selected_row(CommandWindow&) {}
    virtual void copy_entry_code(CommandWindow&, const vault::ItemId&) {}
    virtual void show_menu(CommandWindow&, CommandMenuKind, bool /*keyboard*/) {}
    // The subject of an entry's item menu: its flags and the page its login may save; none when
    // the item's flags cannot be read.
    [[nodiscard]] virtual std::optional<ItemMenuSubject> item_subject(CommandWindow&,
                                                                      const ListEntry&) {
        return std::nullopt;
    }
    // An item action on one item, offered by its item menu; `window.item_subject` holds it.
    virtual void run_item_action(CommandWindow&, ItemAction, const vault::ItemId&) {}
    // The operations an item action runs, each filled by the issue that owns it.
    virtual void save_site_and_fill(CommandWindow&, const vault::ItemId&, const vault::Url&) {}
    virtual void edit_item(CommandWindow&, const vault::ItemId&) {}
    virtual void toggle_favorite(CommandWindow&, const vault::ItemId&) {}
    virtual void open_item_share(CommandWindow&, const vault::ItemId&) {}
    virtual void open_move_to_space(CommandWindow&, const vault::ItemId&,
                                    std::shared_ptr<const IconImage>) {}
    virtual void open_history(CommandWindow&, const vault::ItemId&,
                              std::shared_ptr<const IconImage>, bool /*may_edit*/) {}
    // Entry indexes of `CommandWindow::entries`.
    virtual void toggle_archive(CommandWindow&, std::span<const std::size_t>) {}
    virtual void ask_trash(CommandWindow&, std::span<const std::size_t>) {}
    virtual void restore_item_from_trash(CommandWindow&, const vault::ItemId&) {}
    virtual void ask_delete_for_good(CommandWindow&, const vault::ItemId&) {}
    // The strip's menus; `keyboard` when a key press opened it.
    virtual void open_item_menu(CommandWindow&, bool /*keyboard*/) {}
    virtual void open_bulk_menu(CommandWindow&, bool /*keyboard*/) {}
    // A window, page or command of the app and scope menus; the menu has closed already, except
    // for Lock, which closes it after.
    virtual void open_menu_target(CommandWindow&, MenuTarget) {}
    // The summary of the multi-selection the bulk actions act on; none when nothing is offered.
    [[nodiscard]] virtual std::optional<SelectionSummary> selection_summary(CommandWindow&) {
        return std::nullopt;
    }
    // The bulk editor and the move of several items, for the views that own them.
    virtual void open_bulk_edit(CommandWindow&, std::span<const vault::ItemId>) {}
    virtual void open_move_many(CommandWindow&, std::span<const vault::ItemId>) {}
    virtual void favorite_many(CommandWindow&, std::span<const vault::ItemId>, bool /*favorite*/) {}
};

// The window around the record.
class ListHost {
  public:
    virtual ~ListHost() = default;
    // Rebuilds the sections from the record (the search text, filters and scope it holds).
    virtual void rebuild_list() = 0;
    virtual void redraw() = 0;
    // Writes the record's search text into the search field, without a rebuild of its own.
    virtual void show_search_text() = 0;
    virtual void focus_search() = 0;
    // Drops the pending task and hides the application.
    virtual void hide_window() = 0;
    virtual void confirm_trash(const std::vector<vault::ItemId>& ids) = 0;
    // Whether a code link waits, and dropping every waiting one.
    [[nodiscard]] virtual bool code_link_waiting() const = 0;
    virtual void drop_code_links() = 0;
    // The window's viewport height, for a list not laid out yet.
    [[nodiscard]] virtual double window_viewport() const = 0;
    // The band at the foot of the list's viewport that a card, banner or bar covers.
    [[nodiscard]] virtual double covered_foot() const { return 0.0; }
    [[nodiscard]] virtual ListCallouts& callouts() = 0;
    // Gives the keyboard focus to the open command menu's box.
    virtual void focus_menu() {}
    // Closes the side panel shown beside the list, if one is open, and gives the search field
    // the focus back; false when none was open.
    virtual bool close_side_panel() { return false; }
};

// A click on a row.
struct RowClick {
    bool shift = false;
    // The secondary modifier: Ctrl.
    bool secondary = false;
    // 0 for a click made with the keyboard.
    int mouse_clicks = 1;
};

// Lays out `list_layout` for the shown rebuild at `rem_px` (16 when not usable): the measured
// notice block, the nothing-shared block, the first-pull block and the bottom padding.
// `page_context`: the window was called up for a page request; `covered_px`: the band a card or
// bar covers at the viewport's foot.
void lay_out_list(CommandWindow& window, double rem_px, bool page_context, double covered_px = 0.0);
// Whether the list ends in the taller padding that leaves room for the banner and the spare-keys
// status below it: a notice of the banner kinds or a spare-key status is there.
[[nodiscard]] bool bottom_notices_show(const CommandWindow& window);
// Whether the list says that nothing is shared: a shared scope with no entry in it, an empty
// query, no first pull and no page request.
[[nodiscard]] bool nothing_shared_shows(const CommandWindow& window, bool page_context);
// The first-pull skeleton: while the first sync runs outside the trash with an empty query.
[[nodiscard]] FirstPullBlock first_pull_block(const CommandWindow& window);
// Whether the search query (text, chips) is empty.
[[nodiscard]] bool list_query_empty(const CommandWindow& window);

// `selected_index` clamped to the last row; 0 without rows.
[[nodiscard]] std::size_t clamped_selection(const CommandWindow& window);
// The entry of a flat row, or null for a quick action or an index past the end.
[[nodiscard]] const ListEntry* row_entry(const CommandWindow& window, std::size_t row);

// Replaces the multi-selection with the entry rows from min(a, b) to max(a, b), clamped.
void select_range(CommandWindow& window, std::size_t a, std::size_t b);
// A click on row `row`: shift ranges, the secondary modifier toggles, a double click confirms.
void select_row(CommandWindow& window, ListHost& host, std::size_t row, RowClick click);
// SelectNext (+1) and SelectPrevious (−1): the picker's highlight, else the selection, wrapping.
void move_selection(CommandWindow& window, ListHost& host, int step);
// Extend: 0 up, 1 down, to the next entry row, wrapping; any other direction does nothing.
void extend_selection(CommandWindow& window, ListHost& host, std::uint8_t direction);
// Jump to `target` (0 first, 1 last, 2 page up, 3 page down). False when the key is left to the
// search field: `only_empty_search` with text in it.
bool jump_selection(CommandWindow& window, ListHost& host, bool only_empty_search,
                    std::uint8_t target);
// Scrolls so that the selected row shows (to the top for row 0).
void scroll_to_selected(CommandWindow& window, ListHost& host);

// A scope menu entry: the scope, its space and its shortcut number.
struct ScopeChoice {
    ListScope scope = ListScope::All;
    vault::IdBytes space{};
    std::optional<std::uint8_t> number;
};
// The scope menu's scopes in order: all, mine, shared with me, shared by me, each space (the
// first four numbered 4 to 7), archived and trash.
[[nodiscard]] std::vector<ScopeChoice> scope_menu_entries(std::span<const SpaceRef> spaces);
// The scope button's label: "All spaces" for all, else the scope's title.
[[nodiscard]] std::string scope_menu_label(const CommandWindow& window);
// Stores the scope and rebuilds from the first entry row at the top.
void choose_scope(CommandWindow& window, ListHost& host, const ScopeChoice& choice);
// ChooseSpace: the scope numbered `number`, then the menu closes; nothing without one.
void choose_scope_by_number(CommandWindow& window, ListHost& host, std::uint8_t number);
// Closes the open command menu.
void close_menu(CommandWindow& window);

// Edit, ToggleFavorite or Share on the selection: for several items outside the trash, bulk edit
// or bulk favourite when the selection's summary offers it (Share does nothing there), else the
// item action when the selected item offers it.
void run_action_on_selection(CommandWindow& window, ListHost& host, ItemAction action);

// The header's handlers.
void clear_kind_filter(CommandWindow& window, ListHost& host);
void remove_tag_filter(CommandWindow& window, ListHost& host, const QString& tag);
// The newest tag chip, else the kind chip. False when there is none.
bool remove_last_filter(CommandWindow& window, ListHost& host);
// Applies the picker's choice `index`; false when no picker is open or the index is gone.
bool pick_choice(CommandWindow& window, ListHost& host, std::size_t index);
void highlight_choice(CommandWindow& window, ListHost& host, std::size_t index);
// Whether the picker shows: one is open and no command menu is.
[[nodiscard]] bool picker_shown(const CommandWindow& window);

// A new search text typed: stored, the picker's dismissal forgotten, then the rebuild from the
// first entry row at the top. White space alone counts as empty.
void on_search_input(CommandWindow& window, ListHost& host, const QString& text);

// Keys the search field would take: Backspace in an empty field with a chip removes the newest
// chip; Right with the caret at the end opens the selected entry's details. True when the key
// stops here.
enum class SearchFieldKey : std::uint8_t { Backspace, Right, Other };
bool on_search_key_down(CommandWindow& window, ListHost& host, SearchFieldKey key, bool modifiers,
                        bool caret_at_end);

// Enter: nothing while the delete-for-good prompt is open; the picker's highlighted choice; the
// trash prompt's confirmation; else the selected row's main action.
void confirm(CommandWindow& window, ListHost& host);
// Escape: closes or clears the first of the prompt, the multi-selection, the picker, the search
// text, a waiting code link (then hides), the chips and the scope; else hides the window.
void dismiss_step(CommandWindow& window, ListHost& host);

}  // namespace vorlamen::command
