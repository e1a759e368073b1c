// The JSON export reader on arbitrary bytes. A read gives items or exactly one of the two kinds
// the reader returns, never a crash; it agrees with the record reader on which files are
// exports; and every item it makes can be written as stored JSON.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz_check.h"
#include "vault/transfer/json_export.h"

using vorlamen::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen::vault;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto result = import_exported_json(bytes);
    const auto records = read_json_export(bytes);
    if (!result) {
        require(result.error() == ImportError::Unrecognized ||
                result.error() == ImportError::Encrypted);
        require(result.error() == ImportError::Encrypted || !records || !records->items);
        return 0;
    }
    require(records.has_value() && records->items &&
            records->items->size() == result->items.size());
    require(result->format == ImportFormat::Bitwarden);
    require(result->archived == 0 && result->skipped_rows == 0 && result->attachments == 0);
    for (const Item& item : result->items) {
        require(item.to_json().has_value());
    }
    return 0;
}
