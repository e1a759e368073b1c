/*
 * Prepares new keys for spaces and groups, and sends them for groups. A rotation raises the key
 * epoch by one, draws a fresh secret, wraps it for each person who should hold it, signs every
 * grant and grants the listed items to the new public key. Both kinds first list the items and
 * bring stored rows up to date without holding the vault, then build everything under a single
 * lock. For a space the caller receives the request body along with the secret; rotate_group_keys
 * runs all the steps for a group and posts the result.
 */
#include "sync/spaces/space_rotation.h"

#include <algorithm>
#include <utility>

#include "sync/keys/key_ring.h"
#include "sync/keys/pushed_items.h"
#include "sync/records/identities.h"
#include "sync/records/people.h"
#include "vault/base/encoding.h"
#include "vault/base/item_id.h"
#include "vault/crypto/epoch_key.h"
#include "vault/crypto/key_wrap.h"
#include "vault/crypto/statements.h"
#include "vault/store/pending.h"
#include "vault/store/server_rows.h"

namespace vorlamen::sync {
namespace {

// Callers append "/items" or "/rotate" to this, so it ends without a slash.
std::string group_path(const vault::IdBytes& group_id) {
    return "v1/groups/" + uuid_text(group_id);
}

// A new 32-byte secret at `epoch`; Vault(Random) when the source fails.
std::expected<vault::EpochKey, ClientError> new_secret(std::uint64_t epoch,
                                                       platform::RandomSource& random) {
    // The buffer gets its full length here because the random source writes into it through a span
    // of key_bytes.
    vault::EpochKey key{vault::SecretBytes(vault::key_bytes), epoch};
    if (!platform::random_bytes(std::span(key.key.data(), vault::key_bytes), random)) {
        return std::unexpected(ClientError(vault::VaultError(vault::VaultErrorKind::Random)));
    }
    return key;
}

// Derives the X25519 public half from the secret bytes alone; the epoch plays no part, so
// statements that carry the public key have to name the epoch themselves.
vault::PublicKey public_key_of(const vault::EpochKey& key) {
    return vault::x25519_public_key(vault::KeyView(key.key.data(), vault::key_bytes));
}

// Starting from an explicit array makes an empty list of grants come out as [], where a
// default-made JSON value would be null.
nlohmann::ordered_json item_grants_value(const std::vector<CircleItemGrant>& grants) {
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    for (const CircleItemGrant& grant : grants) {
        items.push_back(circle_item_grant_value(grant));
    }
    return items;
}

}  // namespace

// Checks one item from the server and writes it to the store. Success does not promise that the
// row was written: an item with a pending content change, or one the store calls stale, also ends
// without an error.
std::expected<void, ClientError> store_fetched_item(SharedVault& vault, const ApiClient& client,
                                                    std::string_view token, const ItemJson& item,
                                                    std::stop_token cancel) {
    // A set keeps the two ids in order, each once.
    const std::set<vault::IdBytes> people{item.author_id, item.access.granted_by};
    // The people behind the author's and the granter's signatures are fetched before the lock,
    // because this call is given the shared vault and may wait on the network. Their keys are then
    // there for load_signer_keys to load.
    auto known = fetch_unknown_people(vault, client, token, people, std::move(cancel));
    if (!known) {
        return std::unexpected(std::move(known.error()));
    }
    auto guard = vault.lock();
    if (!guard) {
        return std::unexpected(std::move(guard.error()));
    }
    vault::VaultStore& store = guard->store();
    auto signers = load_signer_keys(store);
    if (!signers) {
        return std::unexpected(std::move(signers.error()));
    }
    auto row = check_server_item_version(item, *signers, store.account().id);
    if (!row) {
        return std::unexpected(std::move(row.error()));
    }
    // A content change made here and still pending takes precedence, so the server's row is left
    // out instead of being written beneath it.
    auto pending = vault::is_pending(store, vault::PendingChange::content(row->id));
    if (!pending) {
        return std::unexpected(ClientError(std::move(pending.error())));
    }
    if (*pending) {
        return {};
    }
    auto stored = vault::upsert_server_item(store, *row, false);
    // StaleVersion means the store turned this version down in favour of what it has. For a
    // catch-up that is a normal outcome, so only other failures are passed on.
    if (!stored && stored.error().kind() != vault::VaultErrorKind::StaleVersion) {
        return std::unexpected(ClientError(std::move(stored.error())));
    }
    return {};
}

// Works in two passes: the first compares all listed items with the stored rows under the lock,
// the second fetches those that differ, one at a time, with the lock released.
std::expected<void, ClientError> catch_up_listed_items(SharedVault& vault, const ApiClient& client,
                                                       std::string_view token,
                                                       std::span<const ListedItemJson> items,
                                                       std::stop_token cancel) {
    // Declared outside the block so that it outlives the guard. store_fetched_item locks the vault
    // itself, so fetching inside the block would ask for a lock that is already held.
    std::vector<vault::ItemId> behind;
    {
        auto guard = vault.lock();
        if (!guard) {
            return std::unexpected(std::move(guard.error()));
        }
        // One snapshot for the walk: a read on its own takes and drops the file's lock every time.
        auto reading = guard->store().read_transaction();
        if (!reading) {
            return std::unexpected(ClientError(std::move(reading.error())));
        }
        for (const ListedItemJson& listed : items) {
            const vault::ItemId id(listed.item_id);
            auto row = vault::read_server_item(guard->store(), id);
            if (!row) {
                return std::unexpected(ClientError(std::move(row.error())));
            }
            // An item is behind when it has no row or its epoch differs in either direction. With
            // 4 listed, a stored 3 or 5 is fetched again, while a stored 4 is left alone whatever
            // else may have changed.
            if (!*row || (*row)->key_epoch != listed.key_epoch) {
                behind.push_back(id);
            }
        }
        // Nothing was written: this only ends the snapshot.
        if (auto ended = reading->commit(); !ended) {
            return std::unexpected(ClientError(std::move(ended.error())));
        }
    }
    for (const vault::ItemId& id : behind) {
        auto item = fetch_server_item(client, token, id, cancel);
        if (!item) {
            return std::unexpected(std::move(item.error()));
        }
        // Another item than the one asked for would be stored under a listing it is not in.
        if (item->id != id.bytes()) {
            return std::unexpected(ClientError::InvalidResponse{});
        }
        // Each item is stored on its own, so a failure partway leaves the earlier ones in place,
        // and a later call can find them matching and pass over them.
        auto stored = store_fetched_item(vault, client, token, *item, cancel);
        if (!stored) {
            return std::unexpected(std::move(stored.error()));
        }
    }
    return {};
}

// Builds the request that moves a space to its next key, without posting it. `recipients` are the
// people who get the new secret, and groups in `excluded` get no grant to it. The caller receives
// the secret beside the body, because the body carries it only in wrapped form.
std::expected<SpaceRotation, ClientError> prepare_space_rotation(
    const ApiClient& client, const ServerSession& session, SharedVault& vault,
    const SpaceDetail& space, std::span<const vault::IdBytes> recipients,
    const std::set<vault::IdBytes>& excluded, platform::RandomSource& random) {
    const vault::IdBytes& space_id = space.space.id;
    auto listed = list_circle_items(client, session.token.view(), space_path(space_id) + "/items");
    if (!listed) {
        return std::unexpected(std::move(listed.error()));
    }
    // The items are regranted from stored rows further down, so rows at another epoch than the
    // listed one are replaced before that.
    auto caught_up = catch_up_listed_items(vault, client, session.token.view(), listed->items);
    if (!caught_up) {
        return std::unexpected(std::move(caught_up.error()));
    }

    // From the ring to the finished body under one hold, so that neither the ring nor the
    // stored rows change under the rotation.
    auto guard = vault.lock();
    if (!guard) {
        return std::unexpected(std::move(guard.error()));
    }
    auto ring = unlock_circle_keys(*guard);
    if (!ring) {
        return std::unexpected(std::move(ring.error()));
    }
    // Taken from the SpaceDetail the caller passed in, not read again, so that detail has to be
    // current. A space at epoch 4 gets 5, and the same 5 goes into the secret, each statement and
    // the body.
    const std::uint64_t epoch = space.space.key_epoch + 1;
    auto secret = new_secret(epoch, random);
    if (!secret) {
        return std::unexpected(std::move(secret.error()));
    }
    const vault::PublicKey public_key = public_key_of(*secret);
    // Both references point into `ring`, which therefore has to stay alive and in place until the
    // last signature is made.
    const vault::SigningKey& signer = ring->keyset().signing_key;
    const vault::IdBytes& own_id = ring->account_id();

    nlohmann::ordered_json admins = nlohmann::ordered_json::array();
    for (const vault::IdBytes& recipient : recipients) {
        // A recipient whose keys cannot be had ends the rotation; nobody is left out quietly,
        // since that person would lose access without the caller knowing.
        auto keys = member_identity_keys(guard->store(), session.identity_epoch, recipient);
        if (!keys) {
            return std::unexpected(std::move(keys.error()));
        }
        auto wrapped = vault::wrap_org_key(*secret, space_id, recipient, keys->identity_epoch,
                                           keys->encryption_public_key);
        if (!wrapped) {
            return std::unexpected(ClientError(std::move(wrapped.error())));
        }
        // The statement names the space, the epoch, the recipient with their identity epoch, the
        // wrapped bytes and the signer. A grant made for one recipient therefore does not verify
        // when presented for another.
        const vault::Signature signature = vault::sign_statement(
            signer, vault::org_key_grant_transcript(space_id, epoch, recipient,
                                                    keys->identity_epoch, *wrapped, own_id));
        // nlohmann turns a braced list into an object when each entry is a pair that starts with a
        // string, so every entry here must keep that form or the result becomes an array.
        admins.push_back({{"userId", uuid_text(recipient)},
                          {"wrappedKey", vault::encode_base64url(wrapped->to_blob())},
                          {"signature", vault::encode_base64url(signature)}});
    }

    // The groups keep their own keys. What changes is the space key they are wrapped for, so that
    // whoever holds the new space secret can still open them.
    nlohmann::ordered_json groups = nlohmann::ordered_json::array();
    const vault::TeamKeyHolder space_holder{vault::TeamKeyHolder::Kind::Org, space_id};
    const auto regrant_group = [&](const GroupDetail& group,
                                   bool optional) -> std::expected<void, ClientError> {
        if (excluded.contains(group.id)) {
            return {};
        }
        const vault::EpochKey* group_key = ring->group_key(group.id);
        // A missing key is an error for an ordinary group, because dropping its grant would cut
        // the space off from it. For `everyone` the absence is accepted and the grant left out.
        if (group_key == nullptr) {
            if (optional) {
                return {};
            }
            return std::unexpected(ClientError::InvalidResponse{});
        }
        // Two epochs meet here. With a group at 2 and a space going from 4 to 5, the wrapped key
        // is the group's epoch 2 key, the holder epoch is 5, and "keyEpoch" in the body says 2.
        auto wrapped = vault::wrap_team_key(*group_key, group.id, space_holder, epoch, public_key);
        if (!wrapped) {
            return std::unexpected(ClientError(std::move(wrapped.error())));
        }
        const vault::Signature signature = vault::sign_statement(
            signer, vault::team_key_grant_transcript(group.id, group_key->epoch, space_holder,
                                                     epoch, *wrapped, own_id));
        groups.push_back({{"groupId", uuid_text(group.id)},
                          {"keyEpoch", group_key->epoch},
                          {"wrappedKey", vault::encode_base64url(wrapped->to_blob())},
                          {"signature", vault::encode_base64url(signature)}});
        return {};
    };
    for (const GroupDetail& group : space.groups) {
        auto granted = regrant_group(group, false);
        if (!granted) {
            return std::unexpected(std::move(granted.error()));
        }
    }
    if (space.everyone) {
        auto granted = regrant_group(*space.everyone, true);
        if (!granted) {
            return std::unexpected(std::move(granted.error()));
        }
    }

    // The ring still holds the keys the items were granted under; the new public key is what they
    // are granted to. The space is given Manage on them, whereas build_group_rotation passes no
    // permission and takes the default.
    auto items = regrant_circle_items(guard->store(), *ring, listed->items,
                                      {vault::OwnerRef::Kind::Org, space_id}, epoch, public_key,
                                      vault::ItemPermission::Manage);
    if (!items) {
        return std::unexpected(std::move(items.error()));
    }
    // Binds the new public key to this space and epoch under the signer's key, so it cannot be
    // presented as the key of another space or epoch.
    const vault::Signature public_key_signature = vault::sign_statement(
        signer, vault::org_public_key_transcript(space_id, epoch, public_key));
    SpaceRotation rotation;
    rotation.body = {{"keyEpoch", epoch},
                     {"publicKey", vault::encode_base64url(public_key)},
                     {"publicKeySignature", vault::encode_base64url(public_key_signature)},
                     {"admins", std::move(admins)},
                     {"groups", std::move(groups)},
                     {"items", item_grants_value(*items)}};
    // The key is moved out only now, after the public key and all the wraps were made from it;
    // `secret` must not be used past this point.
    rotation.secret = std::move(secret->key);
    rotation.key_epoch = epoch;
    return rotation;
}

// Finds which space a group belongs to and returns the group's current state with the space's key
// details, which build_group_rotation needs. The stored entry is used just to learn the space id;
// everything else comes from a fresh fetch.
std::expected<PreparedGroup, ClientError> prepare_group_rotation(const ApiClient& client,
                                                                 const ServerSession& session,
                                                                 SharedVault& vault,
                                                                 const vault::IdBytes& group_id) {
    // Copied out so that the lock ends with the block: fetch_space locks the vault itself and
    // talks to the server.
    vault::IdBytes space_id{};
    {
        auto guard = vault.lock();
        if (!guard) {
            return std::unexpected(std::move(guard.error()));
        }
        auto entry = find_group_entry(guard->store(), group_id);
        if (!entry) {
            return std::unexpected(std::move(entry.error()));
        }
        space_id = entry->space_id;
    }
    auto space = fetch_space(client, session.token.view(), vault, space_id);
    if (!space) {
        return std::unexpected(std::move(space.error()));
    }
    // The everyone group is not among `groups`, so it is tried second. An id found in neither
    // place means the stored entry and the server's answer disagree.
    const auto found = std::find_if(space->groups.begin(), space->groups.end(),
                                    [&](const GroupDetail& g) { return g.id == group_id; });
    PreparedGroup prepared;
    if (found != space->groups.end()) {
        prepared.group = *found;
    } else if (space->everyone && space->everyone->id == group_id) {
        prepared.group = *space->everyone;
    } else {
        return std::unexpected(ClientError::InvalidResponse{});
    }
    // The group's new secret is also wrapped for the space, at the epoch and public key the space
    // has now.
    prepared.space_id = space->space.id;
    prepared.space_key_epoch = space->space.key_epoch;
    prepared.space_public_key = space->space.public_key;
    return prepared;
}

// Lays out a finished rotation as the request body. The space's own grant goes under "spaceKey"
// and not among "members", as its holder is a space and has no user id.
nlohmann::ordered_json group_rotation_value(const GroupRotation& rotation) {
    nlohmann::ordered_json members = nlohmann::ordered_json::array();
    for (const GroupMemberGrant& grant : rotation.members) {
        members.push_back({{"userId", uuid_text(grant.user_id)},
                           {"wrappedKey", vault::encode_base64url(grant.wrapped_key.to_blob())},
                           {"signature", vault::encode_base64url(grant.signature)}});
    }
    return {{"groupId", uuid_text(rotation.group_id)},
            {"keyEpoch", rotation.key_epoch},
            {"publicKey", vault::encode_base64url(rotation.public_key)},
            {"publicKeySignature", vault::encode_base64url(rotation.public_key_signature)},
            {"spaceKey",
             {{"wrappedKey", vault::encode_base64url(rotation.space_wrapped_key.to_blob())},
              {"signature", vault::encode_base64url(rotation.space_signature)}}},
            {"members", std::move(members)},
            {"items", item_grants_value(rotation.items)}};
}

// `members` alone decides who receives the new secret; the member list inside `prepared` is not
// consulted. A caller removing or adding someone passes the changed list here, and a person
// missing from it gets no grant.
std::expected<GroupRotation, ClientError> build_group_rotation(
    const ApiClient& client, const ServerSession& session, SharedVault& vault,
    const PreparedGroup& prepared, std::span<const vault::IdBytes> members,
    platform::RandomSource& random) {
    const vault::IdBytes& group_id = prepared.group.id;
    auto listed = list_circle_items(client, session.token.view(), group_path(group_id) + "/items");
    if (!listed) {
        return std::unexpected(std::move(listed.error()));
    }
    auto caught_up = catch_up_listed_items(vault, client, session.token.view(), listed->items);
    if (!caught_up) {
        return std::unexpected(std::move(caught_up.error()));
    }
    // Held until the return, so the ring, the members' keys and the item rows all come from the
    // same state of the store.
    auto guard = vault.lock();
    if (!guard) {
        return std::unexpected(std::move(guard.error()));
    }
    auto ring = unlock_circle_keys(*guard);
    if (!ring) {
        return std::unexpected(std::move(ring.error()));
    }
    GroupRotation rotation;
    rotation.group_id = group_id;
    // A group prepared at epoch 2 is rotated to 3. The space's epoch does not move and is used
    // below as it was prepared.
    rotation.key_epoch = prepared.group.key_epoch + 1;
    auto secret = new_secret(rotation.key_epoch, random);
    if (!secret) {
        return std::unexpected(std::move(secret.error()));
    }
    rotation.public_key = public_key_of(*secret);
    const vault::SigningKey& signer = ring->keyset().signing_key;
    const vault::IdBytes& own_id = ring->account_id();

    for (const vault::IdBytes& member : members) {
        auto keys = member_identity_keys(guard->store(), session.identity_epoch, member);
        if (!keys) {
            return std::unexpected(std::move(keys.error()));
        }
        // For a person the holder epoch is that of their identity, since their identity's
        // encryption key is what the secret is wrapped for.
        const vault::TeamKeyHolder holder{vault::TeamKeyHolder::Kind::User, member};
        auto wrapped = vault::wrap_team_key(*secret, group_id, holder, keys->identity_epoch,
                                            keys->encryption_public_key);
        if (!wrapped) {
            return std::unexpected(ClientError(std::move(wrapped.error())));
        }
        const vault::Signature signature = vault::sign_statement(
            signer, vault::team_key_grant_transcript(group_id, rotation.key_epoch, holder,
                                                     keys->identity_epoch, *wrapped, own_id));
        // The wrapped key is moved after the signature was made over it; the other way round would
        // sign an emptied value.
        rotation.members.push_back({member, std::move(*wrapped), signature});
    }

    // Wraps the same secret once more with the space as holder, so that holders of the space key
    // can reach the group without being members of it.
    const vault::TeamKeyHolder space_holder{vault::TeamKeyHolder::Kind::Org, prepared.space_id};
    auto space_wrapped = vault::wrap_team_key(*secret, group_id, space_holder,
                                              prepared.space_key_epoch, prepared.space_public_key);
    if (!space_wrapped) {
        return std::unexpected(ClientError(std::move(space_wrapped.error())));
    }
    // Has to come before the move that follows, because the statement covers the wrapped bytes.
    rotation.space_signature = vault::sign_statement(
        signer, vault::team_key_grant_transcript(group_id, rotation.key_epoch, space_holder,
                                                 prepared.space_key_epoch, *space_wrapped, own_id));
    rotation.space_wrapped_key = std::move(*space_wrapped);

    auto items = regrant_circle_items(guard->store(), *ring, listed->items,
                                      {vault::OwnerRef::Kind::Team, group_id}, rotation.key_epoch,
                                      rotation.public_key);
    if (!items) {
        return std::unexpected(std::move(items.error()));
    }
    rotation.items = std::move(*items);
    rotation.public_key_signature = vault::sign_statement(
        signer,
        vault::team_public_key_transcript(group_id, rotation.key_epoch, rotation.public_key));
    return rotation;
}

// Gives a group a new key while keeping its membership: everyone in the freshly fetched group
// receives the new secret. The steps must run in this order, as each one feeds the next, and
// nothing reaches the server as a rotation until the last.
std::expected<void, ClientError> rotate_group_keys(const ApiClient& client,
                                                   const ServerSession& session, SharedVault& vault,
                                                   const vault::IdBytes& group_id,
                                                   platform::RandomSource& random) {
    auto prepared = prepare_group_rotation(client, session, vault, group_id);
    if (!prepared) {
        return std::unexpected(std::move(prepared.error()));
    }
    std::vector<vault::IdBytes> members;
    members.reserve(prepared->group.members.size());
    for (const GroupMember& member : prepared->group.members) {
        members.push_back(member.user_id);
    }
    auto rotation = build_group_rotation(client, session, vault, *prepared, members, random);
    if (!rotation) {
        return std::unexpected(std::move(rotation.error()));
    }
    // Only public keys, wrapped keys and signatures are posted. The plain secret ended with
    // build_group_rotation, and the new group key is not written to the store here.
    auto sent = send_json(client, Method::Post, group_path(group_id) + "/rotate",
                          session.token.view(), group_rotation_value(*rotation));
    if (!sent) {
        return std::unexpected(std::move(sent.error()));
    }
    return {};
}

}  // namespace vorlamen::sync
