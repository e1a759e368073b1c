#pragma once

// Moving items to the trash, the store half of the trash confirmation.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>

#include "command/command_window.h"
#include "framework/app_context.h"
#include "sync/account/account_error.h"
#include "vault/base/item_id.h"
#include "vault/store/vault_store.h"

namespace vorlamen::command {

class CommandWindowView;

// Asks to move the entries at `indexes` to the trash: of those that point into the list, the live
// ones the account manages, but never the account's own key. Replaces any pending prompt with
// their ids, in list order, and the first one's title (its kind's name when it has none); true
// when a prompt was set, false (nothing changed) when none was left. The caller redraws.
bool ask_trash(CommandWindow& window, std::span<const std::size_t> indexes);

// Puts each of `ids` in the trash at `trashed_at` (Unix milliseconds), all in one commit. An item
// that cannot go (trashed or deleted meanwhile, a failing write) stays as it was, is logged as
// "vorlamen: could not move the item to the trash: <error>" and the others still go. Returns how
// many went; 0 when the commit failed. The caller holds the vault lock.
[[nodiscard]] std::size_t trash_items(vault::VaultStore& store, std::span<const vault::ItemId> ids,
                                      std::int64_t trashed_at);

// Asks to delete `id` for good: only for an entry in the trash that the account manages and that
// is not the account's own key. Closes the picker and the open menu and sets the prompt, titled
// as the entry (its kind's name without a title). False, with nothing changed, otherwise.
bool ask_delete_for_good(CommandWindow& window, const vault::ItemId& id);

// Runs the pending delete-for-good prompt: the prompt goes; while unlocked, an item the server
// never had is deleted here ("Deleted for good."), one it has is purged there in the background
// and `apply_purge_result` shows the outcome. A server row that cannot be read deletes nothing
// and is logged as "vorlamen: could not delete the item: <error>". An item whose purge is already
// under way starts nothing.
void confirm_delete_for_good(CommandWindowView& window, framework::AppContext& context);

// The end of a purge of `id`: "Deleted for good." or, for any failure (logged), the offline toast.
void apply_purge_result(CommandWindowView& window, framework::AppContext& context,
                        const vault::ItemId& id,
                        const std::expected<void, sync::AccountErrorKind>& result);

// Runs the pending trash prompt of `window`: the prompt goes; while unlocked its items go to the
// trash in one commit at one time (`trash_items`) and the vault change is noticed. When one
// went: the multi-selection and its anchor are cleared, a sync is asked for, and the toast says
// "In the trash for 30 days." for a one-item prompt, else how many went. When none went nothing
// else changes.
void confirm_trash(CommandWindowView& window, framework::AppContext& context);

// Takes item `id` out of the trash while unlocked ("vorlamen: could not restore the item: <error>"
// on a failure), notices the change and asks for a sync. True when it came back.
bool restore_item_from_trash(framework::AppContext& context, const vault::ItemId& id);

// The main action of a trashed entry: a copy in the account's items for an item whose owner
// deleted their account ("Copy made in your items."), else, for an item the account manages,
// back from the trash ("Restored from the trash."); nothing otherwise.
void restore_from_trash_or_duplicate(CommandWindowView& window, framework::AppContext& context,
                                     const ListEntry& entry);

}  // namespace vorlamen::command
