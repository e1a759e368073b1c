// recovery.json on arbitrary bytes: the reader gives a record or nothing, never a crash, and a
// record that reads is written back to bytes that read as the same record.

#include <cstdint>
#include <string_view>

#include "account/joining/pending_recovery.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace joining = vorlamen::account::joining;
    using vorlamen::fuzz::require;
    const auto read =
        joining::parse_recovery_file(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!read) {
        return 0;
    }
    const auto written = joining::recovery_file_text(*read);
    require(written.has_value());
    const auto again = joining::parse_recovery_file(*written);
    require(again.has_value() && *again == *read);
    require(joining::recovery_file_text(*again) == written);
    return 0;
}
