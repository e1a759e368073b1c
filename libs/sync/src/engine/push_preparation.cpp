/*
 * Turns the pending content change of one item into a sealed, signed push, or finds that there is
 * nothing to send. read_push decides this from the store inside one transaction: it may clear the
 * pending change, keep a view-only edit as a conflict, seal the next version of an item the server
 * already has, or gather the inputs of a new item. finish then seals a new item from those inputs
 * alone. prepare_item_push joins the two steps; given the SharedVault it holds the lock just for
 * the reading, given a Guard the caller's lock stays held throughout.
 */
#include "sync/engine/push_preparation.h"

#include <utility>
#include <variant>

#include <sodium.h>

#include "platform/log.h"
#include "sync/keys/key_ring.h"
#include "vault/base/sealed_box.h"
#include "vault/crypto/epoch_key.h"
#include "vault/crypto/item_crypto.h"
#include "vault/crypto/key_wrap.h"
#include "vault/crypto/public_key.h"
#include "vault/store/item_rows.h"
#include "vault/store/items.h"

namespace vorlamen::sync {
namespace {

using vault::VaultError;
using vault::VaultErrorKind;

// Returns the error of an expected `expr` as a ClientError, or binds its value to `name`.
#define PUSH_TRY(name, expr)                                                     \
    auto name##_or_error = (expr);                                               \
    if (!name##_or_error) {                                                      \
        return std::unexpected(ClientError(std::move(name##_or_error).error())); \
    }                                                                            \
    auto name = std::move(*name##_or_error)

// The result goes into the signed version statement, so this mapping is part of what gets signed:
// Space becomes Org, and any other kind becomes User.
vault::OwnerRef owner_ref_of(const vault::ItemOwner& owner) noexcept {
    return {owner.kind == vault::ItemOwner::Kind::Space ? vault::OwnerRef::Kind::Org
                                                        : vault::OwnerRef::Kind::User,
            owner.id};
}

// The view-only case: the edit stays on this device as its conflict row, the server's copy wins.
std::expected<void, VaultError> keep_view_only_edit(vault::VaultStore& store,
                                                    const vault::ServerItemRow& row,
                                                    const vault::SecretBytes& canonical) {
    // The three writes belong together: a cleared pending change without the conflict row would
    // lose the edit. Each error returns before the commit.
    auto transaction = store.transaction();
    if (!transaction) {
        return std::unexpected(std::move(transaction.error()));
    }
    if (auto cleared = vault::clear_pending(store, vault::PendingChange::content(row.id));
        !cleared) {
        return cleared;
    }
    if (auto stored = vault::upsert_server_item(store, row, false); !stored) {
        return stored;
    }
    // The conflict is recorded against row.version, the server version that wins over the edit.
    if (auto kept = vault::write_conflict(store, row.id, row.version, canonical); !kept) {
        return kept;
    }
    return transaction->commit();
}

}  // namespace

// Tells whether a decrypted text equals the expected one once its trailing spaces are dropped.
// {"a":1} followed by three spaces shrinks from 10 bytes to 7 and matches the 7 bytes of {"a":1}.
// Spaces at the end of `expected` are not dropped.
bool decrypted_text_matches(std::expected<vault::SecretBytes, VaultError> opened,
                            vault::ByteView expected) {
    // Text that does not open counts as different, so read_push goes on to push instead of
    // reporting an error.
    if (!opened) {
        return false;
    }
    const vault::SecretBytes plaintext = std::move(*opened);
    std::size_t length = plaintext.size();
    while (length > 0 && plaintext[length - 1] == ' ') {
        --length;
    }
    // The lengths are compared first, so sodium_memcmp stays within both buffers, and it is not
    // called for zero bytes.
    return length == expected.size() &&
           (length == 0 || sodium_memcmp(plaintext.data(), expected.data(), length) == 0);
}

namespace {

// `vault::initial_item_grant`, keeping the statement it signs in `signed_here`.
std::expected<vault::ItemGrant, vault::VaultError> signed_grant(
    const vault::EpochKey& item_key, const vault::ItemId& item_id, const vault::IdBytes& granted_by,
    const vault::OwnerRef& grantee, std::uint64_t grantee_key_epoch,
    vault::PublicKeyView grantee_public_key, const vault::SigningKey& granter,
    std::vector<OwnStatement>& signed_here) {
    // Wrapping comes first because the statement signed below covers the wrapped key.
    auto wrapped =
        vault::wrap_item_key(item_key, item_id, grantee, grantee_key_epoch, grantee_public_key);
    if (!wrapped) {
        return std::unexpected(wrapped.error());
    }
    // Grants made here give Manage. The grantee and the permission are part of the signed
    // statement but are not set in the returned ItemGrant, so whoever sends the grant has to place
    // it where both are understood.
    const vault::ItemAccessRecord access{item_id,
                                         granted_by,
                                         item_key.epoch,
                                         grantee_key_epoch,
                                         std::move(*wrapped),
                                         grantee,
                                         vault::ItemPermission::Manage};
    const vault::Transcript transcript = vault::item_access_transcript(access);
    const vault::Signature signature = vault::sign_statement(granter, transcript);
    // The statement's bytes are copied because the transcript ends with this call, while the list
    // belongs to the caller.
    signed_here.push_back({vault::Bytes(transcript.bytes().begin(), transcript.bytes().end()),
                           granter.public_key(), signature});
    return vault::ItemGrant{access.wrapped_key.to_blob(), grantee_key_epoch, signature};
}

// The body sealed under `item_key` at `prepared.version` and signed, with the sealed copy of an
// edit that lost a conflict.
std::expected<void, ClientError> seal_body(PreparedPush& prepared, const vault::EpochKey& item_key,
                                           const vault::ItemId& item_id,
                                           const vault::IdBytes& account_id,
                                           const vault::OwnerRef& owner,
                                           const vault::SecretBytes& canonical,
                                           const std::optional<vault::ConflictRow>& conflict,
                                           const vault::SigningKey& signing_key) {
    // The epoch is set before the transcript is built because the statement includes it. For the
    // same reason the caller must have set prepared.version before this call.
    prepared.key_epoch = item_key.epoch;
    PUSH_TRY(body, vault::seal_item(item_key, item_id, prepared.version, canonical));
    prepared.ciphertext = std::move(body);
    // The statement covers the ciphertext, so it can only be built after sealing. Changing the
    // ciphertext, version, epoch, account or owner afterwards would leave a signature that no
    // longer fits.
    const vault::Transcript version = vault::item_version_transcript(
        {prepared.ciphertext, item_id, prepared.version, prepared.key_epoch, account_id, owner});
    prepared.signature = vault::sign_statement(signing_key, version);
    prepared.signed_statements.push_back(
        {vault::Bytes(version.bytes().begin(), version.bytes().end()), signing_key.public_key(),
         prepared.signature});
    if (conflict) {
        // The losing edit is sealed under the same item key, but tied to conflict->base, the
        // version kept with it, and not to the new version of the body.
        PUSH_TRY(copy,
                 vault::seal_item_conflict(item_key, item_id, conflict->base, conflict->plaintext));
        // The ciphertext is moved into `sealed` before it is signed, so the statement has to read
        // it from there and no longer from `copy`.
        SealedConflict sealed{std::move(copy), conflict->base, {}};
        sealed.signature = vault::sign_item_conflict_version(
            {sealed.ciphertext, item_id, conflict->base, prepared.key_epoch, account_id, owner},
            signing_key);
        prepared.conflict = std::move(sealed);
    }
    return {};
}

// What a new item's push is made of, read from the store, with copies of the account's two
// secrets it signs and opens with: the sealing then needs neither the store nor its lock.
struct NewItemInputs {
    vault::ItemId item_id;
    vault::PendingEntry pending;
    std::optional<vault::ConflictRow> conflict;
    vault::SecretBytes canonical;
    vault::IdBytes account_id{};
    // Empty when the item goes to no space; the account itself is then the owner.
    std::optional<SpaceEntry> space;  // the space the item goes to
    vault::SecretBytes encryption_secret;
    vault::SigningKey signing_key;
};

// A new item's key, its grants (the account's own, and the space's when it goes to one) and its
// sealed, signed body.
std::expected<PreparedPush, ClientError> seal_new_item(const NewItemInputs& inputs,
                                                       std::uint64_t account_key_epoch) {
    PreparedPush prepared;
    prepared.pending = inputs.pending;
    prepared.had_conflict = inputs.conflict.has_value();
    // With no server copy to build on, the base is 0 and the first version 1, the same step of one
    // that read_push takes for a known item.
    prepared.base_version = 0;
    prepared.version = 1;
    PUSH_TRY(key, vault::new_item_key(1));
    const vault::OwnerRef self{vault::OwnerRef::Kind::User, inputs.account_id};
    // The inputs hold only the secret half of the account's key pair, so the public half is
    // derived from it to wrap the account's own grant. The view spans key_bytes bytes, which the
    // secret must have.
    const vault::PublicKey own_public =
        vault::x25519_public_key(vault::KeyView(inputs.encryption_secret.data(), vault::key_bytes));
    PUSH_TRY(own_grant,
             signed_grant(key, inputs.item_id, inputs.account_id, self, account_key_epoch,
                          own_public, inputs.signing_key, prepared.signed_statements));
    vault::OwnerRef owner = self;
    if (inputs.space) {
        // The owner has to change before seal_body runs, because the version statement signed
        // there names it.
        owner = {vault::OwnerRef::Kind::Org, inputs.space->id};
        PUSH_TRY(space_grant, signed_grant(key, inputs.item_id, inputs.account_id, owner,
                                           inputs.space->key_epoch, inputs.space->public_key,
                                           inputs.signing_key, prepared.signed_statements));
        // In a space, the space's grant is the owner access and the account's own grant becomes
        // the creator access. Without a space, the account's own grant is the owner access and no
        // creator access is set.
        prepared.owner_access = std::move(space_grant);
        prepared.creator_access = std::move(own_grant);
        prepared.destination = inputs.space->id;
    } else {
        prepared.owner_access = std::move(own_grant);
    }
    if (auto sealed = seal_body(prepared, key, inputs.item_id, inputs.account_id, owner,
                                inputs.canonical, inputs.conflict, inputs.signing_key);
        !sealed) {
        return std::unexpected(std::move(sealed.error()));
    }
    return prepared;
}

// What the store decides: nothing to push, a server copy's push made here, or a new item's
// inputs to seal.
using Reading = std::variant<std::optional<PreparedPush>, NewItemInputs>;

// The cases are tried in order, and each early return leaves the store settled for it: no pending
// change, item gone, view-only, new item, text already on the server. Only what remains is sealed
// here, as the next version of the server's copy.
std::expected<Reading, ClientError> read_push(SharedVault::Guard& vault,
                                              const vault::ItemId& item_id) {
    vault::VaultStore& store = vault.store();
    PUSH_TRY(change, vault::find_pending(store, vault::PendingChange::content(item_id)));
    if (!change) {
        return Reading(std::nullopt);
    }

    auto item = vault::read_item(store, item_id);
    if (!item) {
        // An item can be gone while its change is still listed. There is no content to push then,
        // so the change is cleared; any other read error is passed on.
        if (item.error().kind() != VaultErrorKind::ItemNotFound) {
            return std::unexpected(ClientError(std::move(item.error())));
        }
        if (auto cleared = vault::clear_pending(store, vault::PendingChange::content(item_id));
            !cleared) {
            return std::unexpected(ClientError(std::move(cleared.error())));
        }
        return Reading(std::nullopt);
    }

    const vault::IdBytes account_id = store.account().id;
    PUSH_TRY(held_keyset, store.keyset());
    const vault::Keyset& keyset = *held_keyset;
    PUSH_TRY(canonical, item->to_canonical_json());
    PUSH_TRY(server, vault::read_server_item(store, item_id));

    // Tested before a key is looked up or anything is sealed, so no push is built for an item the
    // account may only view.
    if (server && server->level == vault::ItemPermission::View) {
        if (auto kept = keep_view_only_edit(store, *server, canonical); !kept) {
            return std::unexpected(ClientError(std::move(kept.error())));
        }
        platform::log_sync_failure("an edit of a view-only item was not sent", item_id.to_string());
        return Reading(std::nullopt);
    }
    PUSH_TRY(conflict, vault::read_conflict(store, item_id));

    // Without a server copy the item is new. Its sealing is left to finish, so the inputs take
    // their own values and nothing in them refers to the store.
    if (!server) {
        PUSH_TRY(destination, vault::item_destination(store, item_id));
        std::optional<SpaceEntry> space;
        if (destination) {
            auto found = find_space_entry(store, *destination);
            if (!found) {
                return std::unexpected(std::move(found.error()));
            }
            space = std::move(*found);
        }
        return Reading(NewItemInputs{item_id, *change, std::move(conflict), std::move(canonical),
                                     account_id, std::move(space), keyset.encryption_secret,
                                     keyset.signing_key});
    }

    // Only a server copy needs the circles' keys: its item key may be wrapped for one of them.
    // A new item's push, the whole of a first sync, opens none.
    PUSH_TRY(ring, unlock_circle_keys(vault));
    auto key = ring.key_for(*server);
    if (!key) {
        return std::unexpected(std::move(key.error()));
    }
    // When the server's text equals the local one, a push would change nothing and the pending
    // change is cleared instead. A conflict rules out this shortcut, since its sealed copy still
    // has to go out.
    if (!conflict &&
        decrypted_text_matches(vault::open_item(*key, item_id, server->version, server->ciphertext),
                               canonical)) {
        if (auto cleared =
                vault::clear_pending_at_generation(store, change->change, change->generation);
            !cleared) {
            return std::unexpected(ClientError(std::move(cleared.error())));
        }
        return Reading(std::nullopt);
    }
    PreparedPush prepared;
    prepared.pending = *change;
    prepared.had_conflict = conflict.has_value();
    // With the server at version 4, the push names 4 as its base and 5 as its own version.
    prepared.base_version = server->version;
    prepared.version = server->version + 1;
    if (auto sealed = seal_body(prepared, *key, item_id, account_id, owner_ref_of(server->owner),
                                canonical, conflict, keyset.signing_key);
        !sealed) {
        return std::unexpected(std::move(sealed.error()));
    }
    // Moved only now, because the key lookup, the comparison, the version numbers and the owner
    // above still read from it.
    prepared.server = std::move(server);
    return Reading(std::optional<PreparedPush>(std::move(prepared)));
}

// `read_push` in one store transaction: its reads then share one file lock instead of taking
// and dropping it for every statement, and what it changes lands together.
std::expected<Reading, ClientError> read_push_at_once(SharedVault::Guard& vault,
                                                      const vault::ItemId& item_id) {
    PUSH_TRY(transaction, vault.store().transaction());
    auto reading = read_push(vault, item_id);
    if (!reading) {
        return reading;
    }
    // The commit is needed even when there is nothing to push, since read_push may have cleared
    // the change or written a conflict row on that path. If it fails, the reading is dropped and
    // no push goes out on the strength of it.
    if (auto committed = transaction.commit(); !committed) {
        return std::unexpected(ClientError(std::move(committed.error())));
    }
    return reading;
}

// Works without the store. A push for a known item is already sealed and passes through, as does
// an empty result; account_key_epoch matters only for a new item, whose own grant is wrapped for
// that epoch.
std::expected<std::optional<PreparedPush>, ClientError> finish(
    std::expected<Reading, ClientError> reading, std::uint64_t account_key_epoch) {
    if (!reading) {
        return std::unexpected(std::move(reading.error()));
    }
    if (auto* inputs = std::get_if<NewItemInputs>(&*reading)) {
        PUSH_TRY(prepared, seal_new_item(*inputs, account_key_epoch));
        return std::optional<PreparedPush>(std::move(prepared));
    }
    // The variant has just two alternatives, so once the new item is ruled out this get cannot
    // throw.
    return std::get<std::optional<PreparedPush>>(std::move(*reading));
}

}  // namespace

// For a caller that already holds the lock: it stays held while a new item is sealed too.
std::expected<std::optional<PreparedPush>, ClientError> prepare_item_push(
    SharedVault::Guard& vault, const vault::ItemId& item_id, std::uint64_t account_key_epoch) {
    return finish(read_push_at_once(vault, item_id), account_key_epoch);
}

std::expected<std::optional<PreparedPush>, ClientError> prepare_item_push(
    SharedVault& vault, const vault::ItemId& item_id, std::uint64_t account_key_epoch) {
    // The guard is local to the lambda, so it is destroyed when the reading returns and the lock
    // is free before finish seals a new item. Taking the guard in the function body instead would
    // hold the lock through the sealing.
    std::expected<Reading, ClientError> reading = [&]() -> std::expected<Reading, ClientError> {
        auto guard = vault.lock();
        if (!guard) {
            return std::unexpected(std::move(guard.error()));
        }
        return read_push_at_once(*guard, item_id);
    }();
    return finish(std::move(reading), account_key_epoch);
}

#undef PUSH_TRY

}  // namespace vorlamen::sync
