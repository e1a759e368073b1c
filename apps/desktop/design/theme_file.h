#pragma once

#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vorlamen::design::palette {

// One theme of the theme file as the program reads it for its own colours.
struct ThemeEntry {
    std::string name;
    // Every "colors" entry, colour texts unparsed.
    std::map<std::string, std::string, std::less<>> colors;
};

// The program's own reading of the theme file: only "themes", and in each theme "name" and
// "colors"; every other key, at either level, is skipped.
struct ThemeFile {
    std::vector<ThemeEntry> themes;
};

// Reads `text` (Qt-free). Fails with a text naming the fault: malformed JSON with its line and
// column, a repeated key at any level, a missing "themes", "name" or "colors", a value of the
// wrong type, a colour that is not a text, or text after the document.
[[nodiscard]] std::expected<ThemeFile, std::string> read_theme_file(std::string_view text);

}  // namespace vorlamen::design::palette
