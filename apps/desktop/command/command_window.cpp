/*
 * Edits the window's record through free functions. The child views form a stack sorted by kind,
 * and whichever is last is the one on screen. Two functions put the record back to a starting
 * state, one after a long absence and one on lock, and both empty the view list before the views
 * are destroyed. The selection crosses a reload by identity: `remember_selection` runs before the
 * rows are rebuilt and `restore_selection` after. Apart from the callback given to `mark_copied`,
 * nothing here redraws, so callers refresh the widgets themselves.
 */
#include "command/command_window.h"

#include <algorithm>
#include <utility>

namespace vorlamen::command {

// The result may be another view than the one passed in. With kinds 1 and 5 held, pushing kind 2
// puts it between them and returns the view of kind 5.
ChildView* push_child_view(CommandWindow& window, std::unique_ptr<ChildView> view) {
    if (view == nullptr) {
        return shown_child_view(window);
    }
    auto& views = window.child_views;
    const ChildViewKind kind = view->kind();
    const auto same = std::find_if(views.begin(), views.end(),
                                   [kind](const auto& v) { return v->kind() == kind; });
    if (same != views.end()) {
        *same = std::move(view);
    } else {
        // The list is sorted with one view per kind, so the first greater kind marks the place.
        // Without one this is `end()`, and the new view becomes the shown one.
        const auto after = std::find_if(views.begin(), views.end(),
                                        [kind](const auto& v) { return v->kind() > kind; });
        views.insert(after, std::move(view));
    }
    return shown_child_view(window);
}

bool remove_child_view(CommandWindow& window, ChildViewKind kind) {
    // Out of the list before they go: deleting a view's widgets sends enter events to what they
    // uncover, whose hover can refresh the window, which must find no view half deleted.
    std::vector<std::unique_ptr<ChildView>> gone;
    for (auto it = window.child_views.begin(); it != window.child_views.end();) {
        if ((*it)->kind() == kind) {
            gone.push_back(std::move(*it));
            it = window.child_views.erase(it);
        } else {
            ++it;
        }
    }
    // The answer is computed before `gone` is destroyed, so the views' destructors run when the
    // list is already complete again.
    return !gone.empty();
}

// The pointer is borrowed from the record and ends when that view is replaced or removed.
ChildView* shown_child_view(const CommandWindow& window) {
    return window.child_views.empty() ? nullptr : window.child_views.back().get();
}

void mark_copied(CommandWindow& window, framework::Scheduler& scheduler, QObject* owner,
                 CopiedMark mark, std::function<void()> redraw) {
    window.copied = mark;
    // Called here, before `redraw` is moved into the task below.
    if (redraw) {
        redraw();
    }
    // Replacing the task cancels the previous one, so the mark stays until 2 s after the last.
    window.copied_reset_task =
        scheduler.after(copied_mark_duration, owner, [&window, redraw = std::move(redraw)] {
            window.copied.reset();
            if (redraw) {
                redraw();
            }
        });
}

// The time is taken even when the answer is false, so a second call without a new `hidden_at` does
// nothing. An absence of 89 s keeps the state, one of exactly 90 s resets it. The entries, spaces
// and row codes stay, unlike in `clear_for_lock`.
bool reset_after_absence(CommandWindow& window, Instant now, bool pinned) {
    const std::optional<Instant> hidden = std::exchange(window.hidden_at, std::nullopt);
    if (!hidden || now - *hidden < absence_reset_after || pinned || window.lock_view != nullptr) {
        return false;
    }
    // Emptied before the views go, as in `remove_child_view`.
    (void)std::exchange(window.child_views, {});
    window.open_menu.reset();
    window.menu_highlight.reset();
    window.menu_task.cancel();
    window.item_subject.reset();
    window.bulk_subject.reset();
    window.purge_prompt.reset();
    window.trash_prompt.reset();
    window.picker.reset();
    window.picker_dismissed = false;
    window.tag_filters.clear();
    window.kind_filter.reset();
    window.scope = ListScope::All;
    window.search_text.clear();
    window.selected_index = 0;
    return true;
}

void clear_for_lock(CommandWindow& window) {
    // Emptied before the views go, as in `remove_child_view`.
    (void)std::exchange(window.child_views, {});
    window.entries.reset();
    window.spaces.clear();
    window.received_notices.clear();
    window.icon_images.clear();
    window.review_count = 0;
    window.review_items.clear();
    // A read still running keeps the old memo until it ends; its result is dropped.
    window.reload_source = std::make_shared<ReloadSource>();
    window.listed_vault = nullptr;
    window.applied_read = 0;
    // With the flag below, this keeps a read, a wait or a noted change from before the lock from
    // carrying over.
    window.reload_task.cancel();
    window.reload_wait.cancel();
    window.reload_again = false;
    // Both buffers go, the drawn one and the spare. `rebuild()` is then null and `window_rows`
    // empty until the next rebuild.
    for (auto& rebuild : window.rebuilds) {
        rebuild.reset();
    }
    // Each code is wiped as its entry goes.
    window.row_codes.clear();
    window.action_flags.clear();
    window.open_menu.reset();
    window.menu_highlight.reset();
    window.menu_task.cancel();
    window.bulk_subject.reset();
    window.purge_prompt.reset();
    window.trash_prompt.reset();
    window.scope = ListScope::All;
    window.kind_filter.reset();
    window.tag_filters.clear();
    window.picker.reset();
    window.picker_dismissed = false;
    window.item_subject.reset();
    window.copied.reset();
    window.code_link_pending = false;
    window.search_text.clear();
    window.selected_index = 0;
    window.created_space.reset();
}

std::span<const ListRow> window_rows(const CommandWindow& window) {
    const RebuildResult* shown = window.rebuild();
    return shown != nullptr ? flat_rows(*shown) : std::span<const ListRow>();
}

RememberedRow remember_selection(const CommandWindow& window) {
    const std::span<const ListRow> rows = window_rows(window);
    if (rows.empty()) {
        return {};
    }
    // Index 7 with 5 rows gives row 4. The check for empty rows above must come first, as `size()
    // - 1` would wrap around at zero.
    const ListRow& row = rows[std::min(window.selected_index, rows.size() - 1)];
    if (row.quick_action) {
        return {std::nullopt, row.action};
    }
    // Not null here: without a rebuild `window_rows` is empty and the function has returned.
    const RebuildResult& shown = *window.rebuild();
    if (shown.list != nullptr && row.entry < shown.list->size()) {
        return {(*shown.list)[row.entry].id, std::nullopt};
    }
    return {};
}

void restore_selection(CommandWindow& window, const RememberedRow& remembered) {
    const std::span<const ListRow> rows = window_rows(window);
    if (!remembered.item && !remembered.action) {
        window.selected_index =
            window.rebuild() != nullptr ? first_entry_row(*window.rebuild()) : 0;
        return;
    }
    if (window.rebuild() == nullptr) {
        return;
    }
    const std::shared_ptr<const EntryList>& list = window.rebuild()->list;
    // Compares identities, not positions: an item remembered at row 3 that now stands at row 5
    // sets the index to 5.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ListRow& row = rows[i];
        const bool same = row.quick_action ? remembered.action == row.action
                                           : remembered.item && list != nullptr &&
                                                 (*list)[row.entry].id == *remembered.item;
        if (same) {
            window.selected_index = i;
            return;
        }
    }
}

}  // namespace vorlamen::command
