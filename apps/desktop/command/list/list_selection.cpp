/*
 * Turns clicks, keys and menu choices into changes of the window's record, then asks the host to
 * rebuild or redraw. The selection has three parts that must agree: the selected row, the set of
 * chosen item ids, and the anchor row from which ranges are measured. Rows are positions in the
 * current rebuild, so a change of search, filter or scope goes through one shared path that
 * rebuilds, selects the first entry row and drops the old set and anchor. Handlers that act on an
 * item turn the row into an entry first and do nothing when it has none.
 */
#include "command/list/list_selection.h"

#include <algorithm>

#include "base/i18n/translate.h"
#include "command/details/item_actions.h"
#include "command/entries/filter.h"
#include "command/list_math/list_values.h"
#include "command/menus/command_menus.h"
#include "vault/base/unicode.h"

namespace vorlamen::command {

namespace {

double viewport_of(const CommandWindow& window, const ListHost& host) {
    return window.list_scroll.viewport > 0.0 ? window.list_scroll.viewport : host.window_viewport();
}

// The anchor goes with the set: left behind, it would make the next shift click measure its range
// from a row of the earlier selection.
void clear_multi(CommandWindow& window) {
    window.range_anchor.reset();
    window.multi_selection.clear();
}

// What every rebuild after a change of the search, a filter or the scope ends with.
void rebuild_from_top(CommandWindow& window, ListHost& host) {
    // The rebuild has to come first, since the first entry row below is read from its result.
    // Without a result the selection falls back to row 0.
    host.rebuild_list();
    window.selected_index =
        window.rebuild() != nullptr ? first_entry_row(*window.rebuild()) : std::size_t{0};
    clear_multi(window);
    window.list_scroll.offset = 0.0;
    host.redraw();
}

}  // namespace

bool list_query_empty(const CommandWindow& window) {
    if (window.kind_filter || !window.tag_filters.empty()) {
        return false;
    }
    // Once a rebuild exists its own query decides, so the answer fits the rows on show; the raw
    // text counts just until then. Chips were tested above and make the query non-empty by
    // themselves.
    if (window.rebuild() != nullptr) {
        return query_is_empty(window.rebuild()->query);
    }
    return window.search_text.isEmpty();
}

bool nothing_shared_shows(const CommandWindow& window, bool page_context) {
    if (window.scope != ListScope::SharedWithMe && window.scope != ListScope::SharedByMe) {
        return false;
    }
    if (!list_query_empty(window) || window.first_pull || page_context) {
        return false;
    }
    if (window.entries == nullptr) {
        return true;
    }
    const std::span<const ListEntry> entries = window.entries->entries();
    // This looks at the whole entry list rather than the shown rows, so quick-action rows cannot
    // hide the fact that the scope is empty.
    return std::none_of(entries.begin(), entries.end(), [&window](const ListEntry& entry) {
        return scope_admits(entry, window.scope, window.scope_space);
    });
}

FirstPullBlock first_pull_block(const CommandWindow& window) {
    if (window.scope == ListScope::Trash || !window.first_pull || !list_query_empty(window)) {
        return FirstPullBlock::None;
    }
    const std::span<const ListRow> rows = window_rows(window);
    // Quick actions do not count as arrived entries: a list holding nothing else still gets the
    // skeleton with its header, and the first real entry row reduces it to rows.
    const bool entry_rows =
        std::any_of(rows.begin(), rows.end(), [](const ListRow& row) { return !row.quick_action; });
    return entry_rows ? FirstPullBlock::Rows : FirstPullBlock::HeaderAndRows;
}

void lay_out_list(CommandWindow& window, double rem_px, bool page_context, double covered_px) {
    std::vector<std::uint32_t> counts;
    if (const RebuildResult* shown = window.rebuild()) {
        // One count per section in display order. Without a rebuild the vector stays empty and the
        // layout gets no sections.
        counts.reserve(shown->sections.size());
        for (const ListSection& section : shown->sections) {
            counts.push_back(section.row_count);
        }
    }
    LayoutInput input;
    input.rem_px = rem_px;
    input.notice_block_px = window.list_scroll.notice_height;
    input.nothing_shared = nothing_shared_shows(window, page_context);
    input.section_rows = counts;
    input.first_pull = first_pull_block(window);
    input.bottom_notices = bottom_notices_show(window);
    input.covered_px = covered_px;
    window.list_layout.lay_out(input);
}

bool bottom_notices_show(const CommandWindow& window) {
    return window.spare_key_status.has_value() ||
           std::any_of(window.notices.begin(), window.notices.end(),
                       [](const Notice& notice) { return !is_home_notice(notice); });
}

std::size_t clamped_selection(const CommandWindow& window) {
    const std::size_t rows = window_rows(window).size();
    // The empty case is split off because `rows - 1` is unsigned and would wrap. A result of 0 is
    // therefore no proof that row 0 exists; callers still check for an entry or for empty rows.
    return rows == 0 ? 0 : std::min(window.selected_index, rows - 1);
}

const ListEntry* row_entry(const CommandWindow& window, std::size_t row) {
    const std::span<const ListRow> rows = window_rows(window);
    if (row >= rows.size() || rows[row].quick_action || window.rebuild() == nullptr ||
        window.rebuild()->list == nullptr) {
        return nullptr;
    }
    // A row's `entry` indexes the list the rebuild was made from, so it is looked up there and not
    // in `window.entries`. The bound is checked again, and an index past the end gives null.
    const std::span<const ListEntry> entries = window.rebuild()->list->entries();
    return rows[row].entry < entries.size() ? &entries[rows[row].entry] : nullptr;
}

void select_range(CommandWindow& window, std::size_t a, std::size_t b) {
    ItemIdSet selection;
    const std::size_t rows = window_rows(window).size();
    if (rows > 0) {
        // Just the upper end is clamped: rows 2 and 9 in a list of 6 select 2 to 5. When both ends
        // lie past the last row, `lo` exceeds `hi`, the loop does not run and the selection ends
        // up empty.
        const std::size_t hi = std::min(std::max(a, b), rows - 1);
        const std::size_t lo = std::min(a, b);
        for (std::size_t i = lo; i <= hi; ++i) {
            if (const ListEntry* entry = row_entry(window, i)) {
                selection.insert(entry->id);
            }
        }
    }
    window.multi_selection = std::move(selection);
}

void select_row(CommandWindow& window, ListHost& host, std::size_t row, RowClick click) {
    const bool mouse = click.mouse_clicks > 0;
    // Shift is tested before the secondary modifier, so with both held the click makes a range.
    // Keyboard clicks skip both branches and act as plain ones.
    if (mouse && click.shift) {
        // The anchor is taken from the old selected row, before that is overwritten, and then
        // kept. With row 3 selected, a shift click on 7 selects 3 to 7, and a further one on 1
        // selects 1 to 3.
        if (!window.range_anchor) {
            window.range_anchor = window.selected_index;
        }
        window.selected_index = row;
        select_range(window, *window.range_anchor, row);
        host.redraw();
        return;
    }
    if (mouse && click.secondary) {
        // The first toggling click brings the current row into the set, so that clicking B while A
        // is selected gives both. Clicking A itself adds it here and takes it out again below.
        if (window.multi_selection.empty()) {
            if (const ListEntry* current = row_entry(window, clamped_selection(window))) {
                window.multi_selection.insert(current->id);
            }
        }
        if (const ListEntry* clicked = row_entry(window, row)) {
            if (!window.multi_selection.erase(clicked->id)) {
                window.multi_selection.insert(clicked->id);
            }
        }
        // The toggled row becomes the anchor, so a following shift click measures its range from
        // here.
        window.range_anchor = row;
        window.selected_index = row;
        host.redraw();
        return;
    }
    window.range_anchor.reset();
    bool changed = false;
    if (!window.multi_selection.empty()) {
        window.multi_selection.clear();
        window.selected_index = row;
        changed = true;
    } else if (row != window.selected_index) {
        window.selected_index = row;
        changed = true;
    }
    if (changed) {
        host.redraw();
    }
    // Exactly 2, so a third quick click does not confirm again. `confirm` acts on
    // `selected_index`, which has been set to this row by now.
    if (click.mouse_clicks == 2) {
        confirm(window, host);
    }
}

void move_selection(CommandWindow& window, ListHost& host, int step) {
    // A picker with choices takes the arrow keys, and the list's own selection stays untouched
    // meanwhile.
    if (window.picker && !window.picker->empty()) {
        const std::size_t n = window.picker->size();
        const std::size_t at = std::min(window.picker_highlight, n - 1);
        window.picker_highlight = step > 0 ? (at + 1) % n : (at + n - 1) % n;
        host.redraw();
        return;
    }
    clear_multi(window);
    const std::size_t n = window_rows(window).size();
    if (n == 0) {
        return;
    }
    const std::size_t at = std::min(window.selected_index, n - 1);
    // Adding `n - 1` steps back without going below zero in unsigned arithmetic: from row 0 of 5
    // it gives 4. Just the sign of `step` matters, and a step of 0 counts as backwards.
    window.selected_index = step > 0 ? (at + 1) % n : (at + n - 1) % n;
    scroll_to_selected(window, host);
    host.redraw();
}

void extend_selection(CommandWindow& window, ListHost& host, std::uint8_t direction) {
    if (direction > 1) {
        return;
    }
    const std::size_t n = window_rows(window).size();
    if (n == 0) {
        return;
    }
    const std::size_t d = std::min(window.selected_index, n - 1);
    // Extending starts from an entry row alone; on a quick action nothing changes, not even the
    // anchor.
    if (row_entry(window, d) == nullptr) {
        return;
    }
    std::size_t found = d;
    // Looks for the nearest entry row, skipping quick actions. The last turn, k = n, is back at
    // `d`, so a sole entry finds itself. Going up, `n * k` keeps the sum positive: n = 5, d = 1, k
    // = 3 gives 13 % 5 = 3.
    for (std::size_t k = 1; k <= n; ++k) {
        const std::size_t at = direction == 1 ? (d + k) % n : (d + n * k - k) % n;
        if (row_entry(window, at) != nullptr) {
            found = at;
            break;
        }
    }
    if (!window.range_anchor) {
        window.range_anchor = d;
    }
    window.selected_index = found;
    // The range runs between the two row numbers, not along the wrap: from anchor 4 in a list of
    // 5, stepping down to row 0 selects rows 0 to 4.
    select_range(window, *window.range_anchor, found);
    scroll_to_selected(window, host);
    host.redraw();
}

bool jump_selection(CommandWindow& window, ListHost& host, bool only_empty_search,
                    std::uint8_t target) {
    // This must precede any change, because a false result hands the key to the search field and
    // the selection should then stay as it was.
    if (only_empty_search && !window.search_text.isEmpty()) {
        return false;
    }
    clear_multi(window);
    const std::size_t n = window_rows(window).size();
    if (n == 0) {
        return true;
    }
    const std::size_t b = std::min(window.selected_index, n - 1);
    const std::size_t page = window.list_layout.page_rows(viewport_of(window, host));
    switch (target) {
        case 0:
            window.selected_index = 0;
            break;
        case 1:
            window.selected_index = n - 1;
            break;
        case 2:
            // The comparison guards the unsigned subtraction: from row 3 with a page of 10 the
            // result is 0.
            window.selected_index = b > page ? b - page : 0;
            break;
        case 3:
            window.selected_index = std::min(b + page, n - 1);
            break;
        default:
            return true;
    }
    scroll_to_selected(window, host);
    host.redraw();
    return true;
}

// Reads `selected_index`, so callers set the new row first and redraw afterwards. The covered foot
// is passed along so the layout can allow for the band hidden there.
void scroll_to_selected(CommandWindow& window, ListHost& host) {
    window.list_scroll.offset =
        window.list_layout.scroll_to_row(window.selected_index, window.list_scroll.offset,
                                         viewport_of(window, host), host.covered_foot());
}

std::vector<ScopeChoice> scope_menu_entries(std::span<const SpaceRef> spaces) {
    std::vector<ScopeChoice> entries;
    // The 6 are the fixed scopes: four before the spaces and two after them.
    entries.reserve(spaces.size() + 6);
    entries.push_back({ListScope::All, {}, 0});
    entries.push_back({ListScope::Mine, {}, 1});
    entries.push_back({ListScope::SharedWithMe, {}, 2});
    entries.push_back({ListScope::SharedByMe, {}, 3});
    for (std::size_t i = 0; i < spaces.size(); ++i) {
        ScopeChoice space{ListScope::OneSpace, spaces[i].id, std::nullopt};
        // Spaces 0 to 3 get numbers 4 to 7. Later ones have none, which leaves 8 and 9 to the two
        // fixed scopes at the end.
        if (i < 4) {
            space.number = static_cast<std::uint8_t>(4 + i);
        }
        entries.push_back(space);
    }
    entries.push_back({ListScope::Archived, {}, 8});
    entries.push_back({ListScope::Trash, {}, 9});
    return entries;
}

std::string scope_menu_label(const CommandWindow& window) {
    if (window.scope == ListScope::All) {
        return i18n::translate_text_key("command.allSpaces");
    }
    return scope_label(window.spaces, window.scope, window.scope_space).text();
}

void choose_scope(CommandWindow& window, ListHost& host, const ScopeChoice& choice) {
    window.scope = choice.scope;
    // The space id is reset for the other scopes, so the id of a space chosen earlier does not
    // linger in the record.
    window.scope_space = choice.scope == ListScope::OneSpace ? choice.space : vault::IdBytes{};
    rebuild_from_top(window, host);
}

void choose_scope_by_number(CommandWindow& window, ListHost& host, std::uint8_t number) {
    for (const ScopeChoice& choice : scope_menu_entries(window.spaces)) {
        // Choices without a number compare unequal to any number, so a fifth space cannot be
        // reached from here.
        if (choice.number == number) {
            choose_scope(window, host, choice);
            close_menu(window);
            // The redraw inside `choose_scope` came while the menu was still open, so closing it
            // needs another.
            host.redraw();
            return;
        }
    }
}

// Clears the subjects along with the menu, so that a later action cannot pick up the item or
// selection the closed menu was about.
void close_menu(CommandWindow& window) {
    window.open_menu.reset();
    window.menu_highlight.reset();
    window.menu_task.cancel();
    window.item_subject.reset();
    window.bulk_subject.reset();
}

void run_action_on_selection(CommandWindow& window, ListHost& host, ItemAction action) {
    if (window.purge_prompt || window.trash_prompt) {
        return;
    }
    if (window.scope != ListScope::Trash && window.multi_selection.size() > 1) {
        // Other actions stop here instead of falling through to the single-item path, which would
        // act on one row while several are selected. It also leaves just two cases for the choice
        // of `wanted`.
        if (action != ItemAction::Edit && action != ItemAction::ToggleFavorite) {
            return;
        }
        std::optional<SelectionSummary> summary = host.callouts().selection_summary(window);
        if (!summary) {
            return;
        }
        const BulkAction wanted =
            action == ItemAction::Edit ? BulkAction::BulkEdit : BulkAction::BulkFavorite;
        // A shortcut reaches this without a menu, so the action is checked against what the menu
        // would offer.
        const std::vector<BulkAction> offered = bulk_action_list(*summary);
        if (std::find(offered.begin(), offered.end(), wanted) == offered.end()) {
            return;
        }
        // The summary is moved into the record before the call, which receives no subject of its
        // own. The offered actions had to be worked out before this move.
        window.bulk_subject = std::move(summary);
        run_bulk_action(window, host, wanted);
        return;
    }
    const ListEntry* entry = row_entry(window, clamped_selection(window));
    if (entry == nullptr) {
        return;
    }
    std::optional<ItemMenuSubject> subject = host.callouts().item_subject(window, *entry);
    if (!subject) {
        return;
    }
    const std::vector<ItemAction> offered = details::item_action_list(subject->flags);
    if (std::find(offered.begin(), offered.end(), action) == offered.end()) {
        return;
    }
    // The id is copied because `entry` points into the entry list, and the copy stays valid even
    // if that list is replaced during the call.
    const vault::ItemId id = entry->id;
    window.item_subject = std::move(subject);
    host.callouts().run_item_action(window, action, id);
}

void clear_kind_filter(CommandWindow& window, ListHost& host) {
    if (!window.kind_filter) {
        return;
    }
    window.kind_filter.reset();
    host.focus_search();
    rebuild_from_top(window, host);
}

void remove_tag_filter(CommandWindow& window, ListHost& host, const QString& tag) {
    // Removes every copy of the tag; `pick_choice` appends without looking for duplicates. A count
    // of 0 ends here, sparing a rebuild that would reset the selection and scroll.
    const auto removed = std::erase(window.tag_filters, tag);
    if (removed == 0) {
        return;
    }
    host.focus_search();
    rebuild_from_top(window, host);
}

bool remove_last_filter(CommandWindow& window, ListHost& host) {
    if (!window.tag_filters.empty()) {
        // Tags are appended when picked, so the last one is the newest.
        window.tag_filters.pop_back();
    } else if (window.kind_filter) {
        window.kind_filter.reset();
    } else {
        return false;
    }
    host.focus_search();
    rebuild_from_top(window, host);
    return true;
}

bool pick_choice(CommandWindow& window, ListHost& host, std::size_t index) {
    if (!window.picker || index >= window.picker->size()) {
        return false;
    }
    const PickerChoice choice = (*window.picker)[index];
    if (choice.kind == PickerChoice::Kind::Tag) {
        window.tag_filters.push_back(
            QString::fromUtf8(choice.tag.data(), static_cast<qsizetype>(choice.tag.size())));
    } else {
        window.kind_filter = choice.item_kind;
    }
    const std::string text = window.search_text.toStdString();
    // The chip stands in for the word that was being typed, so that word is cut from the search
    // text. The field is updated separately, before the rebuild reads the new text.
    window.search_text = QString::fromStdString(cut_last_word(text));
    window.picker_highlight = 0;
    host.show_search_text();
    rebuild_from_top(window, host);
    return true;
}

void highlight_choice(CommandWindow& window, ListHost& host, std::size_t index) {
    // The index already highlighted is ignored too, which spares a redraw when the same choice is
    // reported again.
    if (!window.picker || index >= window.picker->size() || index == window.picker_highlight) {
        return;
    }
    window.picker_highlight = index;
    host.redraw();
}

bool picker_shown(const CommandWindow& window) {
    return window.picker.has_value() && !window.picker->empty() && !window.open_menu;
}

void on_search_input(CommandWindow& window, ListHost& host, const QString& text) {
    const std::string utf8 = text.toStdString();
    const bool blank = vault::is_blank(utf8);
    window.search_text = blank ? QString() : text;
    if (blank && !text.isEmpty()) {
        // The field empties too, so its placeholder and hint come back.
        host.show_search_text();
    }
    window.picker_dismissed = false;
    rebuild_from_top(window, host);
}

bool on_search_key_down(CommandWindow& window, ListHost& host, SearchFieldKey key, bool modifiers,
                        bool caret_at_end) {
    if (modifiers || window.open_menu) {
        return false;
    }
    switch (key) {
        case SearchFieldKey::Backspace:
            // With text in the field, or with no chip, Backspace is left to the field for its
            // normal editing.
            if (window.search_text.isEmpty() &&
                (window.kind_filter || !window.tag_filters.empty())) {
                return remove_last_filter(window, host);
            }
            return false;
        case SearchFieldKey::Right:
            if (!caret_at_end) {
                return false;
            }
            if (const ListEntry* entry = row_entry(window, clamped_selection(window))) {
                host.callouts().open_item(window, entry->id);
            }
            // The key is taken even when the row is a quick action and nothing opened.
            return true;
        case SearchFieldKey::Other:
            break;
    }
    return false;
}

void confirm(CommandWindow& window, ListHost& host) {
    if (window.purge_prompt) {
        return;
    }
    // A highlight past the picker's end makes `pick_choice` return false, and Enter then goes on
    // to the steps below.
    if (picker_shown(window) && pick_choice(window, host, window.picker_highlight)) {
        return;
    }
    if (window.trash_prompt) {
        host.confirm_trash(window.trash_prompt->ids);
        return;
    }
    const std::span<const ListRow> rows = window_rows(window);
    if (rows.empty()) {
        return;
    }
    // The row is settled before the menu closes. `close_menu` clears just menu state, so `rows`
    // and `at` still fit together afterwards.
    const std::size_t at = clamped_selection(window);
    close_menu(window);
    if (rows[at].quick_action) {
        host.callouts().open_quick_view(window, rows[at].action);
        return;
    }
    const ListEntry* entry = row_entry(window, at);
    if (entry == nullptr) {
        return;
    }
    if (entry->trashed) {
        host.callouts().restore_from_trash_or_duplicate(window, *entry);
    } else {
        host.callouts().run_fill_action(window, *entry);
    }
}

// Each call takes one step and returns. With two items selected, a picker open and text typed,
// three calls clear the set, the picker and the text in that order; chips and scope follow on
// later calls.
void dismiss_step(CommandWindow& window, ListHost& host) {
    if (host.close_side_panel()) {
        host.redraw();
        return;
    }
    if (window.purge_prompt) {
        window.purge_prompt.reset();
        host.redraw();
        return;
    }
    if (window.trash_prompt) {
        window.trash_prompt.reset();
        host.redraw();
        return;
    }
    // The anchor can outlive the set, for instance after the last id was toggled off. It is
    // dropped here without counting as a step.
    window.range_anchor.reset();
    if (!window.multi_selection.empty()) {
        window.multi_selection.clear();
        host.redraw();
        return;
    }
    if (window.picker) {
        window.picker.reset();
        // Records that the picker was closed on purpose; `on_search_input` resets this at the next
        // typing.
        window.picker_dismissed = true;
        host.redraw();
        return;
    }
    if (!window.search_text.isEmpty()) {
        window.search_text.clear();
        host.show_search_text();
        rebuild_from_top(window, host);
        return;
    }
    // This comes before the chips and the scope, so hiding because of a waiting link leaves both
    // as they were.
    if (host.code_link_waiting()) {
        host.drop_code_links();
        host.hide_window();
        return;
    }
    if (window.kind_filter || !window.tag_filters.empty()) {
        window.kind_filter.reset();
        window.tag_filters.clear();
        rebuild_from_top(window, host);
        return;
    }
    if (window.scope != ListScope::All) {
        window.scope = ListScope::All;
        window.scope_space = {};
        rebuild_from_top(window, host);
        return;
    }
    host.hide_window();
}

}  // namespace vorlamen::command
