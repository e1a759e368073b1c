// The zipped export read into imported items.

#include "vault/transfer/zipped_export.h"

#include <utility>

#include "bounded_import.h"
#include "zip_archive.h"

namespace vorlamen::vault {

using namespace zipped_export;

std::expected<ImportResult, ImportError> read_zipped_export(std::string_view bytes,
                                                            const platform::Clock& clock,
                                                            platform::RandomSource& random) {
    return transfer_detail::read_zipped_export_within(bytes, max_import_bytes, clock, random);
}

// The size limit is a parameter; the public reader passes `max_import_bytes`. The scan must come
// first, as `read_zip_export_data` relies on it.
std::expected<ImportResult, ImportError> transfer_detail::read_zipped_export_within(
    std::string_view bytes, std::size_t max_bytes, const platform::Clock& clock,
    platform::RandomSource& random) {
    const auto scan = transfer_detail::scan_zip_directory(bytes);
    if (!scan) {
        return std::unexpected(scan.error());
    }
    // A well-formed but empty archive is not called broken, merely not this kind of export.
    if (scan->records == 0) {
        return std::unexpected(ImportError::Unrecognized);
    }
    // Declared outside the block so that the parsed data outlives the raw text.
    std::optional<ExportData> data;
    {
        // The content is wiped over its whole capacity when it leaves this scope, on every path.
        const auto content = transfer_detail::read_zip_export_data(bytes, max_bytes);
        if (!content) {
            return std::unexpected(content.error());
        }
        auto read = read_export_data(
            std::string_view(reinterpret_cast<const char*>(content->data()), content->size()));
        if (!read) {
            // The parser's own error is dropped; callers see one kind for any unreadable content.
            return std::unexpected(ImportError::Invalid);
        }
        data = std::move(*read);
    }

    // The pointers lead into `data`, which must not change from here on.
    std::vector<const Vault*> vaults;
    for (const Account& account : data->accounts) {
        for (const Vault& vault : account.vaults) {
            vaults.push_back(&vault);
        }
    }
    EntryIndex index;
    // The index covers the vaults of all accounts before any entry is mapped, because an entry may
    // refer to one that comes later.
    index_entries(vaults, index);

    ImportResult result;
    result.format = ImportFormat::OnePassword;
    result.attachments = scan->attachments;
    // Counted across accounts, so two accounts with one vault each also get vault names as tags.
    // With a single vault the name would tell nothing apart.
    const bool named_vaults = vaults.size() >= 2;
    for (const Vault* vault : vaults) {
        const std::optional<std::string_view> name =
            named_vaults ? std::optional(vault->attrs.name.view()) : std::nullopt;
        for (const std::optional<Entry>& entry : vault->items) {
            if (!entry) {
                continue;
            }
            // Archived entries are counted but not imported. They are still in the index, so
            // another entry's sign-in can refer to them.
            if (entry->state == std::string_view("archived")) {
                ++result.archived;
                continue;
            }
            result.items.push_back(map_export_entry(*entry, name, index, clock, random));
        }
    }
    return result;
}

}  // namespace vorlamen::vault
