// The record "received" is stored JSON and may hold any bytes after a fault or a bad write. It
// reads as a whole set of ids or as one error; a set that reads, written back in the record's
// form, reads as the same set.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "vault/draft/received_record.h"

using vorlamen::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen::vault;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto ids = id_set_from_items(text);
    if (!ids) {
        require(!ids.error().message.empty());
        return 0;
    }
    const std::string written = received_record_json(*ids);
    const auto again = id_set_from_items(written);
    require(again.has_value() && *again == *ids);
    return 0;
}
