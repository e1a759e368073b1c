/*
 * Decides whether an item may be given a space or moved, from the vault's own rows and pending
 * changes. Refusals are made here without a request, as API errors with a status and code, so a
 * caller can handle them like a server's refusal.
 */
#include "sync/engine/item_destination.h"

#include <utility>

#include "sync/keys/key_ring.h"
#include "vault/store/items.h"
#include "vault/store/pending.h"
#include "vault/store/server_rows.h"

namespace vorlamen::sync {

ClientError stale_circles_error() {
    return ClientError::Api{409, "stale_circles"};
}

ClientError forbidden_error() {
    return ClientError::Api{403, "forbidden"};
}

std::expected<void, ClientError> set_new_item_space(vault::VaultStore& store,
                                                    const vault::ItemId& item_id,
                                                    const std::optional<vault::IdBytes>& space_id) {
    auto row = vault::read_server_item(store, item_id);
    if (!row) {
        return std::unexpected(ClientError(std::move(row.error())));
    }
    // A server copy means the item is no longer new, so its space cannot simply be set and the
    // caller is told to move it.
    if (row->has_value()) {
        return std::unexpected(ClientError::Api{409, "move_required"});
    }
    if (auto set = vault::set_item_destination(store.conn(), item_id, space_id); !set) {
        return std::unexpected(ClientError(std::move(set.error())));
    }
    return {};
}

std::expected<bool, ClientError> item_needs_sync_before_move(vault::VaultStore& store,
                                                             const vault::ItemId& item_id) {
    // The first queued content, trash or restore change answers true, before the server row is
    // read.
    for (const vault::PendingChange& change :
         {vault::PendingChange::content(item_id), vault::PendingChange::trash(item_id),
          vault::PendingChange::restore(item_id)}) {
        auto pending = vault::is_pending(store, change);
        if (!pending) {
            return std::unexpected(ClientError(std::move(pending.error())));
        }
        if (*pending) {
            return true;
        }
    }
    auto row = vault::read_server_item(store, item_id);
    if (!row) {
        return std::unexpected(ClientError(std::move(row.error())));
    }
    // An item without a server copy, or one whose rekey is pending, must sync first too.
    return !row->has_value() || (*row)->rekey_pending;
}

std::expected<void, ClientError> check_circles_current(
    vault::VaultStore& store, const vault::IdBytes& space_id,
    std::optional<std::uint64_t> details_everyone_epoch, bool skip) {
    if (skip) {
        return {};
    }
    auto everyone = everyone_group_entry(store, space_id);
    if (!everyone) {
        return std::unexpected(std::move(everyone.error()));
    }
    // Neither side knowing an everyone group counts as current. A group known to one side only is
    // stale, and so are unequal epochs, such as 4 in the store against 5 in the details.
    if (!everyone->has_value() && !details_everyone_epoch) {
        return {};
    }
    if (everyone->has_value() && details_everyone_epoch &&
        (*everyone)->key_epoch == *details_everyone_epoch) {
        return {};
    }
    return std::unexpected(stale_circles_error());
}

}  // namespace vorlamen::sync
