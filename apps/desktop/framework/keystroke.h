#pragma once

#include <QKeyEvent>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/text_error.h"

namespace vorlamen::framework {

// One key with the modifiers held, in the keymap's notation: modifier names, then the key name,
// joined by "-" ("ctrl-shift-a", "shift-tab", "ctrl-,"). Modifiers: "ctrl", "alt", "shift",
// "super". Keys: the letters "a" to "z", the digits "0" to "9", ",", "up", "down", "left",
// "escape", "enter", "tab", "space", "delete", "backspace", "home", "end", "pageup", "pagedown".
struct Keystroke {
    int key = 0;                      // a Qt::Key of the set above
    Qt::KeyboardModifiers modifiers;  // of Control, Alt, Shift and Meta only

    // Refuses, naming the text and the reason: an empty text, upper case, an unknown modifier
    // or key, a repeated modifier, a modifier after the key, more than one key, no key, an empty
    // part between two "-", and a trailing "-".
    [[nodiscard]] static std::expected<Keystroke, TextError> parse(std::string_view text);

    // The keystroke of a press, or none for a key outside the set above, a modifier alone, an
    // unknown or dead key. Backtab is shift-tab, the keypad's Enter is "enter", the keypad flag
    // is ignored, and letters are taken by key, never by the text they type.
    [[nodiscard]] static std::optional<Keystroke> from_event(const QKeyEvent& event);

    // Modifier names in the order ctrl, alt, shift, super, then the key name.
    [[nodiscard]] std::vector<std::string> names() const;
    // The names joined by "-".
    [[nodiscard]] std::string text() const;

    // Key and modifiers in one number, for indexing.
    [[nodiscard]] std::uint64_t code() const noexcept {
        return (static_cast<std::uint64_t>(modifiers.toInt()) << 32) |
               static_cast<std::uint32_t>(key);
    }

    bool operator==(const Keystroke& other) const noexcept {
        return key == other.key && modifiers == other.modifiers;
    }
};

}  // namespace vorlamen::framework
