/*
 * Moves items to the trash, restores them and deletes them for good. Trashing and deleting take
 * two steps: an ask function checks the entries and leaves a prompt on the window's record, and
 * the matching confirm function takes that prompt off and carries it out. Store calls run under
 * the vault lock in a narrow scope, and the change is announced after the lock is released. A
 * delete for good also depends on the server: an item it knows is purged there in the background,
 * others are deleted locally.
 */
#include "command/trash_move/trash_actions.h"

#include "account/accounts.h"
#include "base/i18n/translate.h"
#include "command/details/details_events.h"
#include "command/entries/entry_list.h"
#include "command/row_actions/one_commit.h"
#include "command/window/command_window_view.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "session/backup/api_task.h"
#include "session/session.h"
#include "session/sync/sync_triggers.h"
#include "sync/spaces/account_calls.h"
#include "vault/store/items.h"
#include "vault/store/server_rows.h"
#include "window/toast.h"

namespace vorlamen::command {

namespace {

// The account's own key: it can be archived back but never trashed.
constexpr std::uint8_t account_key_kind = 5;

// The vault comes back as a shared pointer, so it outlives a session change while a caller still
// works on it. Null means there is nothing to work on, and the callers here then stop.
std::shared_ptr<sync::SharedVault> vault_of(const framework::AppContext& context) {
    const Session* session = context.globals().find<Session>();
    return session != nullptr ? session->vault : nullptr;
}

void toast(CommandWindowView& window, framework::AppContext& context, const std::string& message) {
    vorlamen::window::show_toast(QString::fromStdString(message), std::nullopt, &window, context);
}

QString entry_title(const ListEntry& entry) {
    return entry.title.empty()
               ? QString::fromStdString(
                     i18n::kind_label(static_cast<vault::ContentKind>(entry.kind)))
               : QString::fromUtf8(entry.title.data(), static_cast<qsizetype>(entry.title.size()));
}

}  // namespace

// The prompt is built aside and stored at the end, so a refused request leaves an older prompt in
// place. With five entries, indexes 1, 3 and 9 and entry 1 already trashed, 9 is out of range and
// 1 is skipped: the prompt holds the id of entry 3 and its title.
bool ask_trash(CommandWindow& window, std::span<const std::size_t> indexes) {
    if (!window.entries) {
        return false;
    }
    const EntryList& entries = *window.entries;
    TrashPrompt prompt;
    const ListEntry* first = nullptr;
    for (const std::size_t index : indexes) {
        if (index >= entries.size()) {
            continue;
        }
        const ListEntry& entry = entries[index];
        if (entry.trashed || !entry.can_manage || entry.kind == account_key_kind) {
            continue;
        }
        if (first == nullptr) {
            first = &entry;
        }
        prompt.ids.push_back(entry.id);
    }
    if (first == nullptr) {
        return false;
    }
    prompt.title = entry_title(*first);
    window.trash_prompt = std::move(prompt);
    return true;
}

// The callback runs for one id and answers true when that item went, which is what the returned
// count is made of. An error is passed on rather than thrown, so one refused item need not stop
// the others.
std::size_t trash_items(vault::VaultStore& store, std::span<const vault::ItemId> ids,
                        std::int64_t trashed_at) {
    return change_in_one_commit(
        store, ids, "could not move the item to the trash",
        [&](const vault::ItemId& id) -> std::expected<bool, vault::VaultError> {
            if (auto trashed = vault::trash_item(store, id, trashed_at); !trashed) {
                return std::unexpected(trashed.error());
            }
            return true;
        });
}

// All checks come before the first write to the window, which is how a refusal leaves it
// unchanged. The conditions mirror ask_trash with the trashed test reversed.
bool ask_delete_for_good(CommandWindow& window, const vault::ItemId& id) {
    if (window.entries == nullptr) {
        return false;
    }
    const std::optional<std::size_t> index = window.entries->index_of(id);
    if (!index) {
        return false;
    }
    const ListEntry& entry = (*window.entries)[*index];
    if (!entry.trashed || !entry.can_manage || entry.kind == account_key_kind) {
        return false;
    }
    // The menu's task and subjects go along with the menu, so nothing left over from it acts on an
    // item while the prompt is up.
    window.picker.reset();
    window.open_menu.reset();
    window.menu_highlight.reset();
    window.menu_task.cancel();
    window.item_subject.reset();
    window.bulk_subject.reset();
    window.purge_prompt = PurgePrompt{id, entry_title(entry)};
    return true;
}

// Ends in one of three ways: a local delete when the server has no row for the item, a background
// purge when it has one, or no delete at all when that cannot be found out.
void confirm_delete_for_good(CommandWindowView& window, framework::AppContext& context) {
    CommandWindow& record = window.record();
    // The prompt is taken before anything else, so a second confirm finds none and no early return
    // below leaves it on screen.
    const std::optional<PurgePrompt> prompt = std::exchange(record.purge_prompt, std::nullopt);
    if (!prompt) {
        return;
    }
    window.redraw();
    const std::shared_ptr<sync::SharedVault> vault = vault_of(context);
    if (vault == nullptr) {
        return;
    }
    const vault::ItemId id = prompt->id;
    if (record.purge_tasks.contains(id)) {
        return;
    }
    // Holds three answers: true for a row known from the server, false for none, and an error when
    // the row could not be read. The error must not be treated as false, which would lead to the
    // local delete.
    std::expected<bool, vault::VaultError> on_server = false;
    {
        auto guard = vault->lock();
        if (!guard) {
            return;
        }
        auto row = vault::read_server_item(guard->store(), id);
        if (!row) {
            on_server = std::unexpected(row.error());
        } else {
            on_server = row->has_value();
        }
    }
    if (!on_server) {
        // Deleting here while the server may still hold the item would report a delete that
        // the next pull undoes.
        platform::log_failure("could not delete the item", on_server.error().message());
        return;
    }
    if (!*on_server) {
        std::expected<void, vault::VaultError> deleted;
        {
            auto guard = vault->lock();
            if (!guard) {
                return;
            }
            deleted = vault::delete_item_everywhere(guard->store(), id);
        }
        // Called once the guard is out of scope, so that code reacting to the change can lock the
        // vault. It also runs after a failed delete, before the error is looked at.
        notice_vault_change(context);
        if (!deleted) {
            platform::log_failure("could not delete the item", deleted.error().message());
            return;
        }
        toast(window, context, i18n::translate("trash.deleted"));
        return;
    }
    const std::shared_ptr<sync::AccountService> service = account_service(context.globals());
    if (service == nullptr) {
        // A missing account service is reported as being offline, through the same path as a
        // failed purge.
        apply_purge_result(
            window, context, id,
            std::unexpected(sync::AccountErrorKind(sync::AccountErrorKind::Offline{})));
        return;
    }
    // The call captures the service, the vault and a copy of the id, so it depends neither on the
    // window nor on the session staying as they are.
    backup::AccountFuture<void> future = backup::on_api_runtime<void>(
        service, [service, vault, id] { return sync::purge_item(*service, vault, id); });
    QPointer<CommandWindowView> shown(&window);
    // The stored future does double duty: it keeps the purge's continuation and marks the id as
    // busy for the contains check above.
    record.purge_tasks[id] = std::move(future).then(
        &window, [shown, &context, id](framework::TaskResult<backup::AccountResult<void>> result) {
            if (shown.isNull()) {
                return;
            }
            // Erased on success and failure alike, so that a failed purge can be asked for again.
            shown->record().purge_tasks.erase(id);
            apply_purge_result(*shown, context, id, backup::settled(std::move(result)));
        });
}

// The exact error goes to the log alone; the user sees the same toast for every kind of failure.
void apply_purge_result(CommandWindowView& window, framework::AppContext& context,
                        const vault::ItemId& /*id*/,
                        const std::expected<void, sync::AccountErrorKind>& result) {
    if (result) {
        toast(window, context, i18n::translate("trash.deleted"));
        return;
    }
    platform::log_failure("could not delete the item", result.error().debug());
    toast(window, context, i18n::translate("trash.offline"));
}

void confirm_trash(CommandWindowView& window, framework::AppContext& context) {
    CommandWindow& record = window.record();
    // Taken off the record first, so confirming twice trashes once.
    const std::optional<TrashPrompt> prompt = std::exchange(record.trash_prompt, std::nullopt);
    if (!prompt) {
        return;
    }
    window.redraw();
    // One time for the whole batch, read before the lock is waited for. A clock before 1970 would
    // give a negative value, which becomes 0.
    const std::int64_t now = std::max<std::int64_t>(platform::now_millis(), 0);
    const std::shared_ptr<sync::SharedVault> vault = vault_of(context);
    if (vault == nullptr) {
        return;
    }
    std::size_t moved = 0;
    {
        auto guard = vault->lock();
        if (!guard) {
            return;
        }
        moved = trash_items(guard->store(), prompt->ids, now);
    }
    // Announced even when nothing moved; the selection, the sync and the toast below need at least
    // one moved item.
    notice_vault_change(context);
    if (moved == 0) {
        return;
    }
    // The trashed rows were the selection, so neither it nor the anchor of a range may go on
    // pointing at them.
    record.range_anchor.reset();
    record.multi_selection.clear();
    syncing::sync_now(context);
    window.redraw();
    // The wording follows how many were asked for, the number how many went: with three ids of
    // which one failed, the plural text is used with 2.
    const std::string count = std::to_string(moved);
    toast(window, context,
          prompt->ids.size() == 1 ? i18n::translate("trash.moved")
                                  : i18n::translate("command.trashedMany", {{"count", count}}));
}

// Every way it can fail gives false: no vault, no lock, or an error from the store. Only the last
// one is logged.
bool restore_item_from_trash(framework::AppContext& context, const vault::ItemId& id) {
    const std::shared_ptr<sync::SharedVault> vault = vault_of(context);
    if (vault == nullptr) {
        return false;
    }
    std::expected<void, vault::VaultError> restored;
    {
        auto guard = vault->lock();
        if (!guard) {
            return false;
        }
        restored = vault::restore_item(guard->store(), id);
    }
    notice_vault_change(context);
    if (!restored) {
        platform::log_failure("could not restore the item", restored.error().message());
        return false;
    }
    // Reached after a successful restore alone, so a failure asks for no sync.
    syncing::sync_now(context);
    return true;
}

// An entry whose owner deleted their account is copied instead of restored, and can_manage plays
// no part in that. For the others a restore that is not allowed or fails shows no toast.
void restore_from_trash_or_duplicate(CommandWindowView& window, framework::AppContext& context,
                                     const ListEntry& entry) {
    if (!entry.owner_deleted) {
        if (entry.can_manage && restore_item_from_trash(context, entry.id)) {
            toast(window, context, i18n::translate("trash.restored"));
        }
        return;
    }
    if (!details::duplicate_item(context, entry.id)) {
        return;
    }
    toast(window, context, i18n::translate("trash.duplicated"));
}

}  // namespace vorlamen::command
