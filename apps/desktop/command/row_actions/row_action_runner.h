#pragma once

// The step between a choice and the operation on a list entry: an item action on the stored
// subject, the entries an action targets, and moving entries to the trash from a key or the
// bulk bar. The operations themselves go through the window's `ListCallouts`.

#include <cstddef>
#include <optional>
#include <vector>

#include "command/list/list_selection.h"

namespace vorlamen::command {

// The entry indexes (of `entries`) an action acts on: the multi-selection's visible entries in
// row order when there are any, else the selected row's entry, else none.
[[nodiscard]] std::vector<std::size_t> action_targets(const CommandWindow& window);

// Runs `action` on `window.item_subject`: nothing without one; Move with `move_rule` other than 0
// does nothing and keeps the menu; otherwise the menu closes (dropping the subject) and, when the
// list still holds the item, the action's operation runs on its entry. SaveSiteAndFill runs
// only with a site to save; History may edit only with `access` 2 on an ordinary item.
void run_item_action(CommandWindow& window, ListHost& host, ItemAction action);

// Where a trash request comes from: the Delete key with its payload and where the caret is, or
// the bulk bar's button, which never looks at the search text.
struct TrashRequest {
    // Absent for the button.
    std::optional<bool> caret_payload;
    // The search caret stands at the end of the text with nothing selected.
    bool caret_at_end = true;
};

// The trash step: false when the key belongs to the search field (the caret inside the text for
// payload true; text outside the trash for payload false; or no target). With a menu or a prompt
// open nothing happens. Outside the trash `ask_trash` on the targets; in the trash
// `ask_delete_for_good` on the selected row's entry only.
bool trash_selected(CommandWindow& window, ListHost& host, TrashRequest request);

}  // namespace vorlamen::command
