#pragma once

// Which items of the vault keep an account's code: the account's own Secret Key ("V1-…") and
// recovery code ("R1-…"), and the copies of other people's codes this account keeps for them.
// Qt-free; every function runs under the caller's hold of the store.

#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "vault/base/transcript.h"
#include "vault/base/vault_error.h"
#include "vault/item/item.h"
#include "vault/store/vault_store.h"

namespace vorlamen::account::keepers {

// The code an item keeps. Never renumber.
enum class CodeKind : std::uint8_t { AccountKey = 0, RecoveryCode = 1 };

// One item that keeps a code.
struct BackupCodeItem {
    vault::IdBytes item_id{};
    // The grants of the item's server copy, at least 1; 1 while the item has no server copy.
    std::uint32_t access_count = 1;
    CodeKind kind = CodeKind::AccountKey;
    // True for a code of the signed-in account, false for a copy kept for another person.
    bool own = true;
    friend bool operator==(const BackupCodeItem&, const BackupCodeItem&) = default;
};

// What `item` is: nothing unless its content is of kind account and its code reads as a Secret
// Key or else as a recovery code. Then its server copy decides: none, or one the account owns,
// makes it the account's own when the item's e-mail equals the account's (ASCII letter case
// ignored), else nothing; one a space owns is nothing; one another person owns is a kept copy
// whatever its e-mail. The store's error when the server copy cannot be read. Codes read while
// deciding are wiped.
[[nodiscard]] std::expected<std::optional<BackupCodeItem>, vault::VaultError> classify_account_item(
    vault::VaultStore& store, const vault::Item& item);

// Every live item of `store` that keeps a code, in store order, each decrypted item wiped once
// looked at. The first failure of the listing or of a classification is the result: nothing
// partial.
[[nodiscard]] std::expected<std::vector<BackupCodeItem>, vault::VaultError> list_backup_code_items(
    vault::VaultStore& store);

}  // namespace vorlamen::account::keepers
