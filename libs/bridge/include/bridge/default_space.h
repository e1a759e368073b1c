#pragma once

// Where a login saved from the extension goes: the space whose rules ask for new items, when the
// account can put items there, else the personal vault.

#include <expected>

#include "bridge/app_message.h"
#include "vault/item/item.h"
#include "vault/store/vault_store.h"

namespace vorlamen::bridge {

// Records the first stored space with defaultToSpace on that the account can manage keys of as
// where the just-saved `item` is created on its first upload. No such space, or a key ring that
// does not read, leaves the item personal and succeeds silently. An item the server already has
// is `server` {"move_required"}; the other failures of the step map to one `BridgeError` each
// (offline and unknown server answers logged). Writes only the local store.
[[nodiscard]] std::expected<void, BridgeError> place_item_in_default_space(vault::VaultStore& store,
                                                                           const vault::Item& item);

}  // namespace vorlamen::bridge
