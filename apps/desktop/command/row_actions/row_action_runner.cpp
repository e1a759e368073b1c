/*
 * Turns a key press or a menu choice into calls on the window's `ListCallouts`, after settling
 * which entries are meant and whether the request applies at all. `action_targets` answers the
 * first question in indexes of the window's own list, which is what the archive and trash callouts
 * take. The other two functions check the window's state first, and nothing here writes to the
 * vault itself.
 */
#include "command/row_actions/row_action_runner.h"

#include <array>

namespace vorlamen::command {

std::vector<std::size_t> action_targets(const CommandWindow& window) {
    std::vector<std::size_t> targets;
    if (window.entries == nullptr) {
        return targets;
    }
    const std::span<const ListRow> rows = window_rows(window);
    if (!window.multi_selection.empty()) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const ListEntry* entry = row_entry(window, i);
            if (entry != nullptr && window.multi_selection.contains(entry->id)) {
                // Looked up by id, since the targets must index `window.entries` whatever list the
                // row was built from; an entry no longer there is skipped.
                if (const auto index = window.entries->index_of(entry->id)) {
                    targets.push_back(*index);
                }
            }
        }
        // A selection with no entry among the shown rows falls through to the selected row, as if
        // nothing were multi-selected.
        if (!targets.empty()) {
            return targets;
        }
    }
    if (const ListEntry* entry = row_entry(window, clamped_selection(window))) {
        if (const auto index = window.entries->index_of(entry->id)) {
            targets.push_back(*index);
        }
    }
    return targets;
}

void run_item_action(CommandWindow& window, ListHost& host, ItemAction action) {
    if (!window.item_subject) {
        return;
    }
    if (action == ItemAction::Move && window.item_subject->flags.move_rule != 0) {
        return;
    }
    // A copy, because closing the menu drops `item_subject` while the id, the flags and the site
    // are still needed below.
    const ItemMenuSubject subject = *window.item_subject;
    close_menu(window);
    // Comes before the lookups, so the menu closes and the search field gets the focus back even
    // when the item has since left the list.
    host.focus_search();
    host.redraw();
    if (window.entries == nullptr) {
        return;
    }
    const std::optional<std::size_t> index = window.entries->index_of(subject.item_id);
    if (!index) {
        return;
    }
    const ListEntry& entry = (*window.entries)[*index];
    ListCallouts& callouts = host.callouts();
    // The archive and trash callouts take a span of indexes, so a single entry goes to them as a
    // batch of one.
    const std::array<std::size_t, 1> one{*index};
    switch (action) {
        case ItemAction::SaveSiteAndFill:
            if (subject.site_to_save) {
                callouts.save_site_and_fill(window, entry.id, *subject.site_to_save);
            }
            return;
        case ItemAction::Edit:
            callouts.edit_item(window, entry.id);
            return;
        case ItemAction::Fill:
            callouts.run_fill_action(window, entry);
            return;
        case ItemAction::ToggleFavorite:
            callouts.toggle_favorite(window, entry.id);
            return;
        case ItemAction::Share:
            callouts.open_item_share(window, entry.id);
            return;
        case ItemAction::Move:
            callouts.open_move_to_space(window, entry.id, entry.icon);
            return;
        case ItemAction::History:
            callouts.open_history(window, entry.id, entry.icon,
                                  subject.flags.account_role == 2 && subject.flags.access != 0);
            return;
        case ItemAction::ToggleArchive:
            callouts.toggle_archive(window, one);
            return;
        case ItemAction::Trash:
            callouts.ask_trash(window, one);
            return;
        case ItemAction::Restore:
            callouts.restore_item_from_trash(window, entry.id);
            return;
        case ItemAction::DeleteForGood:
            callouts.ask_delete_for_good(window, entry.id);
            return;
    }
}

bool trash_selected(CommandWindow& window, ListHost& host, TrashRequest request) {
    // With payload true only the caret decides; with payload false any search text outside the
    // trash keeps the key in the field, even with the caret at its end. The button leaves the
    // payload empty and skips both tests.
    if (request.caret_payload) {
        if (*request.caret_payload && !request.caret_at_end) {
            return false;
        }
        if (!*request.caret_payload && !window.search_text.isEmpty() &&
            window.scope != ListScope::Trash) {
            return false;
        }
    }
    const std::vector<std::size_t> targets = action_targets(window);
    if (targets.empty()) {
        return false;
    }
    // True although nothing is done: an open menu or prompt takes the key, so it does not count as
    // one for the search field.
    if (window.open_menu || window.purge_prompt || window.trash_prompt) {
        return true;
    }
    if (window.scope != ListScope::Trash) {
        host.callouts().ask_trash(window, targets);
        return true;
    }
    // Deleting for good takes one entry at a time, so the multi-selection is ignored here;
    // `targets` only showed that there was something to act on.
    if (const ListEntry* entry = row_entry(window, clamped_selection(window))) {
        host.callouts().ask_delete_for_good(window, entry->id);
    }
    return true;
}

}  // namespace vorlamen::command
