/*
 * Prepares decrypted text for a revealed row and names its copy button. The text is read as code
 * points through `vault::code_point_at`, and each step moves on by the length it reports, so no
 * cut falls inside a character. The functions keep no state between calls.
 */
#include "command/details/fields/revealed.h"

#include <unicode/uchar.h>

#include "base/i18n/translate.h"
#include "vault/base/unicode.h"

namespace vorlamen::command::details {
namespace {

// Only ASCII digits are Digit: one of another script, such as U+0663, is neither alphabetic nor
// white space and ends as Symbol.
RunClass class_of(char32_t c) noexcept {
    if (c >= U'0' && c <= U'9') {
        return RunClass::Digit;
    }
    if (u_isUAlphabetic(static_cast<UChar32>(c)) || vault::is_white_space(c)) {
        return RunClass::Plain;
    }
    return RunClass::Symbol;
}

bool is_upper_letter(char32_t c) noexcept {
    if (c >= U'A' && c <= U'Z') {
        return true;
    }
    return c >= 0xC0 && c <= 0x1F3FF && u_isupper(static_cast<UChar32>(c));
}

}  // namespace

std::vector<RevealRun> reveal_runs(std::string_view value) {
    std::vector<RevealRun> runs;
    // One allocation for a password's runs, which rarely outnumber a quarter of its bytes.
    runs.reserve(value.size() / 4 + 1);
    // "ab12!" gives [0,2) Plain, [2,4) Digit and [4,5) Symbol: a character of the last run's class
    // only moves that run's end.
    for (std::size_t at = 0; at < value.size();) {
        const vault::CodePoint cp = vault::code_point_at(value, at);
        const RunClass kind = class_of(cp.value);
        if (!runs.empty() && runs.back().kind == kind) {
            runs.back().end = at + cp.length;
        } else {
            runs.push_back({at, at + cp.length, kind});
        }
        at += cp.length;
    }
    return runs;
}

vault::SecretString group_revealed_card(std::string_view number) {
    vault::SecretString out;
    // Room for the whole result: 16 digits reserve 21 bytes and use 19.
    out.reserve(number.size() + number.size() / 4 + 1);
    std::size_t in_group = 0;
    for (std::size_t at = 0; at < number.size();) {
        const vault::CodePoint cp = vault::code_point_at(number, at);
        if (!vault::is_white_space(cp.value)) {
            // The space goes in before a fifth character, not after a fourth, so the result never
            // ends in one.
            if (in_group == 4) {
                out.push_back(' ');
                in_group = 0;
            }
            out.append(number.substr(at, cp.length));
            ++in_group;
        }
        at += cp.length;
    }
    return out;
}

std::string copy_field_name(std::string_view label) {
    if (label.empty()) {
        return {};
    }
    const vault::CodePoint first = vault::code_point_at(label, 0);
    if (first.length >= label.size()) {
        return std::string(label);
    }
    const vault::CodePoint second = vault::code_point_at(label, first.length);
    if (is_upper_letter(second.value)) {
        return std::string(label);
    }
    std::string out;
    if (first.value >= U'A' && first.value <= U'Z') {
        out.push_back(static_cast<char>(label[0] + 32));
    } else if (first.value >= 0xC0) {
        out = std::string(vault::to_lower_case(label.substr(0, first.length)).view());
    } else {
        // Below U+00C0 only A-Z have a lower-case form, so the character stays as it is.
        out = std::string(label.substr(0, first.length));
    }
    out += label.substr(first.length);
    return out;
}

std::string copy_label(std::string_view label) {
    const std::string field = copy_field_name(label);
    return i18n::translate("details.copy", {{"field", field}});
}

}  // namespace vorlamen::command::details
