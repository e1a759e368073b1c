#include "sync/engine/push_preparation.h"

#include <utility>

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

vault::OwnerRef owner_ref_of(const vault::ItemOwner& owner) noexcept {
    return {owner.kind == vault::ItemOwner::Kind::Space ? vault::OwnerRef::Kind::Org
                                                        : vault::OwnerRef::Kind::User,
            owner.id};
}

// The view-only case: the edit stays on this device as its conflict row, the server's copy wins.
std::expected<void, VaultError> keep_view_only_edit(vault::VaultStore& store,
                                                    const vault::ServerItemRow& row,
                                                    const vault::SecretBytes& canonical) {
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
    if (auto kept = vault::write_conflict(store, row.id, row.version, canonical); !kept) {
        return kept;
    }
    return transaction->commit();
}

}  // namespace

bool decrypted_text_matches(std::expected<vault::SecretBytes, VaultError> opened,
                            vault::ByteView expected) {
    if (!opened) {
        return false;
    }
    const vault::SecretBytes plaintext = std::move(*opened);
    std::size_t length = plaintext.size();
    while (length > 0 && plaintext[length - 1] == ' ') {
        --length;
    }
    return length == expected.size() &&
           (length == 0 || sodium_memcmp(plaintext.data(), expected.data(), length) == 0);
}

