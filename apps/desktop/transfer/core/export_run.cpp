/*
 * Provides the steps of an export: rechecking the master password, collecting the items that may
 * leave the vault, encoding them as CSV or as a backup, and naming, placing and writing the file.
 * The steps are separate functions that pass data through arguments and results and keep no state
 * of their own. Only the recheck and the collecting lock the vault; encoding works on the
 * collected items alone.
 */
#include "transfer/core/export_run.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "base/i18n/translate.h"
#include "platform/files.h"
#include "platform/log.h"
#include "sync/account/device_secrets.h"
#include "sync/keys/key_ring.h"
#include "vault/base/calendar.h"
#include "vault/base/sealed_box.h"
#include "vault/crypto/account_keys.h"
#include "vault/store/items.h"
#include "vault/store/server_rows.h"
#include "vault/store/unlock.h"
#include "vault/transfer/backup_file.h"
#include "vault/transfer/csv_export.h"

namespace vorlamen::transfer {

// Derives the account keys again from the password and the device's secret key, then tests the
// unlock key against the store. WrongPassword is returned only when the derivation or the test
// reports that kind of error; a vault that can't be locked, an unusable secret key or another
// error gives Failed.
RecheckOutcome recheck_master_password(vault::SecretString master_password,
                                       sync::SharedVault& vault,
                                       const sync::AccountService& service) {
    vault::KdfParams kdf;
    vault::IdBytes account_id{};
    {
        // The guard ends with this block: the parameters are copied out, the derivation runs
        // without the lock, and the vault is locked again for the check.
        auto guard = vault.lock();
        if (!guard) {
            return RecheckOutcome::Failed;
        }
        kdf = guard->store().account().kdf;
        account_id = guard->store().account().id;
    }
    auto secret_key = service.device_secrets().open_device_secret(sync::DeviceSecret::SecretKey);
    // The exact size matters because the fixed-size span below takes its length on trust; a
    // shorter buffer would be read past its end.
    if (!secret_key || secret_key->size() != vault::secret_key_bytes) {
        return RecheckOutcome::Failed;
    }
    auto keys = vault::derive_account_keys(master_password.view(), kdf,
                                           std::span<const std::uint8_t, vault::secret_key_bytes>(
                                               secret_key->data(), vault::secret_key_bytes),
                                           account_id);
    // Both secrets are cleared before the result is looked at, so success and failure alike drop
    // them. This can't move above the derivation, which reads them through views.
    secret_key->clear();
    master_password.clear();
    if (!keys) {
        // A mistyped password is an ordinary outcome and isn't logged; other errors are.
        if (keys.error().kind() == vault::VaultErrorKind::WrongPassword) {
            return RecheckOutcome::WrongPassword;
        }
        platform::log_failure("vault error", keys.error().message());
        return RecheckOutcome::Failed;
    }
    if (keys->unlock_key.size() != vault::key_bytes) {
        return RecheckOutcome::Failed;
    }
    auto guard = vault.lock();
    if (!guard) {
        return RecheckOutcome::Failed;
    }
    auto checked = vault::check_master_password(
        guard->store(), vault::KeyView(keys->unlock_key.data(), vault::key_bytes));
    if (checked) {
        return RecheckOutcome::Ok;
    }
    if (checked.error().kind() == vault::VaultErrorKind::WrongPassword) {
        return RecheckOutcome::WrongPassword;
    }
    platform::log_failure("vault error", checked.error().message());
    return RecheckOutcome::Failed;
}

// Decides by the item's server row. A failed read refuses the item, while a read that finds no row
// allows it. With a row, a user's item passes and another owner's passes only if that owner's id
// is in `allowed_spaces`.
bool may_export_item(vault::VaultStore& store, const std::set<vault::IdBytes>& allowed_spaces,
                     const vault::Item& item) {
    auto row = vault::read_server_item(store, item.id);
    // `row` has two layers: this tests whether the read worked, and the next test whether it found
    // a row.
    if (!row) {
        return false;
    }
    if (!*row) {
        return true;
    }
    const auto& owner = (*row)->owner;
    return owner.kind == vault::ItemOwner::Kind::User || allowed_spaces.contains(owner.id);
}

// One guard is held throughout, so the items, the spaces and the server rows are read under the
// same lock.
std::expected<std::vector<vault::Item>, sync::ClientError> collect_export_items(
    sync::SharedVault& vault) {
    auto guard = vault.lock();
    if (!guard) {
        return std::unexpected(guard.error());
    }
    auto listed = vault::list_items(guard->store(), vault::ItemFilter::Live);
    if (!listed) {
        return std::unexpected(listed.error());
    }
    std::set<vault::IdBytes> allowed;
    // If the stored spaces can't be read, the set stays empty: items owned by spaces are left out,
    // and the export goes on with the rest.
    if (auto circles = sync::stored_spaces(guard->store())) {
        for (const auto& space : circles->spaces) {
            // A Member needs the space's member_export flag; any other role passes without it. A
            // Member of a space with the flag off gets none of that space's items.
            if (space.role != vault::SpaceRole::Member || space.member_export) {
                allowed.insert(space.id);
            }
        }
    }
    std::vector<vault::Item> items;
    items.reserve(listed->size());
    for (auto& shared : *listed) {
        if (may_export_item(guard->store(), allowed, *shared)) {
            items.push_back(std::move(shared).take());
        }
    }
    return items;
}

// The password, cost, clock and random source serve the backup only; the CSV branch returns
// without using them.
std::expected<vault::SecretBytes, vault::VaultError> encode_export(
    const std::vector<vault::Item>& items, std::string_view backup_password,
    const sync::NewPasswordCost& cost, ExportFormat format, const platform::Clock& clock,
    platform::RandomSource& random) {
    if (format == ExportFormat::Csv) {
        return vault::encode_csv_export(items);
    }
    return vault::encode_backup(items, backup_password, cost.memory_kib, cost.iterations,
                                cost.parallelism, clock, random);
}

// Counts the items that left_out_of_csv picks out, and is zero for a backup whatever the items
// are.
std::size_t account_codes_left_out(const std::vector<vault::Item>& items,
                                   ExportFormat format) noexcept {
    if (format != ExportFormat::Csv) {
        return 0;
    }
    return static_cast<std::size_t>(
        std::count_if(items.begin(), items.end(), vault::left_out_of_csv));
}

std::string export_file_name(ExportFormat format, std::int64_t now_ms) {
    // Whole days, rounded down, with no time zone applied, so the date may differ from the local
    // one around midnight. For example, 1,700,000,000,000 ms gives day 19675. Negative times count
    // as day 0.
    const std::int64_t days = now_ms < 0 ? 0 : now_ms / 86'400'000;
    const vault::CivilDay date = vault::civil_from_days(days);
    char text[32];
    // The pattern brings its own leading space and closing dot, as in " 2024-05-01.", so the
    // translated name goes before it and the bare extension after. A four-digit year takes 12
    // characters; snprintf would cut longer text to fit the buffer.
    std::snprintf(text, sizeof text, " %04lld-%02u-%02u.", static_cast<long long>(date.year),
                  date.month, date.day);
    const bool backup = format == ExportFormat::EncryptedBackup;
    std::string name = backup ? i18n::translate("exportWindow.fileBackup")
                              : i18n::translate("exportWindow.fileCsv");
    name += text;
    name += backup ? "json" : "csv";
    return name;
}

std::filesystem::path export_folder(const std::filesystem::path& downloads,
                                    const std::filesystem::path& home) {
    std::error_code error;
    // The error_code overload doesn't throw: a folder that is missing or can't be examined counts
    // as no directory, and `home` is returned as given.
    if (!downloads.empty() && std::filesystem::is_directory(downloads, error)) {
        return downloads;
    }
    return home;
}

// Owns the bytes for the length of the write, so a caller can move its buffer in and keep no copy.
// The write's error is passed on unchanged.
std::expected<void, std::error_code> write_export_file(const std::filesystem::path& path,
                                                       vault::SecretBytes bytes) {
    return platform::write_file_via_unique_temporary(path, bytes.span());
}

}  // namespace vorlamen::transfer
