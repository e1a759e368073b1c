#pragma once

#include <array>
#include <expected>
#include <string>
#include <string_view>

namespace vorlamen::design {

// The interface family and the monospaced family of every design text.
inline constexpr std::string_view interface_family = "Rubik";
inline constexpr std::string_view mono_family = "JetBrains Mono";

// The built-in font files, in the order they are added: Rubik 400, 500, 600, 700, then
// JetBrains Mono 400, 500, 600.
inline constexpr std::array<std::string_view, 7> font_files{
    "fonts/Rubik-Regular.ttf",          "fonts/Rubik-Medium.ttf",
    "fonts/Rubik-SemiBold.ttf",         "fonts/Rubik-Bold.ttf",
    "fonts/JetBrainsMono-Regular.ttf",  "fonts/JetBrainsMono-Medium.ttf",
    "fonts/JetBrainsMono-SemiBold.ttf",
};

// Adds the seven fonts to the application's font database, in order. Fails naming the first
// file that is missing or that the database refuses. A second call adds nothing again.
[[nodiscard]] std::expected<void, std::string> load_app_fonts();

}  // namespace vorlamen::design
