#pragma once

#include <string_view>

#include "framework/app_context.h"

namespace vorlamen::design {

inline constexpr std::string_view fonts_failure = "the fonts built into the app load";
inline constexpr std::string_view theme_failure = "the theme built into the app loads";

// The design's part of start-up, on the main thread once the application exists: adds the
// built-in fonts, reads `theme_text` (a theme file) with the kit's reader into the kit's theme
// registry, and registers the app theme and the `Palette`. Any failure stops the program with
// `fonts_failure` or `theme_failure` and the reason.
void start_design(framework::AppContext& context, std::string_view theme_text);

// As above with the theme file built into the program.
void start_design(framework::AppContext& context);

}  // namespace vorlamen::design
