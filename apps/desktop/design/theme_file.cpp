#include "design/theme_file.h"

#include <utility>

#include "design/kit/strict_json.h"

namespace vorlamen::design::palette {

std::expected<ThemeFile, std::string> read_theme_file(std::string_view text) {
    auto document = kit::read_strict_json(text);
    if (!document) {
        return std::unexpected(document.error());
    }
    if (!document->is_object()) {
        return std::unexpected(std::string("the theme file is not an object"));
    }
    auto themes = document->find("themes");
    if (themes == document->end()) {
        return std::unexpected(std::string("the theme file has no \"themes\""));
    }
    if (!themes->is_array()) {
        return std::unexpected(std::string("the theme file's \"themes\" is not a list"));
    }
    ThemeFile file;
    std::size_t number = 0;
    for (const nlohmann::json& theme : *themes) {
        ++number;
        const std::string which = "theme " + std::to_string(number);
        if (!theme.is_object()) {
            return std::unexpected(which + " is not an object");
        }
        auto name = theme.find("name");
        if (name == theme.end()) {
            return std::unexpected(which + " has no \"name\"");
        }
        if (!name->is_string()) {
            return std::unexpected(which + "'s \"name\" is not a text");
        }
        auto colors = theme.find("colors");
        if (colors == theme.end()) {
            return std::unexpected(which + " has no \"colors\"");
        }
        if (!colors->is_object()) {
            return std::unexpected(which + "'s \"colors\" is not an object");
        }
        ThemeEntry entry{name->get<std::string>(), {}};
        for (const auto& [key, value] : colors->items()) {
            if (!value.is_string()) {
                return std::unexpected(which + "'s color " + key + " is not a text");
            }
            entry.colors.emplace(key, value.get<std::string>());
        }
        file.themes.push_back(std::move(entry));
    }
    return file;
}

}  // namespace vorlamen::design::palette
