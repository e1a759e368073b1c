// The default browser from arbitrary xdg-settings output: an id is the output's first line,
// trimmed at its end and in ASCII lower case, with no line feed, NUL or invalid UTF-8 in the
// output; and its kind does not depend on letter case.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "onboarding/core/browsers.h"
#include "platform/desktop_settings.h"
#include "platform/utf8.h"

namespace {

using namespace vorlamen;

std::string ascii_lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

bool valid_utf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length =
            text[at] == '\0' ? 0 : platform::utf8_sequence_length(text.substr(at));
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view output(reinterpret_cast<const char*>(data), size);
    const std::optional<std::string> id = platform::default_browser_id_from_output(output);
    if (id) {
        fuzz::require(valid_utf8(output));
        fuzz::require(!id->empty() && id->find('\n') == std::string::npos);
        fuzz::require(id->back() != ' ' && (id->back() < '\t' || id->back() > '\r'));
        fuzz::require(*id == ascii_lower(output.substr(0, id->size())));
        const std::string_view after = output.substr(id->size());
        fuzz::require(after.find_first_not_of(" \t\v\f\r") == after.find('\n'));
    } else {
        const std::string_view line = output.substr(0, output.find('\n'));
        fuzz::require(!valid_utf8(output) ||
                      line.find_first_not_of(" \t\v\f\r") == std::string_view::npos);
    }

    const std::optional<onboarding::BrowserKind> kind =
        onboarding::classify_default_browser(output);
    fuzz::require(kind == onboarding::classify_default_browser(ascii_lower(output)));
    if (kind == onboarding::BrowserKind::Chrome) {
        fuzz::require(ascii_lower(output).find("chrome") != std::string::npos);
    }
    return 0;
}
