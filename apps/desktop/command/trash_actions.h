#pragma once

// Moving items to the trash, the store half of the trash confirmation.

#include <cstddef>
#include <cstdint>
#include <span>

#include "command/command_window.h"
#include "vault/base/item_id.h"
#include "vault/store/vault_store.h"

namespace vorlamen::command {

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

}  // namespace vorlamen::command
