/*
 * Lists a circle's items and prepares, for one grantee, a newly wrapped and signed grant of each
 * item's key. regrant_circle_items checks each listed item against the local store and the key
 * ring, and the first failure discards the whole batch. It sends nothing; circle_item_grant_value
 * gives the JSON form of a finished grant.
 */
#include "sync/space_grants.h"

#include <utility>

#include "answer.h"
#include "space_specs.h"
#include "vault/base/encoding.h"
#include "vault/crypto/key_wrap.h"
#include "vault/crypto/statements.h"
#include "vault/store/server_rows.h"

namespace vorlamen::sync {

// The permission and the grantee's key epoch are covered by the signature but are not fields here,
// so this value alone does not hold everything that was signed.
nlohmann::ordered_json circle_item_grant_value(const CircleItemGrant& grant) {
    return {{"itemId", uuid_text(grant.item_id.bytes())},
            {"itemKeyEpoch", grant.item_key_epoch},
            {"wrappedKey", vault::encode_base64url(grant.wrapped_key.to_blob())},
            {"signature", vault::encode_base64url(grant.signature)}};
}

std::expected<ListedItemsJson, ClientError> list_circle_items(const ApiClient& client,
                                                              std::string_view token,
                                                              std::string_view path,
                                                              std::stop_token cancel) {
    auto request = client.authorized_request(Method::Get, path, token);
    if (!request) {
        return std::unexpected(std::move(request.error()));
    }
    return detail::send_for_record<ListedItemsJson>(
        client, *request, detail::listed_items_json_spec, std::move(cancel));
}

std::expected<std::vector<CircleItemGrant>, ClientError> regrant_circle_items(
    vault::VaultStore& store, const KeyRing& ring, std::span<const ListedItemJson> items,
    const vault::OwnerRef& grantee, std::uint64_t grantee_key_epoch,
    vault::PublicKeyView grantee_public_key, std::optional<vault::ItemPermission> replacement) {
    std::vector<CircleItemGrant> grants;
    grants.reserve(items.size());
    for (const ListedItemJson& listed : items) {
        const vault::ItemId item_id(listed.item_id);
        auto row = vault::read_server_item(store, item_id);
        if (!row) {
            return std::unexpected(ClientError(std::move(row.error())));
        }
        // A listed item without a local row fails the call instead of being skipped, so a returned
        // vector has one grant per listed item, in the same order.
        if (!*row) {
            return std::unexpected(ClientError::InvalidResponse{});
        }
        auto key = ring.key_for(**row);
        if (!key) {
            return std::unexpected(ClientError::InvalidResponse{});
        }
        // With epoch 3 in the ring and 4 in the list, the call stops here. The 409 is made
        // locally, in the shape of a server conflict.
        if (key->epoch != listed.key_epoch) {
            return std::unexpected(ClientError::Api{409, "stale_key"});
        }
        // A replacement applies to all items, and the listed permission is then not parsed at all.
        const std::optional<vault::ItemPermission> permission =
            replacement ? replacement : vault::parse_item_permission(listed.permission);
        if (!permission) {
            return std::unexpected(ClientError::InvalidResponse{});
        }
        auto wrapped =
            vault::wrap_item_key(*key, item_id, grantee, grantee_key_epoch, grantee_public_key);
        if (!wrapped) {
            return std::unexpected(ClientError(std::move(wrapped.error())));
        }
        // Signed after wrapping because the signature covers the wrapped key, and before that key
        // is moved into the grant.
        const vault::Signature signature =
            vault::sign_item_access({item_id, ring.account_id(), key->epoch, grantee_key_epoch,
                                     *wrapped, grantee, *permission},
                                    ring.keyset().signing_key);
        grants.push_back(CircleItemGrant{item_id, key->epoch, std::move(*wrapped), signature});
    }
    return grants;
}

}  // namespace vorlamen::sync
