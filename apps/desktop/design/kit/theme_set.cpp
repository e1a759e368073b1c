/*
 * Turns the text of a theme file into themes, keeps them by name and makes one of them the look of
 * the application. `read_theme_set` goes through the strict JSON reader and checks types and
 * colours, stopping with a message at the first fault. `apply_kit_theme` copies a theme into Qt's
 * style, palette and font, then stores it in the globals, where `kit_color` finds it for widgets
 * that paint themselves. Before a theme is applied, `kit_color` gives transparent.
 */
#include "design/kit/theme_set.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStyleFactory>
#include <QWidget>

#include <algorithm>
#include <utility>

#include "design/kit/strict_json.h"

namespace vorlamen::design::kit {

namespace {

// Returns 0 to 15 for a digit in either case, and -1 for any other character.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Fetches a text that must be there; callers for which the key is optional test `contains` first.
std::expected<std::string, std::string> text_field(const nlohmann::json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end()) {
        return std::unexpected(std::string("a theme has no \"") + key + "\"");
    }
    if (!found->is_string()) {
        return std::unexpected(std::string("a theme's \"") + key + "\" is not a text");
    }
    return found->get<std::string>();
}

}  // namespace

// Reads #RRGGBB or #RRGGBBAA, alpha last. "#1a2B3c80" gives red 26, green 43, blue 60 and alpha
// 128.
std::expected<QColor, std::string> parse_theme_color(std::string_view text) {
    if (text.empty() || text.front() != '#') {
        return std::unexpected(std::string("a color starts with #"));
    }
    const std::string_view digits = text.substr(1);
    if (digits.size() != 6 && digits.size() != 8) {
        return std::unexpected(std::string("a color has 6 or 8 hexadecimal digits"));
    }
    // Alpha starts at 255, so a color of six digits is opaque.
    int channels[4] = {0, 0, 0, 255};
    // The length is 6 or 8, hence even, so `i + 1` stays in range and `i / 2` runs to 2 or 3.
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const int high = hex_digit(digits[i]);
        const int low = hex_digit(digits[i + 1]);
        if (high < 0 || low < 0) {
            return std::unexpected(std::string("a color has only hexadecimal digits"));
        }
        channels[i / 2] = high * 16 + low;
    }
    return QColor(channels[0], channels[1], channels[2], channels[3]);
}

// An unknown key gives transparent instead of an error, so a color the theme lacks simply paints
// nothing.
QColor KitTheme::color(std::string_view key) const {
    auto found = colors.find(key);
    return found == colors.end() ? QColor(Qt::transparent) : found->second;
}

// All or nothing: one bad entry refuses the whole file, and the themes read before it are dropped.
// An empty list is valid and gives no themes. Two themes of the same name pass here;
// `ThemeRegistry::add` is what refuses the second.
std::expected<std::vector<KitTheme>, std::string> read_theme_set(std::string_view text) {
    auto document = read_strict_json(text);
    if (!document) {
        return std::unexpected(document.error());
    }
    if (!document->is_object()) {
        return std::unexpected(std::string("the theme file is not an object"));
    }
    auto list = document->find("themes");
    if (list == document->end() || !list->is_array()) {
        return std::unexpected(std::string("the theme file has no \"themes\" list"));
    }
    std::vector<KitTheme> themes;
    for (const nlohmann::json& entry : *list) {
        if (!entry.is_object()) {
            return std::unexpected(std::string("a theme is not an object"));
        }
        // Only the name is required. Each optional field that the entry leaves out keeps the value
        // a new `KitTheme` starts with.
        KitTheme theme;
        auto name = text_field(entry, "name");
        if (!name) {
            return std::unexpected(name.error());
        }
        theme.name = std::move(*name);
        // Each key is paired with the address of the member it fills, so one loop body checks and
        // stores both fonts.
        for (auto [key, target] : {std::pair{"font.family", &theme.font_family},
                                   std::pair{"mono_font.family", &theme.mono_font_family}}) {
            if (entry.contains(key)) {
                auto value = text_field(entry, key);
                if (!value) {
                    return std::unexpected(value.error());
                }
                *target = std::move(*value);
            }
        }
        if (entry.contains("mode")) {
            auto mode = text_field(entry, "mode");
            if (!mode) {
                return std::unexpected(mode.error());
            }
            // Any text other than exactly "dark" makes the theme light.
            theme.dark = *mode == "dark";
        }
        for (auto [key, target] :
             {std::pair{"font.size", &theme.font_size},
              std::pair{"mono_font.size", &theme.mono_font_size},
              std::pair{"radius", &theme.radius}, std::pair{"radius.lg", &theme.radius_lg},
              std::pair{"window.radius", &theme.window_radius}}) {
            if (auto found = entry.find(key); found != entry.end()) {
                // Whole and fractional numbers both pass, and either is stored as a double.
                if (!found->is_number()) {
                    return std::unexpected(std::string("a theme's \"") + key +
                                           "\" is not a number");
                }
                *target = found->get<double>();
            }
        }
        if (auto shadow = entry.find("shadow"); shadow != entry.end()) {
            if (!shadow->is_boolean()) {
                return std::unexpected(std::string("a theme's \"shadow\" is not true or false"));
            }
            theme.shadow = shadow->get<bool>();
        }
        if (auto colors = entry.find("colors"); colors != entry.end()) {
            if (!colors->is_object()) {
                return std::unexpected(std::string("a theme's \"colors\" is not an object"));
            }
            for (const auto& [key, value] : colors->items()) {
                if (!value.is_string()) {
                    return std::unexpected(key + " is not a text");
                }
                // The parser's own reason is replaced by a message with the key and the offending
                // text, which is easier to find in a long list of colors.
                auto color = parse_theme_color(value.get<std::string>());
                if (!color) {
                    return std::unexpected(key + " is not a color: " + value.get<std::string>());
                }
                // `emplace` would keep the first of two equal keys, but the strict reader has
                // already refused such a file.
                theme.colors.emplace(key, *color);
            }
        }
        themes.push_back(std::move(theme));
    }
    return themes;
}

