/*
 * Builds and sends the requests that move an item from the account into a space, or out of a space
 * to the account or another space. Each attempt fetches what it needs from the server, builds a
 * signed body under the vault lock and posts it after the lock is released. Moving in keeps the
 * item key and wraps it for the space, while moving out passes through rekey_item. Both entry
 * points at the end run their attempt under with_sync_rule, which puts a sync round before or
 * between attempts.
 */
#include "sync/sharing/item_moves.h"

#include <algorithm>
#include <set>
#include <utility>

#include "sync/engine/item_destination.h"
#include "sync/engine/item_push.h"
#include "sync/engine/item_rekey.h"
#include "sync/engine/push_bodies.h"
#include "sync/engine/push_preparation.h"
#include "sync/engine/sync_round.h"
#include "sync/records/identities.h"
#include "sync/records/people.h"
#include "vault/crypto/hpke.h"
#include "vault/crypto/item_crypto.h"
#include "vault/crypto/key_wrap.h"
#include "vault/crypto/statements.h"
#include "vault/store/items.h"
#include "vault/store/server_rows.h"

namespace vorlamen::sync {
namespace {

using Json = nlohmann::ordered_json;

std::unexpected<ClientError> invalid() {
    return std::unexpected(ClientError(ClientError::InvalidResponse{}));
}

// Wraps a vault error as a ClientError; the client's own errors are passed on without it.
template <class T>
std::unexpected<ClientError> failed(T&& error) {
    return std::unexpected(ClientError(std::forward<T>(error)));
}

// A space without an everyone group gives no epoch at all, which stays distinct from epoch 0 in
// the circles check.
std::optional<std::uint64_t> everyone_epoch(const SpaceDetail& space) {
    if (!space.everyone) {
        return std::nullopt;
    }
    return space.everyone->key_epoch;
}

// The set makes the ids sorted and unique. move_into_space_body depends on the order for its
// binary search.
std::vector<vault::IdBytes> member_ids(const SpaceDetail& space) {
    std::set<vault::IdBytes> ids;
    for (const SpaceMember& member : space.members) {
        ids.insert(member.user_id);
    }
    return {ids.begin(), ids.end()};
}

// The local item sealed at `version` under `key`; the opened item and its JSON are wiped.
std::expected<vault::Bytes, ClientError> seal_local_item(vault::VaultStore& store,
                                                         const ItemKey& key,
                                                         const vault::ItemId& item_id,
                                                         std::uint64_t version,
                                                         platform::RandomSource& random) {
    auto item = vault::read_item(store, item_id);
    if (!item) {
        return failed(std::move(item.error()));
    }
    auto json = item->to_canonical_json();
    if (!json) {
        return failed(std::move(json.error()));
    }
    // The version goes into the seal and is needed again to open it, so the caller has to sign and
    // send the same number it passed here.
    auto sealed = vault::seal_item(key, item_id, version, *json, random);
    if (!sealed) {
        return failed(std::move(sealed.error()));
    }
    return std::move(*sealed);
}

// Matches on the status alone, so a 409 made locally, such as the one in send_move, counts like
// one from the server.
bool is_conflict_status(const ClientError& error) noexcept {
    const auto* api = error.get_if<ClientError::Api>();
    return api != nullptr && api->status == 409;
}

// Sends a prepared move and sorts its answer.
std::expected<ItemJson, ClientError> send_move(const ApiClient& client, std::string_view token,
                                               const std::string& path,
                                               const vault::ItemId& item_id, const Json& body) {
    auto request = client.authorized_request(Method::Post, path, token);
    if (!request) {
        return std::unexpected(std::move(request.error()));
    }
    request->json_body(body).allow_large_conflict();
    auto answer = push_item_content(client, *request);
    if (!answer) {
        return std::unexpected(std::move(answer.error()));
    }
    auto* accepted = std::get_if<PushAnswer::Accepted>(&answer->value);
    // An answer other than Accepted is turned into a 409 so that with_sync_rule sees a conflict
    // and can run a sync round after a first attempt.
    if (accepted == nullptr) {
        return std::unexpected(ClientError(ClientError::Api{409, "version_conflict"}));
    }
    // An answer about another item is InvalidResponse, not a 409, and therefore is not tried
    // again.
    if (vault::ItemId(accepted->item.id) != item_id) {
        return invalid();
    }
    return std::move(accepted->item);
}

// The sync rule of both moves: a round first when the item needs one, else after any 409 of an
// attempt with the circles check; never more than two attempts.
template <class Attempt>
std::expected<ItemJson, ClientError> with_sync_rule(SharedVault& vault, const ApiClient& client,
                                                    const ServerSession& session,
                                                    const vault::ItemId& item_id,
                                                    Attempt&& attempt) {
    // The lock is held only for the question and released before the attempt or the round, which
    // take the vault themselves. If a sync is needed, the path is round, then attempt(false). If
    // not, it is attempt(true), and only a 409 leads on to the round and attempt(false); a 409
    // from that last attempt goes to the caller.
    bool needs_sync = false;
    {
        auto guard = vault.lock();
        if (!guard) {
            return std::unexpected(std::move(guard.error()));
        }
        auto needs = item_needs_sync_before_move(guard->store(), item_id);
        if (!needs) {
            return std::unexpected(std::move(needs.error()));
        }
        needs_sync = *needs;
    }
    if (!needs_sync) {
        auto first = attempt(true);
        // Success and every error other than a 409 end here, since a sync round is the answer to a
        // conflict only.
        if (first || !is_conflict_status(first.error())) {
            return first;
        }
    }
    // When the round fails its error is returned and no further attempt is made on the old local
    // state.
    if (auto round = engine_sync(vault, client, session); !round) {
        return std::unexpected(std::move(round.error()));
    }
    return attempt(false);
}

}  // namespace

std::string move_path(const vault::ItemId& item_id) {
    return item_path(item_id) + "/move";
}

std::string move_out_path(const vault::ItemId& item_id) {
    return item_path(item_id) + "/move-out";
}

// Wraps the item key for the everyone group and signs a View grant over the same wrap, epochs and
// holder. The JSON names neither the group nor the level; those two stand only in the signed
// statement.
std::expected<Json, ClientError> everyone_access_grant(const ItemKey& item_key,
                                                       const vault::ItemId& item_id,
                                                       const GroupEntry& group,
                                                       const vault::IdBytes& account_id,
                                                       const vault::SigningKey& signing_key,
                                                       platform::RandomSource& random) {
    const vault::OwnerRef holder{vault::OwnerRef::Kind::Team, group.id};
    auto wrapped =
        vault::wrap_item_key(item_key, item_id, holder, group.key_epoch, group.public_key, random);
    if (!wrapped) {
        return failed(std::move(wrapped.error()));
    }
    Json grant;
    grant["granteeKeyEpoch"] = group.key_epoch;
    // The blob has to be taken before the statement below moves the wrapped key away.
    grant["wrappedKey"] = base64_json_value(wrapped->to_blob());
    const vault::Signature signature =
        vault::sign_item_access({item_id, account_id, item_key.epoch, group.key_epoch,
                                 std::move(*wrapped), holder, vault::ItemPermission::View},
                                signing_key);
    grant["signature"] = base64_json_value(signature);
    return grant;
}

// Builds the body that gives an item of the account to a space, under a lock the caller holds. The
// server copy supplies the base version, the local item supplies the content, and the access list
// decides whose direct rights are lowered. The item key itself does not change, so grants wrapped
// under it can be signed again without a new wrap.
std::expected<Json, ClientError> move_into_space_body(
    SharedVault::Guard& vault, const vault::ItemId& item_id, const SpaceDetail& space,
    const AccessListJson& access, bool check_circles, platform::RandomSource& random) {
    vault::VaultStore& store = vault.store();
    const vault::IdBytes& space_id = space.space.id;
    // Comes before the keys are unlocked, so a failed circles check ends the call with no ring
    // opened.
    if (auto current =
            check_circles_current(store, space_id, everyone_epoch(space), !check_circles);
        !current) {
        return std::unexpected(std::move(current.error()));
    }
    const std::vector<vault::IdBytes> members = member_ids(space);

    auto ring = unlock_circle_keys(vault);
    if (!ring) {
        return std::unexpected(std::move(ring.error()));
    }
    auto row = vault::read_server_item(store, item_id);
    if (!row) {
        return failed(std::move(row.error()));
    }
    // Without a server copy there is no base version to move from and no row to find the key for.
    if (!*row) {
        return invalid();
    }
    const vault::ServerItemRow& server = **row;
    const vault::IdBytes account_id = ring->account_id();
    // Only an item owned by this very account may take this path. One that a space owns leaves
    // through move_out_body.
    if (server.owner.kind != vault::ItemOwner::Kind::User || server.owner.id != account_id) {
        return std::unexpected(forbidden_error());
    }
    // The entries of this list are signed again below for item_id, so the list has to belong to
    // that item.
    if (vault::ItemId(access.item.id) != item_id) {
        return invalid();
    }
    auto item_key = ring->key_for(server);
    if (!item_key) {
        return std::unexpected(std::move(item_key.error()));
    }
    const vault::SigningKey& signing_key = ring->keyset().signing_key;
    const std::uint64_t key_epoch = item_key->epoch;
    // If the server copy is at version 7, the content is sealed and signed as 8 and the body sends
    // baseVersion 7 with version 8.
    const std::uint64_t version = server.version + 1;
    const vault::OwnerRef space_ref{vault::OwnerRef::Kind::Org, space_id};

    auto ciphertext = seal_local_item(store, *item_key, item_id, version, random);
    if (!ciphertext) {
        return std::unexpected(std::move(ciphertext.error()));
    }
    // The statement already names the space as owner, because it describes the version as it will
    // stand after the move.
    const vault::Signature signature = vault::sign_item_version(
        {*ciphertext, item_id, version, key_epoch, account_id, space_ref}, signing_key);

    auto wrapped = vault::wrap_item_key(*item_key, item_id, space_ref, space.space.key_epoch,
                                        space.space.public_key, random);
    if (!wrapped) {
        return failed(std::move(wrapped.error()));
    }
    Json space_access;
    space_access["granteeKeyEpoch"] = space.space.key_epoch;
    // Reads the wrap before the statement in the next step consumes it.
    space_access["wrappedKey"] = base64_json_value(wrapped->to_blob());
    space_access["signature"] = base64_json_value(
        vault::sign_item_access({item_id, account_id, key_epoch, space.space.key_epoch,
                                 std::move(*wrapped), space_ref, vault::ItemPermission::Manage},
                                signing_key));

    // Two layers: an outer error is a failed lookup and ends the move, while an empty inner value
    // means the space has no such group and the body goes without "everyoneAccess".
    auto everyone = everyone_group_entry(store, space_id);
    if (!everyone) {
        return std::unexpected(std::move(everyone.error()));
    }
    std::optional<Json> everyone_access;
    if (*everyone) {
        auto grant =
            everyone_access_grant(*item_key, item_id, **everyone, account_id, signing_key, random);
        if (!grant) {
            return std::unexpected(std::move(grant.error()));
        }
        everyone_access = std::move(*grant);
    }
    // The wraps are done and the remaining steps only sign, so the item key can go now while the
    // ring stays.
    item_key->key.clear();

    // People who hold a direct Manage grant but are not members of the space are lowered to Edit.
    // With members A and C and the entries A manage, B manage and C edit, only B gets a downgrade:
    // A is a member and C does not hold Manage.
    Json downgrades = Json::array();
    for (const EntryJson& entry : access.entries) {
        // The binary search needs the sorted ids that member_ids returns; an unsorted list could
        // miss a member and lower their grant.
        if (entry.grantee_type != "user" || entry.permission != "manage" ||
            std::ranges::binary_search(members, entry.grantee_id)) {
            continue;
        }
        auto split = vault::split_wrapped_key(entry.wrapped_key);
        // A wrap that can't be split fails the whole move; skipping it would leave that person's
        // Manage grant out of the downgrades.
        if (!split) {
            return invalid();
        }
        Json downgrade;
        downgrade["granteeId"] = uuid_text(entry.grantee_id);
        // The person's existing wrap and both of its epochs are signed again as they are. Only the
        // level in the statement differs, so the body needs just an id and a signature.
        downgrade["signature"] = base64_json_value(vault::sign_item_access(
            {item_id, account_id, entry.item_key_epoch, entry.grantee_key_epoch, std::move(*split),
             vault::OwnerRef{vault::OwnerRef::Kind::User, entry.grantee_id},
             vault::ItemPermission::Edit},
            signing_key));
        downgrades.push_back(std::move(downgrade));
    }
    // signing_key is a reference into the ring's keyset, so the ring may be dropped only after the
    // last signature above.
    ring->drop();

    Json body;
    body["baseVersion"] = server.version;
    body["version"] = version;
    body["keyEpoch"] = key_epoch;
    body["ciphertext"] = base64_json_value(*ciphertext);
    body["signature"] = base64_json_value(signature);
    body["spaceId"] = uuid_text(space_id);
    body["spaceAccess"] = std::move(space_access);
    body["downgrades"] = std::move(downgrades);
    if (everyone_access) {
        body["everyoneAccess"] = std::move(*everyone_access);
    }
    return body;
}

// Builds the body that takes an item out of its space, to another space or, with no destination,
// to the account. It seals the local content as a prepared push under the current key, then gives
// that to rekey_item with the new owner, the access list and the versions. The caller holds the
// lock.
std::expected<Json, ClientError> move_out_body(
    SharedVault::Guard& vault, const vault::ItemId& item_id,
    const std::optional<SpaceDetail>& destination, const AccessListJson& access,
    const std::vector<VersionJson>& versions, std::uint64_t account_key_epoch, bool check_circles) {
    vault::VaultStore& store = vault.store();
    // A move to the account has no destination space, so there are no circles to check.
    if (destination) {
        if (auto current = check_circles_current(store, destination->space.id,
                                                 everyone_epoch(*destination), !check_circles);
            !current) {
            return std::unexpected(std::move(current.error()));
        }
    }
    PreparedPush prepared;
    vault::IdBytes account_id{};
    {
        // The ring and the current item key live only in this block; what outlasts it is the
        // account id and the prepared push.
        auto ring = unlock_circle_keys(vault);
        if (!ring) {
            return std::unexpected(std::move(ring.error()));
        }
        account_id = ring->account_id();
        auto row = vault::read_server_item(store, item_id);
        if (!row) {
            return failed(std::move(row.error()));
        }
        if (!*row) {
            return invalid();
        }
        const vault::ServerItemRow& server = **row;
        // Refuses three cases: the item is not owned by a space, the destination is the space it
        // is already in, or the account's level is not Manage. With Edit in space S a move to T is
        // forbidden, and with Manage in S a move to S is forbidden too.
        if (server.owner.kind != vault::ItemOwner::Kind::Space ||
            (destination && destination->space.id == server.owner.id) ||
            server.level != vault::ItemPermission::Manage) {
            return std::unexpected(forbidden_error());
        }
        auto item_key = ring->key_for(server);
        if (!item_key) {
            return std::unexpected(std::move(item_key.error()));
        }
        // Still sealed under the current key, whose epoch is recorded in prepared for rekey_item.
        auto ciphertext = seal_local_item(store, *item_key, item_id, server.version + 1,
                                          platform::system_random());
        if (!ciphertext) {
            return std::unexpected(std::move(ciphertext.error()));
        }
        prepared.key_epoch = item_key->epoch;
        prepared.ciphertext = std::move(*ciphertext);
        prepared.base_version = server.version;
        prepared.version = server.version + 1;
        // Has to stay last, because server refers into this row and the lines above read their
        // versions through it.
        prepared.server = std::move(**row);
    }

    // Exactly one kind of owner is filled in. Only a space brings keys and members with it; for
    // the account the id read from the ring is enough.
    NewOwner owner;
    if (destination) {
        owner.kind = vault::ItemOwner::Kind::Space;
        owner.id = destination->space.id;
        owner.space = NewOwner::SpaceKeys{destination->space.public_key,
                                          destination->space.key_epoch, member_ids(*destination)};
    } else {
        owner.kind = vault::ItemOwner::Kind::User;
        owner.id = account_id;
    }
    auto rekeyed = rekey_item(vault, prepared, access, versions, account_key_epoch, owner);
    if (!rekeyed) {
        return std::unexpected(std::move(rekeyed.error()));
    }
    Json body = write_item_push_body(*rekeyed);
    // A body without "spaceId" is the form used for a move to the account.
    if (destination) {
        body["spaceId"] = uuid_text(destination->space.id);
    }
    return body;
}

// One attempt at moving in. Both fetches finish before the lock is taken, so the vault is not held
// across their requests.
std::expected<ItemJson, ClientError> move_item_into_space(
    SharedVault& vault, const ApiClient& client, std::string_view token,
    const vault::ItemId& item_id, const vault::IdBytes& space_id, bool check_circles) {
    auto space = fetch_space(client, token, vault, space_id);
    if (!space) {
        return std::unexpected(std::move(space.error()));
    }
    auto access = fetch_item_access(client, token, item_id);
    if (!access) {
        return std::unexpected(std::move(access.error()));
    }
    Json body;
    {
        auto guard = vault.lock();
        if (!guard) {
            return std::unexpected(std::move(guard.error()));
        }
        auto built = move_into_space_body(*guard, item_id, *space, *access, check_circles);
        if (!built) {
            return std::unexpected(std::move(built.error()));
        }
        body = std::move(*built);
    }
    // The guard's block has ended, so other users of the vault are not kept waiting for the
    // server's answer.
    return send_move(client, token, move_path(item_id), item_id, body);
}

// One attempt at moving out. Identities have to be in the store before the body is built, so the
// listed people are remembered first, then the missing version signers are fetched, and only then
// is the lock taken for move_out_body.
std::expected<ItemJson, ClientError> move_item_out_of_space(
    SharedVault& vault, const ApiClient& client, const ServerSession& session,
    const vault::ItemId& item_id, const std::optional<vault::IdBytes>& destination,
    bool check_circles) {
    // A view into the session's token, so the session has to outlive the whole call.
    const std::string_view token = session.token.view();
    std::optional<SpaceDetail> space;
    if (destination) {
        auto fetched = fetch_space(client, token, vault, *destination);
        if (!fetched) {
            return std::unexpected(std::move(fetched.error()));
        }
        space = std::move(*fetched);
    }
    auto access = fetch_item_access(client, token, item_id);
    if (!access) {
        return std::unexpected(std::move(access.error()));
    }
    auto versions = fetch_item_versions(client, token, item_id);
    if (!versions) {
        return std::unexpected(std::move(versions.error()));
    }

    // The people the new grants are wrapped for, trusted on first use; a record that fails its
    // check is passed over.
    std::vector<VerifiedPerson> listed;
    for (const PersonJson& record : access->people) {
        if (auto person = verify_identity(record)) {
            listed.push_back(std::move(*person));
        }
    }
    {
        auto guard = vault.lock();
        if (!guard) {
            return std::unexpected(std::move(guard.error()));
        }
        // The first identity that can't be stored ends the move, before a body is built or sent.
        for (const VerifiedPerson& person : listed) {
            if (auto status = remember_person_identity(guard->store(), person); !status) {
                return failed(std::move(status.error()));
            }
        }
    }
    std::set<vault::IdBytes> signers;
    for (const VersionJson& version : *versions) {
        signers.insert(version.signed_by.value_or(version.author_id));
    }
    // Takes the vault rather than a guard, so it runs between the two locked blocks and not inside
    // one.
    if (auto fetched = fetch_unknown_people(vault, client, token, signers); !fetched) {
        return std::unexpected(std::move(fetched.error()));
    }

    Json body;
    {
        auto guard = vault.lock();
        if (!guard) {
            return std::unexpected(std::move(guard.error()));
        }
        // The session's identity epoch is what move_out_body hands to rekey_item as the account's
        // key epoch.
        auto built = move_out_body(*guard, item_id, space, *access, *versions,
                                   session.identity_epoch, check_circles);
        if (!built) {
            return std::unexpected(std::move(built.error()));
        }
        body = std::move(*built);
    }
    return send_move(client, token, move_out_path(item_id), item_id, body);
}

std::expected<ItemJson, ClientError> move_items_to_space(SharedVault& vault,
                                                         const ApiClient& client,
                                                         const ServerSession& session,
                                                         const vault::ItemId& item_id,
                                                         const vault::IdBytes& space_id) {
    // The lambda can run twice. Each run fetches the space and the access list again and builds a
    // new body, so the second attempt sees what the sync round brought in.
    return with_sync_rule(vault, client, session, item_id, [&](bool check_circles) {
        return move_item_into_space(vault, client, session.token.view(), item_id, space_id,
                                    check_circles);
    });
}

std::expected<ItemJson, ClientError> move_items_out(
    SharedVault& vault, const ApiClient& client, const ServerSession& session,
    const vault::ItemId& item_id, const std::optional<vault::IdBytes>& destination) {
    // As above, a second run starts from fresh fetches, here including the item's versions. An
    // empty destination means the account itself.
    return with_sync_rule(vault, client, session, item_id, [&](bool check_circles) {
        return move_item_out_of_space(vault, client, session, item_id, destination, check_circles);
    });
}

}  // namespace vorlamen::sync
