#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/hot_key/hot_key.h"

// How the global shortcut is written for people: its key caps, the text of a missing or
// unusable combination, and the recording's hint and error texts. Qt-free; texts in the current
// locale.
namespace vorlamen::onboarding {

// One key cap: a modifier's name, or the key itself (`is_key`).
struct KeyCap {
    std::string text;
    bool is_key = false;
    bool operator==(const KeyCap&) const = default;
};

// The stored shortcut as the shortcut service reports it.
struct StoredShortcut {
    std::optional<shell::shortcut::KeyCombo> combination;
    bool registered = false;
    bool supported = false;
    bool operator==(const StoredShortcut&) const = default;
};

// The cap of a key name: "KeyQ" -> "Q", "Digit5" -> "5", the symbol of "Tab", "Enter",
// "Backspace", "Delete", the arrows and the punctuation keys ("IntlBackslash" -> "§"); any
// other name as it is ("F12", "Escape").
[[nodiscard]] std::string key_cap_text(std::string_view key);

// The held modifiers' names in the fixed order "Ctrl", "Alt", "Shift", "Super".
[[nodiscard]] std::vector<std::string> held_modifier_names(bool control, bool option, bool shift,
                                                           bool command);

// The caps of `combo`: its modifiers in the order Ctrl, Alt, Shift, Super, then its key.
[[nodiscard]] std::vector<KeyCap> key_caps(const shell::shortcut::KeyCombo& combo);

// The caps shown for the stored shortcut: the default's when there is no shortcut service,
// `key_caps` of a supported combination, else the single cap "settings.shortcutOff".
[[nodiscard]] std::vector<KeyCap> shortcut_label(const std::optional<StoredShortcut>& stored);

// Whether "Restore default" is offered: a service that supports shortcuts and a stored
// combination other than Ctrl+Shift+Backslash (no combination counts as other).
[[nodiscard]] bool offers_shortcut_reset(const std::optional<StoredShortcut>& stored);

// "settingsWindow.shortcutRecordingHint" with Ctrl, Alt and Super.
[[nodiscard]] std::string shortcut_recording_hint();

// "errors.internal" when `internal`, else "errors.shortcutUnavailable" with Ctrl, Alt and Super.
[[nodiscard]] std::string shortcut_error_text(bool internal);

}  // namespace vorlamen::onboarding
