// A site icon's site and name from arbitrary bytes (a sized site, then the name from the rest,
// present when the first byte is odd). Nothing may crash; the name shown is none or valid,
// trimmed, non-empty UTF-8, and a name that is not blank comes back trimmed, its invalid bytes
// as U+FFFD. The same bytes also make a site of their own (ASCII labels in any case, maybe under
// "www." and more labels, before a public suffix of one or two labels; the label before the
// suffix starts with a letter and ends with a digit) with a blank name or
// none: it must be shown as its label before the suffix, lower-cased with a capital first letter.

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "icons/site_display_name.h"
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

// `text` with each invalid byte as U+FFFD.
std::string replaced(std::string_view text) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const vault::CodePoint point = vault::code_point_at(text, at);
        out += point.value == 0xFFFD && point.length == 1 ? std::string_view("\uFFFD")
                                                          : text.substr(at, point.length);
        at += point.length;
    }
    return out;
}

void check_made_site(const std::uint8_t* data, std::size_t size) {
    static constexpr std::string_view suffixes[] = {"com", "co.uk", "com.br", "org", "de"};
    static constexpr std::string_view blanks[] = {"", " ", "\t\u00a0 \u3000"};
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzAZ0189";
    fuzz::FuzzInput input(data, size);
    const auto label = [&](bool letter_first) {
        std::string text;
        for (std::uint8_t length = input.byte() % 10 + 1; length > 0; --length) {
            const std::uint8_t choice = input.byte();
            text += letters[choice % (letter_first && text.empty() ? 28 : std::size(letters) - 1)];
        }
        return text;
    };
    std::string site;
    for (std::uint8_t above = input.byte() % 3; above > 0; --above) {
        site += (input.byte() & 1) != 0 ? std::string("www") : label(false);
        site += '.';
    }
    // A digit at the end keeps the label apart from the suffix list's own names ("no.com").
    const std::string own = label(true) + "7";
    site += own + "." + std::string(suffixes[input.byte() % std::size(suffixes)]);
    vault::SiteIcon icon;
    icon.site = site;
    if (const std::uint8_t blank = input.byte(); blank % 4 != 0) {
        icon.name = std::string(blanks[blank % std::size(blanks)]);
    }
    std::string expected;
    for (const char c : own) {
        expected += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    if (expected[0] >= 'a' && expected[0] <= 'z') {
        expected[0] = static_cast<char>(expected[0] - 'a' + 'A');
    }
    const auto shown = command::form::site_display_name(icon);
    require(shown && *shown == expected);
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
    if (icon.name) {
        const std::string name = replaced(*icon.name);
        if (!vault::trim(name).empty()) {
            require(shown && *shown == vault::trim(name));
        }
    }
    check_made_site(data, size);
    return 0;
}
