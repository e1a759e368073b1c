// The reader of `shortcut.json` on arbitrary bytes: it gives a record or "invalid", never
// crashes; a record that reads, written back, reads to the same record, and that text is a
// fixed point of writing and reading. A shortcut made of the input's bytes (any key name of
// valid UTF-8, any modifiers, or none), written, reads back whole.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/hot_key/preferences.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "fuzz_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen::shell::shortcut;
    vorlamen::fuzz::FuzzInput input(data, size);
    const std::uint8_t bits = input.byte();
    Preferences made;
    if ((bits & 1) != 0) {
        made.shortcut = KeyCombo{std::string(input.sized_text()), (bits & 2) != 0, (bits & 4) != 0,
                                 (bits & 8) != 0, (bits & 16) != 0};
    }
    if (!made.shortcut || vorlamen::fuzz::valid_utf8(made.shortcut->key)) {
        vorlamen::fuzz::require(read_preferences(write_preferences(made)) == made);
    }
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
