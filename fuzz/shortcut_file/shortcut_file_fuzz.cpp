// The reader of `shortcut.json` on arbitrary bytes: it gives a record or "invalid", never
// crashes; a record that reads, written back, reads to the same record, and that text is a
// fixed point of writing and reading.

#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "shell/shortcut/preferences.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen::shell::shortcut;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto preferences = read_preferences(bytes);
    if (!preferences) {
        return 0;
    }
    const std::string written = write_preferences(*preferences);
    const auto again = read_preferences(written);
    vorlamen::fuzz::require(again.has_value() && *again == *preferences);
    vorlamen::fuzz::require(write_preferences(*again) == written);
    return 0;
}
