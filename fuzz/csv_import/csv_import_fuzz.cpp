// The CSV reader on arbitrary bytes. A read gives items or exactly one of the two kinds the reader
// returns, never a crash; no row gives more than one item; and every item it makes can be written
// as stored JSON, since every field it takes is checked as UTF-8.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz_check.h"
#include "vault/transfer/csv_import.h"

using vorlamen::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen::vault;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto result = import_generic_csv(text);
    if (!result) {
        require(result.error() == ImportError::Unrecognized ||
                result.error() == ImportError::Invalid);
        return 0;
    }
    require(result->format == ImportFormat::Csv);
    // Every record ends at a line break or at the end, and the header is one of them.
    const auto line_ends = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n') +
                                                      std::count(text.begin(), text.end(), '\r'));
    require(result->items.size() + result->skipped_rows <= line_ends);
    for (const Item& item : result->items) {
        require(item.to_json().has_value());
        require(item.content.kind() == ContentKind::Login ||
                item.content.kind() == ContentKind::SecureNote);
    }
    return 0;
}
