/*
 * Records a space for a new item when a verified space entry asks to be the default and its keys
 * can be managed here. The stored circles are loaded first, then the signers' keys, and the
 * entries verified with those keys are searched. When there is nothing to load, a load fails or no
 * space fits, the call succeeds and records nothing. A failure to record the space itself is
 * turned into a bridge error and returned.
 */
#include "bridge/default_space.h"

#include <algorithm>
#include <type_traits>

#include "bridge/vault_view.h"
#include "platform/log.h"
#include "sync/engine/item_destination.h"
#include "sync/keys/circle_cache.h"
#include "sync/keys/circle_entries.h"
#include "sync/records/identities.h"

namespace vorlamen::bridge {

namespace {

std::string uuid_text(const vault::IdBytes& id) {
    return vault::ItemId(id).to_string();
}

BridgeError bridge_error_from_client(const sync::ClientError& error) {
    return std::visit(
        [&](const auto& value) -> BridgeError {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, sync::ClientError::Api>) {
                return BridgeError::server(value.code);
            } else if constexpr (std::is_same_v<T, sync::ClientError::Network>) {
                // The description goes to the log because the returned error carries just the
                // Offline code.
                platform::log_failure("could not reach the server", value.description);
                return BridgeError::of(BridgeErrorCode::Offline);
            } else if constexpr (std::is_same_v<T, sync::ClientError::KeysChanged>) {
                return BridgeError::keys_changed(uuid_text(value.person));
            } else if constexpr (std::is_same_v<T, sync::ClientError::Unverified>) {
                return BridgeError::server("unverified");
            } else if constexpr (std::is_same_v<T, sync::ClientError::Closed>) {
                return BridgeError::of(BridgeErrorCode::NoVault);
            } else if constexpr (std::is_same_v<T, vault::VaultError>) {
                return bridge_error_from_vault(value);
            } else {
                // Kinds without a branch of their own end here, so a new one compiles and is
                // reported as an invalid response until it gets a branch.
                platform::log_failure("server error", error.message());
                return BridgeError::server("invalid_response");
            }
        },
        error.value());
}

}  // namespace

std::expected<void, BridgeError> place_item_in_default_space(vault::VaultStore& store,
                                                             const vault::Item& item) {
    // Only the spaces matter here: without one, the signers' keys are not read at all.
    auto circles = sync::load_stored_circles(store);
    // A failed load is treated like having no spaces, not as an error of the caller.
    if (!circles || circles->spaces.empty()) {
        return {};
    }
    auto signers = sync::load_signer_keys(store);
    if (!signers) {
        return {};
    }
    auto entries = sync::list_verified_circles(circles->spaces, {}, *signers);
    // A member, or an admin without the current grant, could not upload the item there.
    const auto space = std::ranges::find_if(entries.spaces, [](const sync::SpaceEntry& entry) {
        // If several spaces qualify, the first in the listed order is taken.
        return entry.default_to_space && entry.can_manage_keys;
    });
    if (space == entries.spaces.end()) {
        return {};
    }
    auto placed = sync::set_new_item_space(store, item.id, space->id);
    if (!placed) {
        return std::unexpected(bridge_error_from_client(placed.error()));
    }
    return {};
}

}  // namespace vorlamen::bridge
