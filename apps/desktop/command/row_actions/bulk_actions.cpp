/*
 * Works out what favouriting or archiving a set of list entries would do, then writes it to the
 * vault. The deciding functions only read the window and return plain values, the store functions
 * run under a lock their caller already holds, and the three entry points at the end find the
 * vault through the session, lock it for the write alone and tell the app with
 * `notice_vault_change` afterwards. Batches go through `change_in_one_commit`, with `change_item`
 * as the step for each id, so one failing item does not undo the others.
 */
#include "command/row_actions/bulk_actions.h"

#include <algorithm>
#include <optional>

#include "base/i18n/translate.h"
#include "command/details/item_actions.h"
#include "command/entries/entry_list.h"
#include "command/row_actions/one_commit.h"
#include "command/row_actions/row_actions.h"
#include "command/window/command_window_view.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "session/session.h"
#include "session/sync/sync_triggers.h"
#include "vault/store/items.h"
#include "window/toast.h"

namespace vorlamen::command {

namespace {

constexpr std::string_view save_failed = "could not save the item";

// Reads the live item `id`, lets `change` alter it (false: nothing to change) and saves it.
template <class Change>
std::expected<bool, vault::VaultError> change_item(vault::VaultStore& store,
                                                   const vault::ItemId& id, Change&& change) {
    auto item = vault::read_item_if_present(store, id);
    if (!item) {
        return std::unexpected(item.error());
    }
    // A declined change ends before the save: the item costs no write, and the false keeps it out
    // of the batch's count.
    if (!change(*item)) {
        return false;
    }
    if (auto saved = vault::save_item(store, *item); !saved) {
        return std::unexpected(saved.error());
    }
    return true;
}

// The account's own key: it can be archived back but never archived.
constexpr std::uint8_t account_key_kind = 5;

// Null both when there is no session and when the session has no vault, so callers need one check.
// The shared pointer they hold keeps the vault alive for the whole action, even if the session
// drops it meanwhile.
std::shared_ptr<sync::SharedVault> vault_of(const framework::AppContext& context) {
    const Session* session = context.globals().find<Session>();
    return session != nullptr ? session->vault : nullptr;
}

void toast(CommandWindowView& window, framework::AppContext& context, const std::string& message) {
    vorlamen::window::show_toast(QString::fromStdString(message), std::nullopt, &window, context);
}

}  // namespace

ArchiveChoice archive_choice(const CommandWindow& window, std::span<const std::size_t> indexes) {
    ArchiveChoice choice;
    if (!window.entries) {
        return choice;
    }
    const EntryList& entries = *window.entries;
    std::vector<const ListEntry*> kept;
    for (const std::size_t index : indexes) {
        // An index past the end is dropped alone; the rest of the batch still counts.
        if (index >= entries.size()) {
            continue;
        }
        const ListEntry& entry = entries[index];
        if (entry.trashed || (entry.kind == account_key_kind && !entry.archived)) {
            continue;
        }
        kept.push_back(&entry);
    }
    choice.kept = kept.size();
    choice.archive = false;
    // One kept entry that is not archived turns the whole batch to archiving. For archived, live,
    // archived the flag becomes true, `ids` gets only the middle entry and `kept` is 3; for three
    // archived ones it stays false and all three go into `ids`.
    for (const ListEntry* entry : kept) {
        choice.archive = choice.archive || !entry->archived;
    }
    for (const ListEntry* entry : kept) {
        if (entry->archived != choice.archive) {
            choice.ids.push_back(entry->id);
        }
    }
    // With nothing kept the loop leaves false, so the default is put back and an empty choice
    // looks the same as the one returned without a list.
    if (kept.empty()) {
        choice.archive = true;
    }
    return choice;
}

std::size_t set_favorite_many(vault::VaultStore& store, std::span<const vault::ItemId> ids,
                              bool favorite) {
    return change_in_one_commit(store, ids, save_failed, [&](const vault::ItemId& id) {
        return change_item(store, id, [&](vault::Item& item) {
            // The item is read inside the running transaction, so an id listed twice is found
            // already marked the second time and counts once.
            if (item.favorite == favorite) {
                return false;
            }
            item.favorite = favorite;
            return true;
        });
    });
}

std::size_t set_archived_many(vault::VaultStore& store, std::span<const vault::ItemId> ids,
                              bool archive, std::int64_t now_ms) {
    return change_in_one_commit(store, ids, save_failed, [&](const vault::ItemId& id) {
        return change_item(store, id, [&](vault::Item& item) {
            // The present state is not looked at: an item already archived would get the new time
            // and count as changed. `archive_choice` therefore passes on only the ids whose state
            // differs.
            item.archived_at = archive ? std::optional<std::int64_t>(now_ms) : std::nullopt;
            return true;
        });
    });
}

std::optional<SelectionSummary> summarize_selection(const CommandWindow& window,
                                                    const ActionFlagsOf& flags_of) {
    const RebuildResult* shown = window.rebuild();
    if (window.scope == ListScope::Trash || window.entries == nullptr ||
        window.multi_selection.size() <= 1 || shown == nullptr || shown->list == nullptr) {
        return std::nullopt;
    }
    // The rows index the list they were built from; usually the window's own.
    const std::span<const ListEntry> listed = shown->list->entries();
    // When the rows were built from another list, `row.entry` is no index into `window.entries`;
    // the entry is then looked up there by id, and left out if it is gone.
    const bool own_list = shown->list.get() == window.entries.get();
    SelectionSummary summary;
    const std::size_t most = window.multi_selection.size();
    summary.entry_indexes.reserve(most);
    summary.favorite_ids.reserve(most);
    summary.edit_ids.reserve(most);
    std::size_t selected = 0;
    bool all_favorite = true;
    std::size_t archived = 0;
    std::size_t archivable = 0;
    for (const ListRow& row : window_rows(window)) {
        if (row.quick_action || row.entry >= listed.size()) {
            continue;
        }
        const ListEntry& entry = listed[row.entry];
        if (!window.multi_selection.contains(entry.id)) {
            continue;
        }
        // Counted before the lookups below, so an entry left out for unreadable flags still counts
        // as selected: two selected rows, one of them unreadable, give a summary with a single
        // index.
        ++selected;
        const std::optional<std::size_t> index =
            own_list ? std::optional<std::size_t>(row.entry) : window.entries->index_of(entry.id);
        if (!index) {
            continue;
        }
        const std::optional<details::ItemActionFlags> flags = flags_of(entry.id);
        if (!flags) {
            continue;
        }
        summary.entry_indexes.push_back(*index);
        if (!entry.trashed) {
            // An account key that is not archived enters neither count, so it cannot hold the
            // state at `SomeNot`: two archived items plus that key make 2 of 2, which is `All`.
            if (entry.kind != account_key_kind || entry.archived) {
                ++archivable;
                archived += entry.archived ? 1 : 0;
            }
            if (flags->access == 2 && entry.kind != account_key_kind) {
                summary.any_managed = true;
            }
        }
        if (details::item_offers(*flags, ItemAction::ToggleFavorite)) {
            summary.favorite_ids.push_back(entry.id);
            all_favorite = all_favorite && entry.favorite;
            // Tested only inside the favourite branch, which makes `edit_ids` a subset of
            // `favorite_ids` in the same order.
            if (flags->account_role == 2 && flags->access != 0) {
                summary.edit_ids.push_back(entry.id);
            }
        }
        if (details::item_offers(*flags, ItemAction::Move)) {
            // Set before the rule is tested, so `any_move` can be true while `move_ids` is empty.
            summary.any_move = true;
            if (flags->move_rule == 0) {
                summary.move_ids.push_back(entry.id);
            }
        }
    }
    // The selection may hold ids that no row shows. With three selected and one of them listed,
    // the size test at the top passes but there is still no bulk selection to describe.
    if (selected <= 1) {
        return std::nullopt;
    }
    // The flag starts true and is only ever lowered, so without the second test a selection in
    // which no item offers the favourite action would read as all marked.
    summary.all_favorite = all_favorite && !summary.favorite_ids.empty();
    summary.all_archived = archivable == 0          ? ArchiveState::None
                           : archived == archivable ? ArchiveState::All
                                                    : ArchiveState::SomeNot;
    return summary;
}

void favorite_many(CommandWindowView& window, framework::AppContext& context,
                   std::span<const vault::ItemId> ids, bool favorite) {
    const std::shared_ptr<sync::SharedVault> vault = vault_of(context);
    if (vault == nullptr) {
        return;
    }
    std::size_t changed = 0;
    {
        // The guard lives only in this block, so the lock is released before the notice, the sync
        // and the reload.
        auto guard = vault->lock();
        if (!guard) {
            return;
        }
        changed = set_favorite_many(guard->store(), ids, favorite);
    }
    notice_vault_change(context);
    if (changed == 0) {
        return;
    }
    syncing::sync_now(context);
    window.reload_vault_view();
    window.redraw();
    // The toast counts what was changed, not what was asked for: five ids of which two already had
    // the mark give 3.
    const std::string count = std::to_string(changed);
    if (favorite) {
        toast(window, context,
              changed == 1 ? i18n::translate("bulk.favoritedOne")
                           : i18n::translate("bulk.favorited", {{"count", count}}));
    } else {
        toast(window, context,
              changed == 1 ? i18n::translate("bulk.unfavoritedOne")
                           : i18n::translate("bulk.unfavorited", {{"count", count}}));
    }
}

void toggle_archive(CommandWindowView& window, framework::AppContext& context,
                    std::span<const std::size_t> indexes) {
    CommandWindow& record = window.record();
    const ArchiveChoice choice = archive_choice(record, indexes);
    if (choice.kept == 0) {
        return;
    }
    // A clock set before 1970 gives a negative time; the floor of 0 keeps that out of
    // `archived_at`.
    const std::int64_t now = std::max<std::int64_t>(platform::now_millis(), 0);
    const std::shared_ptr<sync::SharedVault> vault = vault_of(context);
    if (vault == nullptr) {
        return;
    }
    std::size_t changed = 0;
    if (!choice.ids.empty()) {
        auto guard = vault->lock();
        if (!guard) {
            return;
        }
        changed = set_archived_many(guard->store(), choice.ids, choice.archive, now);
    }
    notice_vault_change(context);
    if (changed == 0) {
        return;
    }
    // Reached only after a change, so a failed attempt leaves the selection in place for another
    // try.
    record.range_anchor.reset();
    record.multi_selection.clear();
    window.redraw();
    const std::string count = std::to_string(changed);
    // `kept` picks the wording and `changed` gives the number: with three kept entries of which
    // one still had to be archived, the counting toast says 1.
    if (choice.kept == 1) {
        toast(window, context,
              choice.archive ? i18n::translate("item.archivedToast")
                             : i18n::translate("item.unarchivedToast"));
    } else {
        toast(window, context,
              choice.archive ? i18n::translate("command.archivedMany", {{"count", count}})
                             : i18n::translate("command.unarchivedMany", {{"count", count}}));
    }
}

void toggle_favorite(framework::AppContext& context, const vault::ItemId& id) {
    const std::shared_ptr<sync::SharedVault> vault = vault_of(context);
    if (vault == nullptr) {
        return;
    }
    // Declared outside the block so that the result outlives the guard and a failure is logged
    // with the lock released. The starting value is replaced before it is read, as the only other
    // way out returns.
    std::expected<bool, vault::VaultError> changed = false;
    {
        auto guard = vault->lock();
        if (!guard) {
            return;
        }
        changed = change_item(guard->store(), id, [](vault::Item& item) {
            // Flips the mark just read from the store under the lock, not the one the list shows,
            // so a row that lags behind still toggles what is saved.
            item.favorite = !item.favorite;
            return true;
        });
    }
    notice_vault_change(context);
    if (!changed) {
        platform::log_failure(save_failed, changed.error().message());
    }
}

}  // namespace vorlamen::command
