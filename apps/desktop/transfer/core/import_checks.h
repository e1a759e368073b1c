#pragma once

// The checks between reading a file and its preview: opening the own backup with its password,
// dropping the items the vault already holds, and removing the plaintext export afterwards.
// Qt-free; the opening and the duplicate check run on a background thread.

#include <expected>
#include <filesystem>
#include <span>
#include <string_view>
#include <system_error>

#include "platform/random_bytes.h"
#include "sync/client/client_error.h"
#include "sync/records/shared_vault.h"
#include "transfer/core/import_steps.h"
#include "vault/transfer/import_result.h"

namespace vorlamen::transfer {

// Opens the own backup in `bytes` with `password` (`decode_backup`'s checks and kinds: TooLarge,
// Unrecognized, Invalid before any key derivation for a hostile cost, NewerVersion,
// WrongPassword); its items with format OwnBackup and every count 0. The caller keeps and wipes
// `bytes`; the key and the plaintext are wiped here.
[[nodiscard]] std::expected<vault::ImportResult, vault::ImportError> open_backup_file(
    std::span<const std::uint8_t> bytes, std::string_view password);

// The preview of `imported` against the open vault. Under one hold of the store it reads the live
// items (decrypted) and the ids of every row, trashed ones included; then, in file order, an item
// that is a duplicate of a live item or of one accepted before it is counted and dropped, and an
// accepted item whose id is any stored row's or an accepted item's gets a new version-4 id (so a
// backup imported into its own vault never writes over a trashed item). Fails with
// - Closed, or Vault{Locked}, when no vault is open (the caller says nothing of it);
// - the store's VaultError when reading fails;
// - Vault{Random} when `random` fails while making an id.
// The live items are wiped when dropped; on failure so are the imported ones.
[[nodiscard]] std::expected<ImportPreview, sync::ClientError> remove_duplicates(
    sync::SharedVault& vault, const std::filesystem::path& path, vault::ImportResult imported,
    platform::RandomSource& random = platform::system_random());

// True for the errors that mean there is no open vault: Closed, or the store's Locked.
[[nodiscard]] bool is_no_open_vault(const sync::ClientError& error) noexcept;

// The translation key shown for an import failure (its own key; Backup, which never reaches a
// window, shares Unrecognized's).
[[nodiscard]] std::string_view import_error_text_key(vault::ImportError error) noexcept;

// Removes the export at `path` at once (not to the trash). A file already gone is an error too:
// the user asked for it to be removed and must be told it was not.
[[nodiscard]] std::expected<void, std::error_code> delete_export(const std::filesystem::path& path);

}  // namespace vorlamen::transfer