// Keeps names unique: on a name already present it returns false and leaves the registry as it
// was.
bool ThemeRegistry::add(KitTheme theme) {
    if (find(theme.name) != nullptr) {
        return false;
    }
    themes.push_back(std::move(theme));
    return true;
}

// Null when no theme has that name. The pointer leads into the registry's own list, which `add`
// can grow, so use it at once rather than keep it.
const KitTheme* ThemeRegistry::find(std::string_view name) const {
    auto found = std::ranges::find(themes, name, &KitTheme::name);
    return found == themes.end() ? nullptr : &*found;
}

QColor kit_color(const framework::AppGlobals& globals, std::string_view key) {
    const ActiveKitTheme* active = globals.find<ActiveKitTheme>();
    return active == nullptr ? QColor(Qt::transparent) : active->theme.color(key);
}

// Colors are taken from `theme` directly, as `kit_color` still answers for the previous theme
// until the globals are set further down.
void apply_kit_theme(framework::AppGlobals& globals, const KitTheme& theme) {
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QPalette palette;
    const auto set = [&](QPalette::ColorRole role, const char* key) {
        palette.setColor(role, theme.color(key));
    };
    set(QPalette::Window, "background");
    set(QPalette::Base, "background");
    set(QPalette::AlternateBase, "muted.background");
    set(QPalette::WindowText, "foreground");
    set(QPalette::Text, "foreground");
    set(QPalette::ButtonText, "button.foreground");
    set(QPalette::Button, "button.background");
    set(QPalette::Highlight, "selection.background");
    set(QPalette::HighlightedText, "foreground");
    set(QPalette::PlaceholderText, "muted.foreground");
    set(QPalette::ToolTipBase, "popover.background");
    set(QPalette::ToolTipText, "popover.foreground");
    set(QPalette::Link, "link");
    // These must follow the calls above: setting a role without a group sets it for all groups, so
    // the plain foreground would otherwise overwrite the muted color of disabled text.
    palette.setColor(QPalette::Disabled, QPalette::Text, theme.color("muted.foreground"));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, theme.color("muted.foreground"));
    QApplication::setPalette(palette);

    QFont font(QString::fromStdString(theme.font_family));
    // Qt takes whole pixels here, so a size of 13.6 becomes 13.
    font.setPixelSize(static_cast<int>(theme.font_size));
    font.setHintingPreference(QFont::PreferVerticalHinting);
    QApplication::setFont(font);

    // Stores a copy of the theme, then asks each window to repaint, since widgets that take their
    // colors from `kit_color` don't get them through the palette.
    globals.set(ActiveKitTheme{theme});
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        widget->update();
    }
}

}  // namespace vorlamen::design::kit
