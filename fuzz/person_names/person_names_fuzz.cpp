// A person's first name and initials on arbitrary bytes. The first name is a slice of the name
// (or the whole e-mail) holding no White_Space, and the initials are at most two case-mapped
// characters. A plain model of the words (runs of code points between White_Space, invalid
// bytes one at a time) gives both exactly: the first word of the name, else the whole e-mail;
// of the text before the first "@", the upper-cased first character of the first word and, with
// two words or more, of the last.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "account/texts/settings_texts.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "vault/base/unicode.h"

namespace {

using namespace vorlamen;

bool has_white_space(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const vault::CodePoint cp = vault::code_point_at(text, at);
        if (vault::is_white_space(cp.value)) {
            return true;
        }
        at += cp.length;
    }
    return false;
}

bool inside(std::string_view part, std::string_view whole) {
    return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

// The most bytes one code point upper-cases to: ICU's full mappings give at most three code
// points of at most four bytes each.
constexpr std::size_t max_upper_bytes = 12;

// The words of `text`, as slices of it.
std::vector<std::string_view> words_of(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t start = std::string_view::npos;
    for (std::size_t at = 0; at < text.size();) {
        const vault::CodePoint cp = vault::code_point_at(text, at);
        const bool space = vault::is_white_space(cp.value);
        if (space && start != std::string_view::npos) {
            words.push_back(text.substr(start, at - start));
            start = std::string_view::npos;
        } else if (!space && start == std::string_view::npos) {
            start = at;
        }
        at += cp.length;
    }
    if (start != std::string_view::npos) {
        words.push_back(text.substr(start));
    }
    return words;
}

std::string upper_first(std::string_view word) {
    const vault::CodePoint cp = vault::code_point_at(word, 0);
    return std::string(vault::to_upper_case(word.substr(0, cp.length)).view());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const bool named = (input.byte() & 1) != 0;
    const std::string email(input.sized_text());
    const std::string name(input.rest_text());

    const std::optional<std::string_view> given =
        named ? std::optional<std::string_view>(name) : std::nullopt;
    const std::string_view first = settings::first_name(email, given);
    if (first.data() == email.data() && first.size() == email.size()) {
        fuzz::require(!named || vault::is_blank(name) || name.empty());
    } else {
        fuzz::require(named && inside(first, name) && !first.empty());
        fuzz::require(!has_white_space(first));
    }

    const std::vector<std::string_view> name_words = words_of(name);
    if (named && !name_words.empty()) {
        fuzz::require(first.data() == name_words.front().data() &&
                      first.size() == name_words.front().size());
    } else {
        fuzz::require(first.data() == email.data() && first.size() == email.size());
    }

    for (const std::string_view text : {std::string_view(name), std::string_view(email)}) {
        const std::string letters = settings::initials(text);
        fuzz::require(letters.size() <= 2 * max_upper_bytes);
        fuzz::require(!has_white_space(letters));
        const std::vector<std::string_view> words = words_of(text.substr(0, text.find('@')));
        std::string expected;
        if (!words.empty()) {
            expected = upper_first(words.front());
            if (words.size() >= 2) {
                expected += upper_first(words.back());
            }
        }
        fuzz::require(letters == expected);
    }
    return 0;
}
