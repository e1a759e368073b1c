#pragma once

#include <optional>
#include <string>
#include <string_view>

// The shortcut recorder's reading of one key-down. Qt-free.
namespace vorlamen::shell::shortcut {

// The key name of a pressed key, from the recorder's lower-case key names: "f1" to "f20"; "tab",
// "end", "home", "up", "down", "left", "right", "space", "enter", "delete", "pageup", "pagedown",
// "backspace"; one letter (either case) or digit; one punctuation character by the US key that
// types it, shifted or not ("!" "Digit1", "|" "Backslash", "§" and "±" "IntlBackslash"), given as
// UTF-8. None for anything else ("insert", "escape", "f21", "é", two characters).
[[nodiscard]] std::optional<std::string> recorder_key_code(std::string_view name);

// The names of a modifier pressed by itself, which the recorder only redraws for.
[[nodiscard]] bool is_recorder_modifier_name(std::string_view name) noexcept;

}  // namespace vorlamen::shell::shortcut
