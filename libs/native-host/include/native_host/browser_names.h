#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace vorlamen::native_host {

// The program names of the browsers whose extension may start the native host: the file name of
// the program, or the kernel's 15-byte cut of it ("chromium-browse"). A name only labels a
// connection; it never admits or refuses one.
inline constexpr std::array<std::string_view, 6> known_browser_names = {
    "brave", "chrome", "msedge", "chromium", "chromium-browser", "chromium-browse"};

// A program's name as the browser check compares it: ASCII A-Z lower-cased (every other byte kept),
// then one trailing ".exe" removed from a name of at least 4 bytes, so "CHROME.EXE" is "chrome"
// and ".exe" is "".
[[nodiscard]] inline std::string normalize_image_name(std::string_view name) {
    std::string lower(name);
    std::ranges::transform(lower, lower.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    if (lower.size() >= 4 && lower.ends_with(".exe")) {
        lower.resize(lower.size() - 4);
    }
    return lower;
}

// Whether `program_name`, with ASCII letters lower-cased, is one of `known_browser_names`.
[[nodiscard]] inline bool is_known_browser_name(std::string_view program_name) {
    std::string lower(program_name);
    std::ranges::transform(lower, lower.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return std::ranges::find(known_browser_names, lower) != known_browser_names.end();
}

}  // namespace vorlamen::native_host
