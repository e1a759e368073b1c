// The program's readings of its environment, over variables the input sets: the preferred UI
// languages ($LANGUAGE, $LC_ALL, $LC_MESSAGES, $LANG), the XDG folders ($HOME, $XDG_DATA_HOME,
// $XDG_CONFIG_HOME, $XDG_RUNTIME_DIR) and the default region ($VORLAMEN_REGION). Each agrees with
// a plain reading of the rules written here: the languages are $LANGUAGE's names unless the
// messages locale (the first of $LC_ALL, $LC_MESSAGES and $LANG that is set and not empty) is
// none, "C" or "POSIX", else that locale, each without ".codeset" or "@modifier" and with "-" for
// "_"; a folder variable counts only when absolute; the region is the variable's when it names
// one, else the first language's region (a bare two-byte tag being one), else "BR" or "US".
//
// Input: a byte whose bits say which of the nine variables are set, then each one's sized value
// (cut at its first NUL), in the order above.

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/i18n/region.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "fuzz_text.h"
#include "platform/folders.h"
#include "platform/ui_languages.h"

namespace {

using namespace vorlamen;
using fuzz::require;

constexpr std::array<const char*, 9> names = {
    "LANGUAGE",      "LC_ALL",          "LC_MESSAGES",     "LANG",           "HOME",
    "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "VORLAMEN_REGION"};

std::string tag_of(std::string_view name) {
    std::string tag;
    for (const char c : name) {
        if (c == '.' || c == '@') {
            break;
        }
        tag.push_back(c == '_' ? '-' : c);
    }
    return tag == "C" || tag == "POSIX" ? std::string() : tag;
}

std::vector<std::string> model_languages(const std::array<std::optional<std::string>, 9>& set) {
    std::optional<std::string> locale;
    for (std::size_t i = 1; i <= 3 && !locale; ++i) {
        if (set[i] && !set[i]->empty()) {
            locale = set[i];
        }
    }
    if (!locale || tag_of(*locale).empty()) {
        return {};
    }
    std::vector<std::string> languages;
    if (set[0]) {
        std::string name;
        for (const char c : *set[0] + ":") {
            if (c == ':') {
                if (std::string tag = tag_of(name); !tag.empty()) {
                    languages.push_back(tag);
                }
                name.clear();
            } else {
                name.push_back(c);
            }
        }
    }
    if (languages.empty()) {
        languages.push_back(tag_of(*locale));
    }
    return languages;
}

bool letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string upper(std::string_view text) {
    std::string out;
    for (const char c : text) {
        out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
    }
    return out;
}

// The region a tag names: a bare value of two bytes, or the first two-letter segment after the
// language.
std::optional<std::string> model_region(std::string_view text) {
    std::vector<std::string_view> segments;
    std::size_t from = 0;
    while (true) {
        const std::size_t end = text.find_first_of("-_.@", from);
        segments.push_back(text.substr(from, end - from));
        if (end == std::string_view::npos) {
            break;
        }
        from = end + 1;
    }
    if (segments.size() == 1) {
        return text.size() == 2 ? std::optional(upper(text)) : std::nullopt;
    }
    for (std::size_t i = 1; i < segments.size(); ++i) {
        if (segments[i].size() == 2 && letter(segments[i][0]) && letter(segments[i][1])) {
            return upper(segments[i]);
        }
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> absolute(const std::optional<std::string>& value) {
    if (!value || value->empty() || value->front() != '/') {
        return std::nullopt;
    }
    return std::filesystem::path(*value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const std::uint16_t which = input.byte() | (std::uint16_t{input.byte()} << 8);
    std::array<std::optional<std::string>, 9> set;
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string value(input.sized_text());
        value = value.substr(0, value.find('\0'));
        if ((which >> i) & 1U) {
            set[i] = value;
            ::setenv(names[i], value.c_str(), 1);
        } else {
            ::unsetenv(names[i]);
        }
    }

    const std::vector<std::string> languages = platform::preferred_ui_languages();
    require(languages == model_languages(set));

    // Without $HOME the home folder comes from the password database, which the input cannot set.
    const std::optional<std::filesystem::path> home =
        set[4] && !set[4]->empty() ? std::optional<std::filesystem::path>(*set[4])
                                   : platform::home_folder();
    require(platform::home_folder() == home);
    const auto data_folder =
        absolute(set[5]) ? absolute(set[5])
                         : (home ? std::optional(*home / ".local" / "share") : std::nullopt);
    require(platform::xdg_data_folder() == data_folder);
    const auto config_folder = absolute(set[6])
                                   ? absolute(set[6])
                                   : (home ? std::optional(*home / ".config") : std::nullopt);
    require(platform::xdg_config_folder() == config_folder);
    require(platform::local_folder() == (absolute(set[7]) ? absolute(set[7]) : data_folder));

    // The region: the variable's when it names one, else the first language's.
    std::optional<std::string_view> variable;
    if (set[8] && fuzz::valid_utf8(*set[8])) {
        variable = *set[8];
    }
    const std::string region = i18n::default_region_from(variable, languages);
    std::optional<std::string> expected;
    if (variable) {
        expected = model_region(*variable);
    }
    for (const std::string& language : languages) {
        if (!expected && fuzz::valid_utf8(language)) {
            expected = model_region(language);
        }
    }
    if (expected) {
        require(region == *expected);
    } else {
        require(region == "BR" || region == "US");
    }
    if (variable) {
        require(i18n::region_from_tag(*variable) == model_region(*variable));
    }
    return 0;
}
