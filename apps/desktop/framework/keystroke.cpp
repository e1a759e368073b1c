#include "framework/keystroke.h"

#include <algorithm>
#include <array>
#include <utility>

namespace vorlamen::framework {
namespace {

struct ModifierName {
    std::string_view name;
    Qt::KeyboardModifier modifier;
};

// In the order texts are written.
constexpr std::array<ModifierName, 4> modifier_names = {{
    {"ctrl", Qt::ControlModifier},
    {"alt", Qt::AltModifier},
    {"shift", Qt::ShiftModifier},
    {"super", Qt::MetaModifier},
}};

constexpr Qt::KeyboardModifiers matched_modifiers =
    Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier;

struct KeyName {
    std::string_view name;
    int key;
};

constexpr std::array<KeyName, 14> named_keys = {{
    {"up", Qt::Key_Up},
    {"down", Qt::Key_Down},
    {"left", Qt::Key_Left},
    {"escape", Qt::Key_Escape},
    {"enter", Qt::Key_Return},
    {"tab", Qt::Key_Tab},
    {"space", Qt::Key_Space},
    {"delete", Qt::Key_Delete},
    {"backspace", Qt::Key_Backspace},
    {"home", Qt::Key_Home},
    {"end", Qt::Key_End},
    {"pageup", Qt::Key_PageUp},
    {"pagedown", Qt::Key_PageDown},
    {",", Qt::Key_Comma},
}};

std::optional<int> key_for_name(std::string_view name) {
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') {
        return Qt::Key_A + (name[0] - 'a');
    }
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') {
        return Qt::Key_0 + (name[0] - '0');
    }
    for (const auto& entry : named_keys) {
        if (entry.name == name) {
            return entry.key;
        }
    }
    return std::nullopt;
}

std::optional<std::string> name_for_key(int key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        return std::string(1, static_cast<char>('a' + (key - Qt::Key_A)));
    }
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        return std::string(1, static_cast<char>('0' + (key - Qt::Key_0)));
    }
    for (const auto& entry : named_keys) {
        if (entry.key == key) {
            return std::string(entry.name);
        }
    }
    return std::nullopt;
}

std::optional<Qt::KeyboardModifier> modifier_for_name(std::string_view name) {
    for (const auto& entry : modifier_names) {
        if (entry.name == name) {
            return entry.modifier;
        }
    }
    return std::nullopt;
}

std::unexpected<TextError> refuse(std::string_view text, std::string reason) {
    return std::unexpected(TextError{std::string(text), std::move(reason)});
}

std::string quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

}  // namespace

std::expected<Keystroke, TextError> Keystroke::parse(std::string_view text) {
    if (text.empty()) {
        return refuse(text, "an empty text");
    }
    if (std::any_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
        return refuse(text, "upper case");
    }
    if (text.back() == '-') {
        return refuse(text, "a trailing \"-\"");
    }
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dash = text.find('-', start);
        parts.push_back(text.substr(start, dash - start));
        if (dash == std::string_view::npos) {
            break;
        }
        start = dash + 1;
    }

    Keystroke keystroke;
    bool have_key = false;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string_view part = parts[i];
        const bool last = i + 1 == parts.size();
        if (part.empty()) {
            return refuse(text, "an empty part between two \"-\"");
        }
        if (const auto modifier = modifier_for_name(part)) {
            if (have_key) {
                return refuse(text, "a modifier after the key");
            }
            if (keystroke.modifiers.testFlag(*modifier)) {
                return refuse(text, "a repeated modifier " + quoted(part));
            }
            keystroke.modifiers |= *modifier;
            continue;
        }
        if (const auto key = key_for_name(part)) {
            if (have_key) {
                return refuse(text, "more than one key");
            }
            keystroke.key = *key;
            have_key = true;
            continue;
        }
        return refuse(text, (last ? "an unknown key " : "an unknown modifier ") + quoted(part));
    }
    if (!have_key) {
        return refuse(text, "no key");
    }
    return keystroke;
}

std::optional<Keystroke> Keystroke::from_event(const QKeyEvent& event) {
    int key = event.key();
    Qt::KeyboardModifiers modifiers = event.modifiers() & matched_modifiers;
    if (key == Qt::Key_Backtab) {
        key = Qt::Key_Tab;
        modifiers |= Qt::ShiftModifier;
    } else if (key == Qt::Key_Enter) {
        key = Qt::Key_Return;
    }
    if (!name_for_key(key)) {
        return std::nullopt;  // modifiers alone, unknown and dead keys, keys outside the set
    }
    return Keystroke{key, modifiers};
}

std::vector<std::string> Keystroke::names() const {
    std::vector<std::string> out;
    for (const auto& entry : modifier_names) {
        if (modifiers.testFlag(entry.modifier)) {
            out.emplace_back(entry.name);
        }
    }
    out.push_back(name_for_key(key).value_or("?"));
    return out;
}

std::string Keystroke::text() const {
    std::string out;
    for (const auto& name : names()) {
        if (!out.empty()) {
            out.push_back('-');
        }
        out += name;
    }
    return out;
}

}  // namespace vorlamen::framework
