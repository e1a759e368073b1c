/*
 * Turns the key names of a binding into the short labels drawn on key caps, one label per name and
 * in the same order, so an unbound action gives an empty list.
 */
#include "command/window/key_hint.h"

#include <array>
#include <utility>

namespace vorlamen::command {

QStringList key_cap_labels(const std::vector<std::string>& names) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> labels{{
        {"ctrl", "Ctrl"},
        {"alt", "Alt"},
        {"shift", "Shift"},
        {"super", "Super"},
        {"up", "↑"},
        {"down", "↓"},
        {"left", "←"},
        {"right", "→"},
        {"enter", "↵"},
        {"escape", "esc"},
        {"delete", "Del"},
        {"backspace", "Backspace"},
    }};
    QStringList caps;
    caps.reserve(static_cast<qsizetype>(names.size()));
    for (const std::string& name : names) {
        // The capitals are the fallback, replaced when the table has the name: "ctrl", "k" becomes
        // "Ctrl", "K". Matching is case-sensitive, so names are expected in lower case.
        QString cap = QString::fromStdString(name).toUpper();
        for (const auto& [key, label] : labels) {
            if (name == key) {
                cap = QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size()));
                break;
            }
        }
        caps.push_back(cap);
    }
    return caps;
}

QStringList key_hint(const framework::Keymap& keymap, const framework::Action& action,
                     std::string_view context) {
    return key_cap_labels(keymap.keystroke_for(action, context));
}

}  // namespace vorlamen::command
