// The autostart entry reader on arbitrary text: on or off, never a crash; an entry that is on
// turns off when its group is repeated. The same bytes taken as a program path either are
// refused or make an entry that reads as on, and off once "Hidden=true" or
// "X-GNOME-Autostart-enabled=false" follows it (white space around key and value allowed), but
// not for "Hidden=false" or a comment.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "platform/autostart.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (platform::autostart_entry_enabled(text)) {
        // An entry that is on holds its group once: a second one makes it malformed.
        fuzz::require(
            !platform::autostart_entry_enabled(std::string(text) + "\n[Desktop Entry]\n"));
    }
    if (text.find('\0') == std::string_view::npos) {
        const auto entry = platform::autostart_entry_text("Vorlamen", std::filesystem::path(text),
                                                          "--start-hidden");
        if (entry) {
            fuzz::require(platform::autostart_entry_enabled(*entry));
            for (const std::string_view off :
                 {"Hidden=true\n", " Hidden = true \n", "X-GNOME-Autostart-enabled=false\n"}) {
                fuzz::require(!platform::autostart_entry_enabled(*entry + std::string(off)));
            }
            fuzz::require(
                platform::autostart_entry_enabled(*entry + "Hidden=false\n# Hidden=true\n"));
        }
    }
    return 0;
}
