/*
 * Rewrites a field's text while the user types or when the field is left, keeping nothing between
 * calls. `typed_replacement` picks the rule by field, builds the whole new text, and compares it
 * with the typed bytes once at the end, so the branches need not know whether they changed
 * anything. The other functions serve that dispatch or the moment of leaving a field.
 */
#include "command/form/model/typed_replacement.h"

#include <algorithm>
#include <cstdio>

#include "vault/base/unicode.h"
#include "vault/draft/draft_values.h"
#include "vault/model/card.h"
#include "vault/model/phone.h"

namespace vorlamen::command::form {

namespace {

// Plain byte ranges, so the C locale plays no part: "DE" passes, "de" and "001" do not.
bool is_two_letter_region(std::string_view region) noexcept {
    return region.size() == 2 && region[0] >= 'A' && region[0] <= 'Z' && region[1] >= 'A' &&
           region[1] <= 'Z';
}

// Steps over white space by whole code points, since a Unicode space can take several bytes. Empty
// or all-space text gives false.
bool begins_with_plus(std::string_view text) noexcept {
    std::size_t offset = 0;
    while (offset < text.size()) {
        const auto point = vault::code_point_at(text, offset);
        if (!vault::is_white_space(point.value)) {
            return text[offset] == '+';
        }
        offset += point.length;
    }
    return false;
}

}  // namespace

std::optional<vault::SecretString> normalized_card_expiry(std::string_view text) {
    const auto expiry = vault::parse_card_expiry(text);
    if (!expiry) {
        return std::nullopt;
    }
    char formatted[16];
    // `snprintf` is given the buffer's size, so an unusually long number would be cut off, not
    // written past the end.
    std::snprintf(formatted, sizeof formatted, "%02u/%04u", unsigned{expiry->month},
                  unsigned{expiry->year});
    vault::SecretString normal{std::string_view(formatted)};
    if (normal.view() == text) {
        return std::nullopt;
    }
    return normal;
}

std::optional<std::string_view> committed_tag(std::span<const std::string> tags,
                                              std::string_view typed) noexcept {
    const std::string_view tag = vault::trim(typed);
    if (tag.empty() || std::ranges::find(tags, tag) != tags.end()) {
        return std::nullopt;
    }
    return tag;
}

std::size_t code_point_boundary(std::string_view utf8, std::size_t offset) noexcept {
    if (offset >= utf8.size()) {
        return utf8.size();
    }
    std::size_t at = 0;
    while (at < utf8.size()) {
        const auto length = vault::code_point_at(utf8, at).length;
        // The first code point ending after `offset` is the one that holds it: in "aß" offset 2
        // falls inside the two bytes starting at 1, so the answer is 1.
        if (at + length > offset) {
            return at;
        }
        at += length;
    }
    return utf8.size();
}

TypedReplacement typed_replacement(vault::FieldId field, std::string_view text, std::size_t caret,
                                   std::string_view phone_region, std::string_view card_number) {
    TypedReplacement result;
    vault::SecretString replaced;
    switch (field) {
        case vault::FieldId::CardholderName: {
            // Root-locale upper-casing has no context rules, so the two sides of the caret are
            // mapped apart and the caret lands between them, with no second pass over the text.
            const std::size_t at = code_point_boundary(text, caret);
            // With the caret at the end one mapping is enough. The caret is the size of the
            // result, not of the text, as upper-casing can change the length.
            if (at == text.size()) {
                replaced = vault::to_upper_case(text);
                result.caret = replaced.size();
                break;
            }
            const auto before = vault::to_upper_case(text.substr(0, at));
            const auto rest = vault::to_upper_case(text.substr(at));
            replaced.reserve(before.size() + rest.size());
            replaced.append(before.view());
            replaced.append(rest.view());
            result.caret = before.size();
            break;
        }
        case vault::FieldId::CardNumber:
            replaced = vault::format_card_number_input(text);
            break;
        case vault::FieldId::Expiry:
            replaced = vault::format_expiry_input(text);
            break;
        case vault::FieldId::SecurityCode:
            replaced = vault::limit_security_code(text, card_number);
            break;
        case vault::FieldId::Phone: {
            std::string_view region = phone_region;
            if (begins_with_plus(text)) {
                // "+800 …" may read as the non-geographic "001", which no country button shows.
                auto found = vault::phone_region_of(text, phone_region);
                if (found && is_two_letter_region(*found)) {
                    result.region = std::move(*found);
                    // Has to view the string inside `result`, because `found` has just been moved
                    // from.
                    region = *result.region;
                }
            }
            replaced = vault::format_phone_input(text, region);
            break;
        }
        default:
            return result;
    }
    if (replaced.view() != text) {
        result.text = std::move(replaced);
    } else {
        // A caret has no meaning without a replacement text, so it is cleared. `region` stays,
        // since a number can name another country while its layout is already right.
        result.caret.reset();
    }
    return result;
}

}  // namespace vorlamen::command::form
