#pragma once

#include <QColor>

#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "framework/app_globals.h"

namespace vorlamen::design::kit {

// A colour of a theme file: "#" and 6 hexadecimal digits (red, green, blue) or 8 (alpha last).
// Nothing else is a colour: no names, no "#RGB" and no alpha first (as QColor's own parser
// would read eight digits). Fails with the reason.
[[nodiscard]] std::expected<QColor, std::string> parse_theme_color(std::string_view text);

// One theme of a theme file, as the component kit applies it.
struct KitTheme {
    std::string name;
    bool dark = false;
    std::string font_family;
    double font_size = 16;
    std::string mono_font_family;
    double mono_font_size = 16;
    double radius = 0;
    double radius_lg = 0;
    double window_radius = 0;
    bool shadow = false;
    // Every "colors" entry that parses; a key the file leaves out reads as transparent.
    std::map<std::string, QColor, std::less<>> colors;

    // The colour of `key`, or transparent when the theme has none.
    [[nodiscard]] QColor color(std::string_view key) const;
};

// Reads a theme file's "themes" list. Fails on malformed JSON, a repeated key, a theme without
// a text "name", a value of the wrong type, or a colour that does not parse (naming the key).
[[nodiscard]] std::expected<std::vector<KitTheme>, std::string> read_theme_set(
    std::string_view text);

// The kit's themes by name (a global). A name already held is not added again.
struct ThemeRegistry {
    std::vector<KitTheme> themes;

    // False when a theme of that name was there already (and is kept).
    bool add(KitTheme theme);
    [[nodiscard]] const KitTheme* find(std::string_view name) const;
};

// The kit's current theme (a global); absent until one is applied, when every colour reads as
// transparent.
struct ActiveKitTheme {
    KitTheme theme;
};

// The kit colour of `key` in the current theme ("muted.foreground", "border", …).
[[nodiscard]] QColor kit_color(const framework::AppGlobals& globals, std::string_view key);

// Makes `theme` the kit's current theme: the Fusion style, a QPalette from its colours and its
// font family at its px size for every widget, the `ActiveKitTheme` global replaced (its
// observers told), then every top-level widget repainted.
void apply_kit_theme(framework::AppGlobals& globals, const KitTheme& theme);

}  // namespace vorlamen::design::kit
