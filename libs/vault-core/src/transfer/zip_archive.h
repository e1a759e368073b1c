#pragma once

// The ZIP side of the zipped export: a bounded scan of the central directory of our own, then
// libarchive for the one entry that is read.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string_view>

#include "vault/base/secret.h"
#include "vault/transfer/import_result.h"

namespace vorlamen::vault::transfer_detail {

inline constexpr std::string_view export_data_name = "export.data";

struct ArchiveScan {
    std::size_t records = 0;
    std::uint64_t attachments = 0;  // names under "files/" that are not folders
};

// Walks the central directory before anything else reads the archive, since libarchive reads
// every directory record at its first header whatever the end record declares. Finds the end
// record (and the ZIP64 one through its locator), checks that the directory lies inside the file
// and walks its records, each bounds-checked. Invalid for a directory that cannot be walked, an
// archive split over several files, or an "export.data" compressed other than stored or deflate
// (so only zlib's inflater sees data from outside); TooLarge for more than
// `max_archive_entries` records.
[[nodiscard]] std::expected<ArchiveScan, ImportError> scan_zip_directory(std::string_view bytes);

// The content of the entry named exactly "export.data": Unrecognized when there is none, it is
// encrypted or its header does not read; TooLarge when it declares or yields more than
// `max_bytes` (max_import_bytes for the public reader); Invalid for any read failure (libarchive
// reports a wrong CRC or size as a warning, which counts as one). Call only after
// `scan_zip_directory` accepted the bytes.
[[nodiscard]] std::expected<SecretBytes, ImportError> read_zip_export_data(std::string_view bytes,
                                                                           std::size_t max_bytes);

}  // namespace vorlamen::vault::transfer_detail
