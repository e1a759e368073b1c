// The quick-unlock.json reader on arbitrary bytes: a record or none, never a crash; a record read
// is written back to the same record.

#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "sync/account/quick_unlock.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto record = vorlamen::sync::read_enrollment(text)) {
        vorlamen::fuzz::require(
            vorlamen::sync::read_enrollment(vorlamen::sync::write_enrollment(*record)) == record);
    }
    return 0;
}
