#pragma once

// The export's work without Qt: which items may leave the vault, the file's bytes in either
// format, its proposed name and folder, and writing it. Each step but the name runs on a
// background thread.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/clock.h"
#include "platform/random_bytes.h"
#include "sync/account/account_service.h"
#include "sync/client/client_error.h"
#include "sync/records/shared_vault.h"
#include "transfer/core/export_steps.h"
#include "vault/base/secret.h"
#include "vault/base/transcript.h"
#include "vault/item/item.h"
#include "vault/store/vault_store.h"

namespace vorlamen::transfer {

enum class RecheckOutcome : std::uint8_t { Ok, WrongPassword, Failed };

// Checks `master_password` against the open vault's keyset, the key derivation outside the store's
// hold: the account row's cost and id are copied under one hold, the Secret Key read from the
// device secrets, the keys derived, and the keyset opened under a second hold. Failed (nothing
// logged) for no open vault or a Secret Key that cannot be read or is not 16 bytes; Failed with
// the line "vorlamen: vault error: …" for any other error. The password copy and the keys are
// wiped on every path.
[[nodiscard]] RecheckOutcome recheck_master_password(vault::SecretString master_password,
                                                     sync::SharedVault& vault,
                                                     const sync::AccountService& service);

// Whether `item` may be exported: true when it was never synchronised, when the user owns it, or
// when a space of `allowed_spaces` owns it. A server row that cannot be read leaves it out.
[[nodiscard]] bool may_export_item(vault::VaultStore& store,
                                   const std::set<vault::IdBytes>& allowed_spaces,
                                   const vault::Item& item);

// Every item not in the trash (archived ones included), decrypted, in the store's order, that
// `may_export_item` lets out; the spaces allowed are those where the account is admin or owner
// or whose rule lets members export (none when the spaces cannot be read). One hold of the store.
// Fails with Closed or Vault{Locked} when no vault is open, or the store's error.
[[nodiscard]] std::expected<std::vector<vault::Item>, sync::ClientError> collect_export_items(
    sync::SharedVault& vault);

// The file's bytes: the CSV export, or the backup sealed under `backup_password` with `cost`.
// The encoders' errors as they are; every buffer is wiped.
[[nodiscard]] std::expected<vault::SecretBytes, vault::VaultError> encode_export(
    const std::vector<vault::Item>& items, std::string_view backup_password,
    const sync::NewPasswordCost& cost, ExportFormat format,
    const platform::Clock& clock = platform::system_clock(),
    platform::RandomSource& random = platform::system_random());

// How many of `items` the file of `format` leaves out: the account's own code items in CSV
// (`vault::left_out_of_csv`), none in the backup.
[[nodiscard]] std::size_t account_codes_left_out(const std::vector<vault::Item>& items,
                                                 ExportFormat format) noexcept;

// "<base> YYYY-MM-DD.<json|csv>": the base text "exportWindow.fileBackup" or
// "exportWindow.fileCsv" in the current locale, the UTC date of `now_ms` (1970-01-01 for any
// time before 1970).
[[nodiscard]] std::string export_file_name(ExportFormat format, std::int64_t now_ms);

// The folder the save dialog opens in: `downloads` when it is a folder, else `home` when given,
// else an empty path.
[[nodiscard]] std::filesystem::path export_folder(const std::filesystem::path& downloads,
                                                  const std::filesystem::path& home);

// Writes `bytes` to `path` through a fresh temporary file beside it, so that a failure leaves an
// existing file whole and no part of the export behind. `bytes` is wiped on every path.
[[nodiscard]] std::expected<void, std::error_code> write_export_file(
    const std::filesystem::path& path, vault::SecretBytes bytes);

}  // namespace vorlamen::transfer
