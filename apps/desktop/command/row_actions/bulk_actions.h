#pragma once

// Favouriting and archiving many items at once, the store half of the bulk menu's rows and the
// archive key.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "command/command_window.h"
#include "framework/app_context.h"
#include "vault/base/item_id.h"
#include "vault/store/vault_store.h"

namespace vorlamen::command {

class CommandWindowView;

// The action flags of an item; none when they cannot be read.
using ActionFlagsOf =
    std::function<std::optional<details::ItemActionFlags>(const vault::ItemId& id)>;

// The multi-selection as the bulk actions see it, in row order: none in the trash or with at most
// one entry selected. An entry whose flags cannot be read is left out whole.
[[nodiscard]] std::optional<SelectionSummary> summarize_selection(const CommandWindow& window,
                                                                  const ActionFlagsOf& flags_of);

// What archiving the entries at `indexes` does: of those that point into the list, the live ones,
// the account's own key only when it is archived (it may come back, never go). Archive when one
// kept entry is not archived, else bring them all back; `ids` are the kept entries not yet in
// that state, in list order; `kept` counts the kept entries (0: nothing to do).
struct ArchiveChoice {
    bool archive = true;
    std::vector<vault::ItemId> ids;
    std::size_t kept = 0;
};
[[nodiscard]] ArchiveChoice archive_choice(const CommandWindow& window,
                                           std::span<const std::size_t> indexes);

// Sets the favourite mark of each live item of `ids` to `favorite`, all in one commit; an item
// already marked so is neither saved nor counted. An item that cannot be read live or saved stays
// as it was and is logged as "vorlamen: could not save the item: <error>". Returns how many
// changed; 0 when the commit failed. The caller holds the vault lock.
[[nodiscard]] std::size_t set_favorite_many(vault::VaultStore& store,
                                            std::span<const vault::ItemId> ids, bool favorite);

// Archives each live item of `ids` at `now_ms` (Unix milliseconds) or, with `archive` false,
// brings it back to the list, all in one commit, each saved and counted. Failures as for
// `set_favorite_many`. The caller holds the vault lock.
[[nodiscard]] std::size_t set_archived_many(vault::VaultStore& store,
                                            std::span<const vault::ItemId> ids, bool archive,
                                            std::int64_t now_ms);

// The bulk favourite: `set_favorite_many` of `ids` to `favorite` while unlocked, then the change
// is noticed. When some changed: a sync, a reload of the list and the toast counting them; the
// selection stays.
void favorite_many(CommandWindowView& window, framework::AppContext& context,
                   std::span<const vault::ItemId> ids, bool favorite);

// Archives the entries at `indexes`, or brings them back, as `archive_choice` decides, while
// unlocked, then notices the change. When some changed: the multi-selection and its anchor are
// cleared and the toast names the one entry or counts the changed items. No sync is asked for:
// the change goes with the next round.
void toggle_archive(CommandWindowView& window, framework::AppContext& context,
                    std::span<const std::size_t> indexes);

// Flips the favourite mark of the live item `id` while unlocked ("vorlamen: could not save the
// item: <error>" on a failure) and notices the change; no toast, no sync.
void toggle_favorite(framework::AppContext& context, const vault::ItemId& id);

}  // namespace vorlamen::command
