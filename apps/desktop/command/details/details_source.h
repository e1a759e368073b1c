#pragma once

// The details page's reads through the session: each one takes the vault lock for one read and
// lets it go before anything is drawn.

#include <optional>

#include "command/details/details.h"
#include "command/list/row_codes.h"
#include "framework/app_context.h"
#include "platform/clock.h"
#include "sync/records/shared_vault.h"

namespace vorlamen::command::details {

// The current one-time code of a live item in `vault`: none when the vault is locked, the item
// is missing or in the trash, cannot be read or has no code. The decrypted item is wiped at once.
[[nodiscard]] std::optional<CurrentCode> read_current_code(sync::SharedVault& vault,
                                                           const vault::ItemId& id,
                                                           const platform::Clock& clock);

// `read_current_code` over the session's vault at each call (none while locked); `clock` must
// outlive the reader.
[[nodiscard]] ReadCurrentCode session_code_reader(framework::AppContext& context,
                                                  const platform::Clock& clock);

// Who keeps a copy of an item and for whom the user holds it, from the backup state (both
// absent without one).
[[nodiscard]] ShareSummary share_summary(const framework::AppContext& context,
                                         const vault::ItemId& id);

// The action flags of `id` under the session's vault lock, through `cache` (its entries hold for
// one vault and change count). None while locked (the cache is then emptied) or when the item
// cannot be read (logged once per item and store state).
[[nodiscard]] std::optional<ItemActionFlags> item_action_flags(framework::AppContext& context,
                                                               ActionFlagsCache& cache,
                                                               const vault::ItemId& id);

// Whether `item_action_flags` of `id` answers now without waiting for the vault's lock: true
// when `cache` holds them for the store as it is, when the lock was free (they are read into
// `cache` then) or when there is nothing to read; false while another thread holds the vault.
[[nodiscard]] bool action_flags_at_hand(framework::AppContext& context, ActionFlagsCache& cache,
                                        const vault::ItemId& id);

// The page's reads over the session of `context`, which must outlive it. `region` is the region
// phone numbers without "+" are read in.
[[nodiscard]] DetailsSource session_details_source(framework::AppContext& context,
                                                   const platform::Clock& clock,
                                                   std::string region = {});

}  // namespace vorlamen::command::details
