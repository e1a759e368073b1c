// A site icon's site and name from arbitrary bytes (a sized site, then the name from the rest,
// present when the first byte is odd). Nothing may crash; the name shown is none or valid,
// trimmed, non-empty UTF-8, and a name that is not blank comes back trimmed.

#include <cstdint>
#include <string>
#include <string_view>

#include "command/form/model/site_display_name.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "vault/base/unicode.h"

namespace {

using namespace vorlamen;
using fuzz::require;

bool valid_utf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const vault::CodePoint point = vault::code_point_at(text, at);
        if (point.value == 0xFFFD && point.length == 1) {
            return false;
        }
        at += point.length;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const bool named = (input.byte() & 1) != 0;
    vault::SiteIcon icon;
    icon.site = std::string(input.sized_text());
    if (named) {
        icon.name = std::string(input.rest_text());
    }
    const auto shown = command::form::site_display_name(icon);
    if (shown) {
        require(!shown->empty());
        require(valid_utf8(*shown));
        require(vault::trim(*shown) == *shown);
    }
    if (icon.name && valid_utf8(*icon.name) && !vault::is_blank(*icon.name)) {
        require(shown && *shown == vault::trim(*icon.name));
    }
    return 0;
}
