/*
 * Works out a two-letter region from an environment variable and the preferred UI languages. The
 * inputs are gathered in one function and judged in another that depends only on its arguments. An
 * explicit region in a tag wins over a guess from the language, which is tried only after no tag
 * gave a region. The result is computed once and then shared, so later changes to the variable or
 * the languages have no effect during the run.
 */
#include "base/i18n/region.h"

#include <algorithm>
#include <vector>

#include "base/i18n/locale.h"
#include "platform/folders.h"
#include "platform/ui_languages.h"
#include "platform/utf8.h"

namespace vorlamen::i18n {
namespace {

constexpr std::string_view separators = "-_.@";

bool is_ascii_letter(char c) noexcept {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Changes ASCII letters only; digits and other bytes pass through as they are.
std::string upper(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(), [](char c) {
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    });
    return out;
}

// The region of a tag that has a separator; none for a bare value.
std::optional<std::string> region_after_language(std::string_view text) {
    std::size_t at = text.find_first_of(separators);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    // In "zh-Hant-TW" the search starts at the separator at 2, passes over "Hant", moves to the
    // separator at 7 and returns "TW". A trailing separator yields an empty segment, and the loop
    // ends once `at` reaches the size.
    while (at < text.size()) {
        const std::size_t start = at + 1;
        const std::size_t end = std::min(text.find_first_of(separators, start), text.size());
        const std::string_view segment = text.substr(start, end - start);
        if (segment.size() == 2 && is_ascii_letter(segment[0]) && is_ascii_letter(segment[1])) {
            return upper(segment);
        }
        at = end;
    }
    return std::nullopt;
}

bool is_english(std::string_view locale) noexcept {
    const std::string_view language = locale.substr(0, locale.find_first_of("-_"));
    return language.size() == 2 && (language[0] == 'e' || language[0] == 'E') &&
           (language[1] == 'n' || language[1] == 'N');
}

}  // namespace

std::optional<std::string> region_from_tag(std::string_view text) {
    if (text.find_first_of(separators) == std::string_view::npos) {
        if (text.size() == 2) {
            return upper(text);
        }
        return std::nullopt;
    }
    return region_after_language(text);
}

std::string default_region_from(std::optional<std::string_view> variable,
                                std::span<const std::string> languages) {
    if (variable) {
        // A variable that gives no region, such as "es-419", is passed over and the languages
        // decide.
        if (auto region = region_from_tag(*variable)) {
            return *std::move(region);
        }
    }
    for (const std::string& language : languages) {
        if (!platform::is_utf8(language)) {
            continue;
        }
        if (auto region = region_from_tag(language)) {
            return *std::move(region);
        }
    }
    // The same rule as the locale choice: the first language that is Portuguese or English.
    for (const std::string& language : languages) {
        // For "es-419" and "pt-Latn" neither tag gives a region; the first is neither language,
        // the second is Portuguese, so the result is "BR".
        if (locale_is_portuguese(language)) {
            return "BR";
        }
        if (is_english(language)) {
            return "US";
        }
    }
    return "US";
}

const std::string& OnceText::get(const std::function<std::string()>& compute) {
    // If `compute` throws, the flag stays unset and the next call tries again.
    std::call_once(once_, [&] { value_ = compute(); });
    return value_;
}

std::string read_default_region() {
    const std::optional<std::string> raw = platform::environment_value("VORLAMEN_REGION");
    std::optional<std::string_view> variable;
    if (raw && platform::is_utf8(*raw)) {
        // The view borrows from `raw`, which must therefore live until the rule has run.
        variable = *raw;
    }
    const std::vector<std::string> languages = platform::preferred_ui_languages();
    return default_region_from(variable, languages);
}

const std::string& default_region() {
    static OnceText region;
    return region.get(read_default_region);
}

}  // namespace vorlamen::i18n
