// The autostart entry reader on arbitrary text: on or off, never a crash. The same bytes taken as
// a program path either are refused or make an entry that reads as on.

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "fuzz_check.h"
#include "platform/autostart.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)platform::autostart_entry_enabled(text);
    if (text.find('\0') == std::string_view::npos) {
        const auto entry = platform::autostart_entry_text("Vorlamen", std::filesystem::path(text),
                                                          "--start-hidden");
        fuzz::require(!entry || platform::autostart_entry_enabled(*entry));
    }
    return 0;
}
