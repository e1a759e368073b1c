// The settings reader on arbitrary bytes: it gives a record or "no usable file", never crashes;
// a record that reads saves to text that reads back to the same record, and that text is a fixed
// point of reading and writing.

#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "settings/prefs/prefs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto prefs = parse_prefs(bytes);
    if (!prefs) {
        return 0;
    }
    const std::string saved = format_prefs(*prefs);
    const auto again = parse_prefs(saved);
    fuzz::require(again.has_value() && *again == *prefs);
    fuzz::require(format_prefs(*again) == saved);
    return 0;
}
