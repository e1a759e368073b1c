/*
 * Turns what a reader got out of a file into a preview of the items that are new to the vault.
 * open_backup_file yields the same ImportResult shape as the other formats, so remove_duplicates
 * treats every source alike: it copies what it needs out of the store, releases it, then filters
 * and renumbers the items one by one. The remaining functions sort errors for the window and
 * delete the source file.
 */
#include "transfer/core/import_checks.h"

#include <array>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "vault/store/items.h"
#include "vault/transfer/backup_file.h"
#include "vault/transfer/duplicate_items.h"

namespace vorlamen::transfer {
namespace {

// A version-4 id, or the random source's failure (which `vault::new_item_id` would not survive).
std::expected<vault::ItemId, vault::VaultError> fresh_item_id(platform::RandomSource& random) {
    std::array<std::uint8_t, vault::item_id_bytes> bytes{};
    if (!platform::random_bytes(bytes, random)) {
        return std::unexpected(vault::VaultError(vault::VaultErrorKind::Random));
    }
    // The high half of byte 6 becomes the version, 4, and the top two bits of byte 8 the variant,
    // binary 10; the other bits stay random. For example 0xAB in byte 6 becomes 0x4B, and 0xFF in
    // byte 8 becomes 0xBF.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    return vault::ItemId(bytes);
}

std::uint64_t passkey_count(const std::vector<vault::Item>& items) {
    std::uint64_t count = 0;
    for (const auto& item : items) {
        if (const auto* login = item.content.login()) {
            count += login->passkeys.size();
        }
    }
    return count;
}

}  // namespace

std::expected<vault::ImportResult, vault::ImportError> open_backup_file(
    std::span<const std::uint8_t> bytes, std::string_view password) {
    auto opened = vault::decode_backup(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), password);
    if (!opened) {
        return std::unexpected(opened.error());
    }
    vault::ImportResult result;
    result.items = std::move(opened->items);
    result.format = vault::ImportFormat::OwnBackup;
    return result;
}

std::expected<ImportPreview, sync::ClientError> remove_duplicates(sync::SharedVault& vault,
                                                                  const std::filesystem::path& path,
                                                                  vault::ImportResult imported,
                                                                  platform::RandomSource& random) {
    std::vector<vault::SharedItem> live;
    std::set<vault::ItemId> taken;
    {
        // The guard lives only in this block, so the comparison below runs without holding the
        // store. Both lists are read under the same guard and so describe the same state of the
        // vault.
        auto guard = vault.lock();
        if (!guard) {
            return std::unexpected(guard.error());
        }
        auto listed = vault::list_items(guard->store(), vault::ItemFilter::Live);
        if (!listed) {
            return std::unexpected(listed.error());
        }
        live = std::move(*listed);
        auto rows = vault::list_item_rows(guard->store(), vault::ItemFilter::All);
        if (!rows) {
            return std::unexpected(rows.error());
        }
        for (const auto& row : *rows) {
            taken.insert(row.id);
        }
    }

    vault::DuplicateIndex index(live.size() + imported.items.size());
    for (const auto& item : live) {
        index.add(*item);
    }
    ImportPreview preview;
    // With room for every imported item, push_back below never reallocates, and an accepted item
    // stays at the address it had when the index was given it.
    preview.items.reserve(imported.items.size());
    for (auto& item : imported.items) {
        // Content is compared before ids, so a duplicate is dropped without using up an id. Two
        // different items in the file that share an id unknown to the vault are both kept: the
        // first keeps the id, the second gets a fresh one.
        if (index.has_duplicate(item)) {
            ++preview.duplicates;
            continue;
        }
        if (taken.contains(item.id)) {
            auto id = fresh_item_id(random);
            if (!id) {
                return std::unexpected(id.error());
            }
            item.id = *id;
        }
        // Recorded after any replacement, so the set holds the id the item will really be stored
        // under.
        taken.insert(item.id);
        preview.items.push_back(std::move(item));
        // The item was moved from on the line before, so the index has to read it at its new
        // place.
        index.add(preview.items.back());
    }
    imported.items.clear();

    preview.path = path;
    preview.file_name = path.filename().string();
    // Passkeys are counted over the accepted items only, while the counts below are copied as the
    // reader left them, with nothing subtracted for dropped duplicates.
    preview.passkeys = passkey_count(preview.items);
    preview.archived = imported.archived;
    preview.skipped_rows = imported.skipped_rows;
    preview.ignored_columns = imported.ignored_columns;
    preview.attachments = imported.attachments;
    preview.unsupported_passkeys = imported.unsupported_passkeys;
    preview.format = imported.format;
    return preview;
}

bool is_no_open_vault(const sync::ClientError& error) noexcept {
    if (error.is<sync::ClientError::Closed>()) {
        return true;
    }
    const auto* vault_error = error.get_if<vault::VaultError>();
    return vault_error != nullptr && vault_error->kind() == vault::VaultErrorKind::Locked;
}

std::string_view import_error_text_key(vault::ImportError error) noexcept {
    return vault::import_error_key(error);
}

std::expected<void, std::error_code> delete_export(const std::filesystem::path& path) {
    std::error_code error;
    // remove returns false without setting an error when nothing was there; an error code is made
    // up for that case, since an empty one would read as success.
    if (!std::filesystem::remove(path, error)) {
        return std::unexpected(error ? error
                                     : std::make_error_code(std::errc::no_such_file_or_directory));
    }
    return {};
}

}  // namespace vorlamen::transfer
