#include "base/hot_key/recorder_keys.h"

#include <array>
#include <charconv>
#include <utility>

namespace vorlamen::shell::shortcut {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 13> named_keys = {{
    {"tab", "Tab"},
    {"end", "End"},
    {"home", "Home"},
    {"up", "ArrowUp"},
    {"down", "ArrowDown"},
    {"left", "ArrowLeft"},
    {"right", "ArrowRight"},
    {"space", "Space"},
    {"enter", "Enter"},
    {"delete", "Delete"},
    {"pageup", "PageUp"},
    {"pagedown", "PageDown"},
    {"backspace", "Backspace"},
}};

// Punctuation by the US key that types it, unshifted and shifted.
constexpr std::array<std::pair<std::string_view, std::string_view>, 34> punctuation = {{
    {"!", "Digit1"},
    {"@", "Digit2"},
    {"#", "Digit3"},
    {"$", "Digit4"},
    {"%", "Digit5"},
    {"^", "Digit6"},
    {"&", "Digit7"},
    {"*", "Digit8"},
    {"(", "Digit9"},
    {")", "Digit0"},
    {"'", "Quote"},
    {"\"", "Quote"},
    {"+", "Equal"},
    {"=", "Equal"},
    {",", "Comma"},
    {"<", "Comma"},
    {"-", "Minus"},
    {"_", "Minus"},
    {".", "Period"},
    {">", "Period"},
    {"/", "Slash"},
    {"?", "Slash"},
    {":", "Semicolon"},
    {";", "Semicolon"},
    {"[", "BracketLeft"},
    {"{", "BracketLeft"},
    {"\\", "Backslash"},
    {"|", "Backslash"},
    {"]", "BracketRight"},
    {"}", "BracketRight"},
    {"`", "Backquote"},
    {"~", "Backquote"},
    {"\u00a7", "IntlBackslash"},
    {"\u00b1", "IntlBackslash"},
}};

constexpr int max_function_key = 20;

}  // namespace

std::optional<std::string> recorder_key_code(std::string_view name) {
    if (name.size() >= 2 && name.size() <= 3 && name.front() == 'f') {
        int number = 0;
        const char* first = name.data() + 1;
        const char* last = name.data() + name.size();
        const auto [end, error] = std::from_chars(first, last, number);
        if (error == std::errc() && end == last && *first != '0' && number >= 1 &&
            number <= max_function_key) {
            return "F" + std::string(name.substr(1));
        }
        return std::nullopt;
    }
    for (const auto& [key, code] : named_keys) {
        if (key == name) {
            return std::string(code);
        }
    }
    if (name.size() == 1) {
        const char c = name.front();
        if (c >= 'a' && c <= 'z') {
            return "Key" + std::string(1, static_cast<char>(c - 'a' + 'A'));
        }
        if (c >= 'A' && c <= 'Z') {
            return "Key" + std::string(1, c);
        }
        if (c >= '0' && c <= '9') {
            return "Digit" + std::string(1, c);
        }
    }
    for (const auto& [character, code] : punctuation) {
        if (character == name) {
            return std::string(code);
        }
    }
    return std::nullopt;
}

bool is_recorder_modifier_name(std::string_view name) noexcept {
    return name == "alt" || name == "shift" || name == "control" || name == "platform" ||
           name == "function";
}

}  // namespace vorlamen::shell::shortcut
