/*
 * Finds tags by a substring search over a lower-cased copy of the markup, then cuts each tag's
 * text out of the original, so values keep their case. find_tags sets the bounds of a tag,
 * parse_attributes walks the text between them with one moving index, and decode_value turns each
 * raw value into its final string. Nothing is kept between calls, and the views into the markup
 * are copied into strings before they reach the result.
 */
#include "icons/tag_scan.h"

#include <charconv>
#include <cstdint>
#include <optional>

#include "vault/base/ascii.h"
#include "vault/base/unicode.h"

namespace vorlamen::icons {
namespace {

// Length of the White_Space character at `offset`, or 0.
std::size_t white_space_at(std::string_view text, std::size_t offset) {
    // The result serves both as a yes or no and as the number of bytes to step over, since such a
    // character can take several bytes in UTF-8. Callers check `offset` against the size first.
    const vault::CodePoint point = vault::code_point_at(text, offset);
    return vault::is_white_space(point.value) ? point.length : 0;
}

// Relies on decode_reference having refused surrogates and values above 0x10FFFF, as neither is
// checked here. U+20AC, for example, takes the three-byte branch and becomes E2 82 AC.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// An unsigned 32-bit number, a leading "+" allowed, nothing else around its digits.
std::optional<std::uint32_t> parse_number(std::string_view digits, int base) {
    // from_chars accepts no "+" itself, so one is taken off here; a second "+", or a "-", makes
    // the parse fail.
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
    }
    if (digits.empty()) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    // from_chars stops without an error at the first character that is no digit, so the end is
    // compared too: "12a" in base 10 is refused, not read as 12.
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

// `name` comes without its "&" and ";". Names match in this exact case, so "&AMP;" stays as
// written.
std::optional<char32_t> decode_reference(std::string_view name) {
    if (name == "lt") {
        return U'<';
    }
    if (name == "gt") {
        return U'>';
    }
    if (name == "quot") {
        return U'"';
    }
    if (name == "apos") {
        return U'\'';
    }
    if (name == "amp") {
        return U'&';
    }
    if (name == "nbsp") {
        return U' ';
    }
    // The size is tested first because a lone "#" has no second byte for the "x" test below.
    if (name.size() < 2 || name.front() != '#') {
        return std::nullopt;
    }
    std::optional<std::uint32_t> number;
    if (name[1] == 'x' || name[1] == 'X') {
        number = parse_number(name.substr(2), 16);
    } else {
        number = parse_number(name.substr(1), 10);
    }
    if (!number || *number > 0x10FFFF || (*number >= 0xD800 && *number <= 0xDFFF)) {
        return std::nullopt;
    }
    return static_cast<char32_t>(*number);
}

std::string decode_value(std::string_view value) {
    std::string out;
    // Enough for the whole result: the shortest references, such as "&lt;", take 4 bytes, and no
    // character needs more than that in UTF-8.
    out.reserve(value.size());
    std::size_t i = 0;
    while (i < value.size()) {
        if (value[i] != '&') {
            out += value[i++];
            continue;
        }
        // Only the 10 bytes after "&" are looked at, so a stray "&" costs little.
        const std::size_t semicolon = value.substr(i + 1, 10).find(';');
        if (semicolon != std::string_view::npos && semicolon >= 1) {
            if (auto decoded = decode_reference(value.substr(i + 1, semicolon))) {
                append_utf8(out, *decoded);
                // Steps over "&", the name and ";". The decoded character is not scanned again: in
                // "&amp;lt;" the semicolon is at 3, `i` moves on by 5, and the "lt;" left is
                // copied, giving "&lt;".
                i += semicolon + 2;
                continue;
            }
        }
        out += '&';
        ++i;
    }
    return out;
}

bool is_first_skip(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '/';
}

void parse_attributes(std::string_view text, TagAttributes& attributes) {
    std::size_t i = 0;
    bool first = true;
    while (i < text.size()) {
        // Skip the separators before the name.
        while (i < text.size()) {
            if (first) {
                if (!is_first_skip(text[i])) {
                    break;
                }
                ++i;
            } else if (text[i] == '/') {
                ++i;
            } else if (const std::size_t space = white_space_at(text, i)) {
                i += space;
            } else {
                break;
            }
        }
        first = false;
        if (i >= text.size()) {
            break;
        }
        const std::size_t name_start = i;
        // Whole code points are stepped over, so the test for white space never starts in the
        // middle of a character.
        while (i < text.size() && text[i] != '/' && text[i] != '=' && text[i] != '>' &&
               white_space_at(text, i) == 0) {
            i += vault::code_point_at(text, i).length;
        }
        std::string name(text.substr(name_start, i - name_start));
        for (char& c : name) {
            c = vault::ascii_lower(c);
        }
        while (i < text.size()) {
            const std::size_t space = white_space_at(text, i);
            if (space == 0) {
                break;
            }
            i += space;
        }
        std::string_view value;
        // Without "=" the value stays empty, so a bare attribute is still recorded, with an empty
        // string.
        if (i < text.size() && text[i] == '=') {
            ++i;
            while (i < text.size()) {
                const std::size_t space = white_space_at(text, i);
                if (space == 0) {
                    break;
                }
                i += space;
            }
            if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
                const char quote = text[i++];
                const std::size_t close = text.find(quote, i);
                // A quote that is never closed takes the rest of the tag as its value.
                if (close == std::string_view::npos) {
                    value = text.substr(i);
                    i = text.size();
                } else {
                    value = text.substr(i, close - i);
                    i = close + 1;
                }
            } else {
                const std::size_t value_start = i;
                // "/" does not end an unquoted value, so href=/a/b.png is read whole.
                while (i < text.size() && white_space_at(text, i) == 0) {
                    i += vault::code_point_at(text, i).length;
                }
                value = text.substr(value_start, i - value_start);
            }
        }
        if (name.empty()) {
            // A lone "=" or ">" names nothing; step over it so the scan moves on.
            if (i == name_start) {
                ++i;
            }
            continue;
        }
        attributes.try_emplace(std::move(name), decode_value(value));
    }
}

}  // namespace

std::vector<TagAttributes> find_tags(std::string_view html, std::string_view tag) {
    std::vector<TagAttributes> found;
    std::string lower(html);
    for (char& c : lower) {
        // Lowering replaces byte for byte, so an offset found in `lower` is valid in `html` as
        // well.
        c = vault::ascii_lower(c);
    }
    const std::string pattern = "<" + std::string(tag);
    std::size_t position = 0;
    while (position < lower.size()) {
        const std::size_t hit = lower.find(pattern, position);
        if (hit == std::string::npos) {
            break;
        }
        const std::size_t after = hit + pattern.size();
        if (after >= html.size()) {
            break;
        }
        // The name must end here, or a search for "link" would also take "<linked>".
        if (html[after] != '/' && html[after] != '>' && white_space_at(html, after) == 0) {
            position = after;
            continue;
        }
        const std::size_t close = html.find('>', after);
        const std::size_t end = close == std::string_view::npos ? html.size() : close;
        TagAttributes attributes;
        parse_attributes(html.substr(after, end - after), attributes);
        found.push_back(std::move(attributes));
        // `end` lies past the "<" just matched, so the search moves forward even for a tag without
        // attributes, which adds an empty map.
        position = end;
    }
    return found;
}

}  // namespace vorlamen::icons
