#pragma once

// Admitting the server's copy of an item: its version signature and its access grant are proved
// against the signing keys the account knows before anything of it is stored, and an accepted
// push is recorded.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "sync/client/client_error.h"
#include "sync/records/identities.h"
#include "sync/records/item_json.h"
#include "vault/base/bytes.h"
#include "vault/base/transcript.h"
#include "vault/crypto/permissions.h"
#include "vault/crypto/public_key.h"
#include "vault/crypto/signing_key.h"
#include "vault/store/pending.h"
#include "vault/store/server_rows.h"
#include "vault/store/vault_store.h"

namespace vorlamen::sync {

// The permission of an API text: "view" and "fill" are view; none for any other text.
[[nodiscard]] std::optional<vault::ItemPermission> parse_permission(std::string_view text) noexcept;

// A statement the account signed in this process: its exact transcript, the signing key's public
// half and the signature made over it. An answer that carries the same three back needs no second
// Ed25519 check: a signature made with a key verifies under it.
struct OwnStatement {
    vault::Bytes transcript;
    vault::PublicKey signer{};
    vault::Signature signature{};
};

// The row of a server item whose owner type is "user" or "space", whose version statement is
// signed (64 bytes) by its author and whose access grant, to the account (`account_id`) or to a
// group or space, is signed by its granter over that grantee at the item's key epoch, both
// signers in `signers`; an item the account itself owns must grant it "manage". The row's
// permission is the item's "level" when that reads, else the grant's; times read as RFC 3339.
// InvalidResponse for any failed check, never saying which. A statement found in `own` (the same
// transcript, signer key and signature) counts as verified without a second check.
[[nodiscard]] std::expected<vault::ServerItemRow, ClientError> check_server_item_version(
    const ItemJson& item, const SignerKeys& signers, const vault::IdBytes& account_id,
    std::span<const OwnStatement> own = {});

// An accepted push of a content change whose answer passed its checks: the server's copy to
// store for the pending change that was sent.
struct PushedItem {
    vault::PendingEntry pending;
    bool had_conflict = false;  // the push carried the item's conflict row
    vault::ServerItemRow row;
};

// The answer's item of an accepted push of `pushed`, checked against the signing keys the store
// knows now (the statements the push signed, `own`, taken as verified when echoed unchanged) and
// matched to the item sent. InvalidResponse for an item that fails its checks;
// Vault for a store failure. Stores nothing.
[[nodiscard]] std::expected<PushedItem, ClientError> check_pushed_item(
    vault::VaultStore& store, const vault::PendingEntry& pushed, bool had_conflict,
    const ItemJson& item, std::span<const OwnStatement> own = {});

// Records checked pushes, in order, all in one transaction (one flush to disk for the lot): each
// item's server copy stored applied, its conflict row dropped when its push carried it, and its
// pending change removed at the generation sent (a change made again meanwhile stays). Vault for
// a store failure, and then none of them is recorded.
[[nodiscard]] std::expected<void, ClientError> store_pushed_items(
    vault::VaultStore& store, std::span<const PushedItem> pushed);

// After the server accepted a content change: `check_pushed_item`, then `store_pushed_items` of
// that one. InvalidResponse for an item that fails its checks (nothing stored); Vault for a store
// failure.
[[nodiscard]] std::expected<void, ClientError> record_pushed_item(vault::VaultStore& store,
                                                                  const vault::PendingEntry& pushed,
                                                                  bool had_conflict,
                                                                  const ItemJson& item);

}  // namespace vorlamen::sync
