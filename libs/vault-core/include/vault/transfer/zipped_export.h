#pragma once

// The reader of the 1Password zipped export ("1Password (.1pux)"): a ZIP archive whose
// "export.data" entry holds the export's records, beside attachments under "files/" that are
// counted and never read.

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/clock.h"
#include "platform/random_bytes.h"
#include "vault/base/secret.h"
#include "vault/item/item.h"
#include "vault/transfer/import_result.h"
#include "vault/transfer/zipped_export_records.h"

namespace vorlamen::vault {

// The most central-directory records an archive may hold; one more is TooLarge.
inline constexpr std::size_t max_archive_entries = 100'000;

namespace zipped_export {

// What other entries need to know of an entry that they refer to by uuid.
struct IndexedEntry {
    SecretString username;                // the first login field designated "username", trimmed
    std::vector<SecretString> site_urls;  // as `entry_site_urls`
};

// Entries by their "uuid", exactly as read; an empty uuid is never indexed, and a later entry
// with the same uuid replaces an earlier one.
using EntryIndex = std::unordered_map<std::string, IndexedEntry>;

// Adds every present entry of `vaults` with a non-empty uuid, archived ones included.
void index_entries(std::span<const Vault* const> vaults, EntryIndex& index);

}  // namespace zipped_export

// Turns one entry into an item; cannot fail. The category code picks the kind: "001" and "005" a
// login, "002" a card, "004" an identity (a person), "112" an API key, "109" a Wi-Fi network,
// anything else a secure note. What has no place in the kind becomes custom fields. `vault_name`,
// when given, is added as a tag after the entry's own. A login's "Sign in with" field naming a
// provider (or referring through `index` to an entry whose site names one) becomes a sign-in.
// The clock and the random source serve `finish_draft`.
[[nodiscard]] Item map_export_entry(const zipped_export::Entry& entry,
                                    std::optional<std::string_view> vault_name,
                                    const zipped_export::EntryIndex& index,
                                    const platform::Clock& clock = platform::system_clock(),
                                    platform::RandomSource& random = platform::system_random());

// Reads the archive in `bytes`: one item per present entry that is not archived, vault by vault
// in file order, each tagged with its vault's name when the export holds two or more vaults;
// `archived` counts the archived entries, `attachments` the entries under "files/" that are not
// folders; `format` OnePassword. Fails with:
// - Invalid when the archive's directory cannot be found or walked (no end record, a directory
//   outside the file, a record cut short, an archive split over several files), or when
//   "export.data" uses a compression other than stored or deflate;
// - TooLarge for more than `max_archive_entries` directory records (before anything else reads
//   the archive), or an "export.data" that declares or yields more than max_import_bytes;
// - Unrecognized when no entry is named exactly "export.data" at the root, or it is encrypted
//   or its header cannot be read;
// - Invalid when reading it fails (a damaged stream, a wrong CRC or size) or it is not an
//   export as `read_export_data` reads it.
// A failure carries no item and no count. The decompressed content is wiped over its whole
// capacity on every path.
[[nodiscard]] std::expected<ImportResult, ImportError> read_zipped_export(
    std::string_view bytes, const platform::Clock& clock = platform::system_clock(),
    platform::RandomSource& random = platform::system_random());

}  // namespace vorlamen::vault
