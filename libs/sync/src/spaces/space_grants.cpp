/*
 * Passes existing space, group and item keys on to other people or groups. Each grant follows the
 * same path: find the key in the unlocked ring, wrap it for the receiver's public key, then sign
 * key epoch, receiver epoch and wrapped copy with the own signing key. The member functions do
 * this under the vault lock and send the result after releasing it. The item function only
 * computes grants from a listing and leaves sending them to its caller. The JSON builders turn
 * finished grants into request fields.
 */
#include "sync/spaces/space_grants.h"

#include <algorithm>
#include <utility>

#include "space_specs.h"
#include "sync/client/answer.h"
#include "sync/records/identities.h"
#include "sync/spaces/spaces.h"
#include "vault/base/encoding.h"
#include "vault/crypto/key_wrap.h"
#include "vault/crypto/statements.h"
#include "vault/store/server_rows.h"

namespace vorlamen::sync {

// Serves group keys as well as space keys. The receiver's identity epoch is signed but not written
// here.
nlohmann::ordered_json space_key_grant_value(const SpaceKeyGrant& grant) {
    return {{"keyEpoch", grant.key_epoch},
            {"wrappedKey", vault::encode_base64url(grant.wrapped_key.to_blob())},
            {"signature", vault::encode_base64url(grant.signature)}};
}

// Needs the lock held by the caller. The key's epoch is taken from the ring, not assumed: with a
// space key at epoch 3 and a member at identity epoch 2, the signature covers both and the grant
// reports epoch 3.
std::expected<SpaceKeyGrant, ClientError> wrap_space_key_for(SharedVault::Guard& vault,
                                                             std::uint64_t own_identity_epoch,
                                                             const vault::IdBytes& space_id,
                                                             const vault::IdBytes& member_id) {
    auto ring = unlock_circle_keys(vault);
    if (!ring) {
        return std::unexpected(std::move(ring.error()));
    }
    const vault::EpochKey* space_key = ring->space_key(space_id);
    // Without the space key there is nothing to pass on. The 403 is made locally; no server was
    // asked.
    if (space_key == nullptr) {
        return std::unexpected(ClientError::Api{403, "forbidden"});
    }
    auto member = member_identity_keys(vault.store(), own_identity_epoch, member_id);
    if (!member) {
        return std::unexpected(std::move(member.error()));
    }
    auto wrapped = vault::wrap_org_key(*space_key, space_id, member_id, member->identity_epoch,
                                       member->encryption_public_key);
    if (!wrapped) {
        return std::unexpected(ClientError(std::move(wrapped.error())));
    }
    // The member receives the key, while the ring's own account, given last, is the one that
    // vouches for it.
    const vault::Signature signature = vault::sign_statement(
        ring->keyset().signing_key,
        vault::org_key_grant_transcript(space_id, space_key->epoch, member_id,
                                        member->identity_epoch, *wrapped, ring->account_id()));
    // The ciphertext may be moved out only now, because the signature above reads it.
    return SpaceKeyGrant{space_key->epoch, std::move(*wrapped), signature};
}

// Limits the lock to the wrapping: the guard ends with this call, so the caller can send the grant
// without holding it.
std::expected<SpaceKeyGrant, ClientError> spaces_locked_call(SharedVault& vault,
                                                             std::uint64_t own_identity_epoch,
                                                             const vault::IdBytes& space_id,
                                                             const vault::IdBytes& member_id) {
    auto guard = vault.lock();
    if (!guard) {
        return std::unexpected(std::move(guard.error()));
    }
    return wrap_space_key_for(*guard, own_identity_epoch, space_id, member_id);
}

// Gives a space key to someone who is already a member. The space is fetched before the lock is
// taken, since fetch_space works on the shared vault itself.
std::expected<void, ClientError> grant_member_space_key(const ApiClient& client,
                                                        const ServerSession& session,
                                                        SharedVault& vault,
                                                        const vault::IdBytes& space_id,
                                                        const vault::IdBytes& member_id) {
    auto space = fetch_space(client, session.token.view(), vault, space_id);
    if (!space) {
        return std::unexpected(std::move(space.error()));
    }
    // The request has to state a role along with the key. Taking it from the freshly fetched
    // member list repeats the present role instead of changing it.
    const auto member = std::find_if(space->members.begin(), space->members.end(),
                                     [&](const SpaceMember& m) { return m.user_id == member_id; });
    if (member == space->members.end()) {
        return std::unexpected(ClientError::InvalidResponse{});
    }
    auto grant = spaces_locked_call(vault, session.identity_epoch, space_id, member_id);
    if (!grant) {
        return std::unexpected(std::move(grant.error()));
    }
    const nlohmann::ordered_json body{{"role", vault::space_role_name(member->role)},
                                      {"key", space_key_grant_value(*grant)}};
    auto sent =
        send_json(client, Method::Put, space_path(space_id) + "/members/" + uuid_text(member_id),
                  session.token.view(), body);
    if (!sent) {
        return std::unexpected(std::move(sent.error()));
    }
    return {};
}

// Adds a person to a group or sets their role, sending the group key along in both cases. The
// steps mirror wrap_space_key_for, but the receiver is named by a holder with a kind.
std::expected<void, ClientError> set_group_member(const ApiClient& client,
                                                  const ServerSession& session, SharedVault& vault,
                                                  const vault::IdBytes& group_id,
                                                  const vault::IdBytes& user_id, GroupRole role) {
    // Needed because the body knows two words only: without this check, None would be sent as
    // "member".
    if (role == GroupRole::None) {
        return std::unexpected(ClientError::InvalidResponse{});
    }
    // Filled at the end of the locked block. Every other way out of that block returns, so it can
    // be read below without a check.
    std::optional<SpaceKeyGrant> grant;
    {
        auto guard = vault.lock();
        if (!guard) {
            return std::unexpected(std::move(guard.error()));
        }
        auto ring = unlock_circle_keys(*guard);
        if (!ring) {
            return std::unexpected(std::move(ring.error()));
        }
        const vault::EpochKey* group_key = ring->group_key(group_id);
        if (group_key == nullptr) {
            return std::unexpected(ClientError::Api{403, "forbidden"});
        }
        auto person = member_identity_keys(guard->store(), session.identity_epoch, user_id);
        if (!person) {
            return std::unexpected(std::move(person.error()));
        }
        const vault::TeamKeyHolder holder{vault::TeamKeyHolder::Kind::User, user_id};
        auto wrapped = vault::wrap_team_key(*group_key, group_id, holder, person->identity_epoch,
                                            person->encryption_public_key);
        if (!wrapped) {
            return std::unexpected(ClientError(std::move(wrapped.error())));
        }
        const vault::Signature signature = vault::sign_statement(
            ring->keyset().signing_key,
            vault::team_key_grant_transcript(group_id, group_key->epoch, holder,
                                             person->identity_epoch, *wrapped, ring->account_id()));
        // The epoch stored here is the group key's, despite the type's name.
        grant.emplace(SpaceKeyGrant{group_key->epoch, std::move(*wrapped), signature});
    }
    const nlohmann::ordered_json body{{"role", role == GroupRole::Manager ? "manager" : "member"},
                                      {"key", space_key_grant_value(*grant)}};
    auto sent = send_json(client, Method::Put,
                          "v1/groups/" + uuid_text(group_id) + "/members/" + uuid_text(user_id),
                          session.token.view(), body);
    if (!sent) {
        return std::unexpected(std::move(sent.error()));
    }
    return {};
}

nlohmann::ordered_json circle_item_grant_value(const CircleItemGrant& grant) {
    return {{"itemId", uuid_text(grant.item_id.bytes())},
            {"itemKeyEpoch", grant.item_key_epoch},
            {"wrappedKey", vault::encode_base64url(grant.wrapped_key.to_blob())},
            {"signature", vault::encode_base64url(grant.signature)}};
}

// The caller chooses the path, so any listing with this answer format can be read. The stop token
// is handed on to the sending step and lets the caller cancel it.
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

// Makes one grant per listed item, in the listing's order. It is all or nothing: the first failure
// drops the grants made so far, and an empty listing gives an empty result.
std::expected<std::vector<CircleItemGrant>, ClientError> regrant_circle_items(
    vault::VaultStore& store, const KeyRing& ring, std::span<const ListedItemJson> items,
    const vault::OwnerRef& grantee, std::uint64_t grantee_key_epoch,
    vault::PublicKeyView grantee_public_key, std::optional<vault::ItemPermission> replacement) {
    // One snapshot for the walk: a read on its own takes and drops the file's lock every time.
    auto reading = store.read_transaction();
    if (!reading) {
        return std::unexpected(ClientError(std::move(reading.error())));
    }
    std::vector<CircleItemGrant> grants;
    grants.reserve(items.size());
    for (const ListedItemJson& listed : items) {
        const vault::ItemId item_id(listed.item_id);
        auto row = vault::read_server_item(store, item_id);
        if (!row) {
            return std::unexpected(ClientError(std::move(row.error())));
        }
        // An item the server lists but the store lacks cannot be granted, since its key is found
        // through the stored row.
        if (!*row) {
            return std::unexpected(ClientError::InvalidResponse{});
        }
        auto key = ring.key_for(**row);
        if (!key) {
            return std::unexpected(ClientError::InvalidResponse{});
        }
        // Both sides must mean the same item key. If the listing says epoch 5 and the ring still
        // yields epoch 4, the call ends with a local 409 instead of granting an outdated key.
        if (key->epoch != listed.key_epoch) {
            return std::unexpected(ClientError::Api{409, "stale_key"});
        }
        // A replacement applies to all items, and the listed text is then not parsed at all.
        // Otherwise each item keeps its listed permission, and text that cannot be parsed ends the
        // call.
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
        // The permission is signed but is not part of the grant's JSON, so the caller has to send
        // the same permission by other means.
        const vault::Signature signature =
            vault::sign_item_access({item_id, ring.account_id(), key->epoch, grantee_key_epoch,
                                     *wrapped, grantee, *permission},
                                    ring.keyset().signing_key);
        grants.push_back(CircleItemGrant{item_id, key->epoch, std::move(*wrapped), signature});
    }
    // Nothing was written: this only ends the snapshot.
    if (auto ended = reading->commit(); !ended) {
        return std::unexpected(ClientError(std::move(ended.error())));
    }
    return grants;
}

}  // namespace vorlamen::sync
