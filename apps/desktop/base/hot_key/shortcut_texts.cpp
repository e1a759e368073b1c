#include "base/hot_key/shortcut_texts.h"

#include <array>
#include <utility>

#include "base/i18n/translate.h"

namespace vorlamen::onboarding {

namespace {

using shell::shortcut::KeyCombo;

constexpr std::array<std::pair<std::string_view, std::string_view>, 20> key_symbols{{
    {"Tab", "⇥"},     {"Enter", "↩"},      {"Backspace", "⌫"},     {"Delete", "⌦"},
    {"ArrowUp", "↑"}, {"ArrowDown", "↓"},  {"ArrowLeft", "←"},     {"ArrowRight", "→"},
    {"Slash", "/"},   {"Backslash", "\\"}, {"IntlBackslash", "§"}, {"Comma", ","},
    {"Period", "."},  {"Semicolon", ";"},  {"Quote", "'"},         {"Backquote", "`"},
    {"Minus", "-"},   {"Equal", "="},      {"BracketLeft", "["},   {"BracketRight", "]"},
}};

bool is_default_combo(const KeyCombo& combo) noexcept {
    return combo.key == "Backslash" && combo.control && combo.shift && !combo.command &&
           !combo.option;
}

}  // namespace

std::string key_cap_text(std::string_view key) {
    for (const std::string_view prefix : {std::string_view("Key"), std::string_view("Digit")}) {
        if (key.starts_with(prefix)) {
            return std::string(key.substr(prefix.size()));
        }
    }
    for (const auto& [name, symbol] : key_symbols) {
        if (name == key) {
            return std::string(symbol);
        }
    }
    return std::string(key);
}

std::vector<std::string> held_modifier_names(bool control, bool option, bool shift, bool command) {
    std::vector<std::string> names;
    for (const auto& [held, name] : {std::pair{control, "Ctrl"}, std::pair{option, "Alt"},
                                     std::pair{shift, "Shift"}, std::pair{command, "Super"}}) {
        if (held) {
            names.emplace_back(name);
        }
    }
    return names;
}

std::vector<KeyCap> key_caps(const KeyCombo& combo) {
    std::vector<KeyCap> caps;
    for (std::string& name :
         held_modifier_names(combo.control, combo.option, combo.shift, combo.command)) {
        caps.push_back(KeyCap{std::move(name), false});
    }
    caps.push_back(KeyCap{key_cap_text(combo.key), true});
    return caps;
}

std::vector<KeyCap> shortcut_label(const std::optional<StoredShortcut>& stored) {
    if (!stored) {
        return key_caps(shell::shortcut::default_key_combo());
    }
    if (stored->combination && stored->supported) {
        return key_caps(*stored->combination);
    }
    return {KeyCap{i18n::translate("settings.shortcutOff"), false}};
}

bool offers_shortcut_reset(const std::optional<StoredShortcut>& stored) {
    return stored && stored->supported &&
           !(stored->combination && is_default_combo(*stored->combination));
}

std::string shortcut_recording_hint() {
    return i18n::translate("settingsWindow.shortcutRecordingHint",
                           {{"first", "Ctrl"}, {"second", "Alt"}, {"third", "Super"}});
}

std::string shortcut_error_text(bool internal) {
    if (internal) {
        return i18n::translate("errors.internal");
    }
    return i18n::translate("errors.shortcutUnavailable",
                           {{"first", "Ctrl"}, {"second", "Alt"}, {"third", "Super"}});
}

}  // namespace vorlamen::onboarding
