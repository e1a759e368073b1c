#pragma once

// Table `pending_keyset`: a master-password change kept from before it is sent until the
// server's answer is known, and the account row brought to such a keyset.

#include <cstdint>
#include <expected>
#include <optional>

#include "vault/base/bytes.h"
#include "vault/base/vault_error.h"
#include "vault/crypto/password_hash.h"
#include "vault/store/account_row.h"
#include "vault/store/vault_store.h"

namespace vorlamen::vault {

// The six account columns a change writes, as table `pending_keyset` keeps them.
struct PendingKeyset {
    KdfParams kdf;
    std::uint64_t keyset_version = 0;
    Bytes keyset;  // nonce, then ciphertext
    friend bool operator==(const PendingKeyset&, const PendingKeyset&) = default;
};

// The pending row, or none. Corrupted for parameters outside `KdfParams`' bounds, a salt that is
// not 16 bytes, a negative version or a keyset shorter than a nonce; Database on SQLite errors.
[[nodiscard]] std::expected<std::optional<PendingKeyset>, VaultError> read_pending_keyset(
    VaultStore& store);
// Replaces the pending row with `pending`, in one transaction.
[[nodiscard]] std::expected<void, VaultError> keep_pending_keyset(VaultStore& store,
                                                                  const PendingKeyset& pending);
// Deletes the pending row, if any.
[[nodiscard]] std::expected<void, VaultError> drop_pending_keyset(VaultStore& store);
// Writes `keyset`'s six values into the account row and deletes the pending row in one
// transaction, then gives the store the new row. Corrupted for a version above INT64_MAX or a
// keyset shorter than a nonce; nothing changes on any error.
[[nodiscard]] std::expected<void, VaultError> apply_account_keyset(VaultStore& store,
                                                                   const PendingKeyset& keyset);

// `row` with `keyset`'s six values in place of its own; the keyset is split into its nonce and
// ciphertext (Corrupted when shorter than a nonce).
[[nodiscard]] std::expected<AccountRow, VaultError> account_row_with(AccountRow row,
                                                                     const PendingKeyset& keyset);

}  // namespace vorlamen::vault
