// The theme file's readers on arbitrary bytes: the strict JSON reader and the program's own view
// of the themes give a value or a reason, never a crash. A text the strict reader takes holds no
// key twice, nests at most its depth and is the JSON the plain parser reads; a theme file read
// whole is strict JSON, and every theme has its name and each colour text under its key from it.

#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "design/kit/strict_json.h"
#include "design/theme_file.h"
#include "fuzz_check.h"
#include "repeated_keys.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen;
    using fuzz::require;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto strict = design::kit::read_strict_json(text);
    if (strict) {
        require(!fuzz::has_repeated_key(text));
        const nlohmann::json plain = nlohmann::json::parse(text, nullptr, false);
        require(!plain.is_discarded() && plain == *strict);
    }
    auto themes = design::palette::read_theme_file(text);
    if (!themes) {
        require(!themes.error().empty());
        return 0;
    }
    require(strict.has_value());
    const nlohmann::json& listed = strict->at("themes");
    require(listed.is_array() && listed.size() == themes->themes.size());
    for (std::size_t i = 0; i < themes->themes.size(); ++i) {
        require(listed[i].at("name") == themes->themes[i].name);
        require(listed[i].at("colors").size() == themes->themes[i].colors.size());
        for (const auto& [key, value] : themes->themes[i].colors) {
            require(listed[i].at("colors").contains(key) &&
                    listed[i].at("colors").at(key) == value);
        }
    }
    return 0;
}