namespace {

// `vault::initial_item_grant`, keeping the statement it signs in `signed_here`.
std::expected<vault::ItemGrant, vault::VaultError> signed_grant(
    const vault::EpochKey& item_key, const vault::ItemId& item_id, const vault::IdBytes& granted_by,
    const vault::OwnerRef& grantee, std::uint64_t grantee_key_epoch,
    vault::PublicKeyView grantee_public_key, const vault::Keyset& granter,
    std::vector<OwnStatement>& signed_here) {
    auto wrapped =
        vault::wrap_item_key(item_key, item_id, grantee, grantee_key_epoch, grantee_public_key);
    if (!wrapped) {
        return std::unexpected(wrapped.error());
    }
    const vault::ItemAccessRecord access{item_id,
                                         granted_by,
                                         item_key.epoch,
                                         grantee_key_epoch,
                                         std::move(*wrapped),
                                         grantee,
                                         vault::ItemPermission::Manage};
    const vault::Transcript transcript = vault::item_access_transcript(access);
    const vault::Signature signature = vault::sign_statement(granter.signing_key, transcript);
    signed_here.push_back({vault::Bytes(transcript.bytes().begin(), transcript.bytes().end()),
                           granter.signing_key.public_key(), signature});
    return vault::ItemGrant{access.wrapped_key.to_blob(), grantee_key_epoch, signature};
}

std::expected<std::optional<PreparedPush>, ClientError> prepare(SharedVault::Guard& vault,
                                                                const vault::ItemId& item_id,
                                                                std::uint64_t account_key_epoch) {
    vault::VaultStore& store = vault.store();
    PUSH_TRY(change, vault::find_pending(store, vault::PendingChange::content(item_id)));
    if (!change) {
        return std::nullopt;
    }

    auto item = vault::read_item(store, item_id);
    if (!item) {
        if (item.error().kind() != VaultErrorKind::ItemNotFound) {
            return std::unexpected(ClientError(std::move(item.error())));
        }
        if (auto cleared = vault::clear_pending(store, vault::PendingChange::content(item_id));
            !cleared) {
            return std::unexpected(ClientError(std::move(cleared.error())));
        }
        return std::nullopt;
    }

    const vault::IdBytes account_id = store.account().id;
    PUSH_TRY(held_keyset, store.keyset());
    const vault::Keyset& keyset = *held_keyset;
    PUSH_TRY(canonical, item->to_canonical_json());
    PUSH_TRY(server, vault::read_server_item(store, item_id));

    if (server && server->level == vault::ItemPermission::View) {
        if (auto kept = keep_view_only_edit(store, *server, canonical); !kept) {
            return std::unexpected(ClientError(std::move(kept.error())));
        }
        platform::log_sync_failure("an edit of a view-only item was not sent", item_id.to_string());
        return std::nullopt;
    }
    PUSH_TRY(conflict, vault::read_conflict(store, item_id));

    PreparedPush prepared;
    prepared.pending = *change;
    prepared.had_conflict = conflict.has_value();
    vault::OwnerRef owner;
    std::optional<vault::EpochKey> item_key;
    if (!server) {
        PUSH_TRY(destination, vault::item_destination(store, item_id));
        PUSH_TRY(key, vault::new_item_key(1));
        const vault::OwnerRef self{vault::OwnerRef::Kind::User, account_id};
        const vault::PublicKey own_public = vault::x25519_public_key(
            vault::KeyView(keyset.encryption_secret.data(), vault::key_bytes));
        PUSH_TRY(own_grant, signed_grant(key, item_id, account_id, self, account_key_epoch,
                                         own_public, keyset, prepared.signed_statements));
        if (destination) {
            auto space = find_space_entry(store, *destination);
            if (!space) {
                return std::unexpected(std::move(space.error()));
            }
            owner = {vault::OwnerRef::Kind::Org, *destination};
            PUSH_TRY(space_grant,
                     signed_grant(key, item_id, account_id, owner, space->key_epoch,
                                  space->public_key, keyset, prepared.signed_statements));
            prepared.owner_access = std::move(space_grant);
            prepared.creator_access = std::move(own_grant);
            prepared.destination = destination;
        } else {
            owner = self;
            prepared.owner_access = std::move(own_grant);
        }
        item_key = std::move(key);
        prepared.base_version = 0;
        prepared.version = 1;
    } else {
        // Only a server copy needs the circles' keys: its item key may be wrapped for one of them.
        // A new item's push, the whole of a first sync, opens none.
        PUSH_TRY(ring, unlock_circle_keys(vault));
        auto key = ring.key_for(*server);
        if (!key) {
            return std::unexpected(std::move(key.error()));
        }
        if (!conflict &&
            decrypted_text_matches(
                vault::open_item(*key, item_id, server->version, server->ciphertext), canonical)) {
            if (auto cleared =
                    vault::clear_pending_at_generation(store, change->change, change->generation);
                !cleared) {
                return std::unexpected(ClientError(std::move(cleared.error())));
            }
            return std::nullopt;
        }
        owner = owner_ref_of(server->owner);
        item_key = std::move(*key);
        prepared.base_version = server->version;
        prepared.version = server->version + 1;
    }
    prepared.key_epoch = item_key->epoch;

    PUSH_TRY(body, vault::seal_item(*item_key, item_id, prepared.version, canonical));
    prepared.ciphertext = std::move(body);
    const vault::Transcript version = vault::item_version_transcript(
        {prepared.ciphertext, item_id, prepared.version, prepared.key_epoch, account_id, owner});
    prepared.signature = vault::sign_statement(keyset.signing_key, version);
    prepared.signed_statements.push_back(
        {vault::Bytes(version.bytes().begin(), version.bytes().end()),
         keyset.signing_key.public_key(), prepared.signature});
    if (conflict) {
        PUSH_TRY(copy, vault::seal_item_conflict(*item_key, item_id, conflict->base,
                                                 conflict->plaintext));
        SealedConflict sealed{std::move(copy), conflict->base, {}};
        sealed.signature = vault::sign_item_conflict_version(
            {sealed.ciphertext, item_id, conflict->base, prepared.key_epoch, account_id, owner},
            keyset.signing_key);
        prepared.conflict = std::move(sealed);
    }
    prepared.server = std::move(server);
    return prepared;
}

}  // namespace

std::expected<std::optional<PreparedPush>, ClientError> prepare_item_push(
    SharedVault::Guard& vault, const vault::ItemId& item_id, std::uint64_t account_key_epoch) {
    // One transaction for the whole preparation: its reads then share one file lock instead of
    // taking and dropping it for every statement, and what it changes lands together.
    PUSH_TRY(transaction, vault.store().transaction());
    auto prepared = prepare(vault, item_id, account_key_epoch);
    if (!prepared) {
        return prepared;
    }
    if (auto committed = transaction.commit(); !committed) {
        return std::unexpected(ClientError(std::move(committed.error())));
    }
    return prepared;
}

#undef PUSH_TRY

}  // namespace vorlamen::sync
