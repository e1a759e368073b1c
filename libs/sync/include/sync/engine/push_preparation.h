#pragma once

// Turns one pending "content" change into what the server accepts: the item sealed under its
// item key, the version statement signed by the account, the key grants of a new item and the
// sealed copy of an edit that lost an earlier conflict; or decides that there is nothing to send.

#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "sync/client/client_error.h"
#include "sync/keys/pushed_items.h"
#include "sync/records/shared_vault.h"
#include "vault/base/bytes.h"
#include "vault/base/item_id.h"
#include "vault/base/secret.h"
#include "vault/base/transcript.h"
#include "vault/base/vault_error.h"
#include "vault/crypto/signing_key.h"
#include "vault/crypto/statements.h"
#include "vault/store/pending.h"
#include "vault/store/server_rows.h"

namespace vorlamen::sync {

// The sealed copy of a local edit that lost an earlier conflict, with the version it was based on
// and the account's signature of the conflict-version statement.
struct SealedConflict {
    vault::Bytes ciphertext;
    std::uint64_t base_version = 0;
    vault::Signature signature{};
};

struct PreparedPush {
    std::optional<vault::ServerItemRow> server;  // none for an item the server never saw
    vault::Bytes ciphertext;                     // the new body, sealed
    std::optional<vault::ItemGrant> owner_access;
    std::optional<vault::ItemGrant> creator_access;
    std::optional<SealedConflict> conflict;
    std::uint64_t base_version = 0;             // the server row's version, 0 for a new item
    std::uint64_t version = 0;                  // base_version + 1
    std::uint64_t key_epoch = 0;                // of the item key that sealed the body
    vault::Signature signature{};               // of the item-version statement
    std::optional<vault::IdBytes> destination;  // the space a new item goes to
    vault::PendingEntry pending;                // the change served, at its generation
    bool had_conflict = false;                  // a conflict row existed
    // The version statement and the grants signed for it, for the answer's check.
    std::vector<OwnStatement> signed_statements;
};

// Prepares the push of the item's first pending "content" change; `account_key_epoch` is the
// epoch of the account's encryption key (the round's identity epoch). Nothing to push, after
// changing the store as said, when:
// - no "content" change of the item is pending;
// - the item is gone: its pending "content" rows are removed;
// - the account may only view the server's copy: in one transaction its pending "content" rows
//   are removed, the server row is marked unapplied (the next apply restores it) and the local
//   edit is kept as the item's conflict row based on the server's version; one log line names
//   the item id only;
// - no conflict row exists and the server's body, less its trailing padding, is the item's
//   canonical JSON: the pending row of the generation read is removed (a later one stays).
// Errors: Api {403, "forbidden"} for a destination space the account does not hold;
// InvalidResponse when the key ring has no key for the server row's grantee at its epoch;
// Vault for store, random, sealing and unwrapping failures (Locked for a locked vault). Runs in
// one store transaction: after an error nothing of it stays.
[[nodiscard]] std::expected<std::optional<PreparedPush>, ClientError> prepare_item_push(
    SharedVault::Guard& vault, const vault::ItemId& item_id, std::uint64_t account_key_epoch);

// The same, holding `vault`'s lock only while it reads and changes the store: a new item's key,
// grants and body are made after, from what was read and a copy of the account's keys. Errors as
// above, and those of taking the lock.
[[nodiscard]] std::expected<std::optional<PreparedPush>, ClientError> prepare_item_push(
    SharedVault& vault, const vault::ItemId& item_id, std::uint64_t account_key_epoch);

// True when `opened` is a plaintext equal to `expected` once its trailing ASCII spaces are
// removed; false when it differs or is an error. The plaintext is wiped in every case.
[[nodiscard]] bool decrypted_text_matches(
    std::expected<vault::SecretBytes, vault::VaultError> opened, vault::ByteView expected);

}  // namespace vorlamen::sync
