#pragma once

// The key hint of an action: the keystroke the window's key map binds to it, as the labels of
// its key caps.

#include <QStringList>

#include <string>
#include <string_view>
#include <vector>

#include "framework/action.h"
#include "framework/keymap.h"

namespace vorlamen::command {

// The cap labels of key names (modifiers first, as `Keymap::keystroke_for` gives them): "Ctrl",
// "Alt", "Shift", "Super", then "↑", "↓", "←", "→", "↵", "esc", "Del", "Backspace" for "up",
// "down", "left", "right", "enter", "escape", "delete", "backspace", any other key in capitals.
[[nodiscard]] QStringList key_cap_labels(const std::vector<std::string>& names);

// `key_cap_labels` of what `keymap` binds to `action` in `context` ("CommandWindow" by
// default); empty when nothing is bound there.
[[nodiscard]] QStringList key_hint(const framework::Keymap& keymap, const framework::Action& action,
                                   std::string_view context = "CommandWindow");

}  // namespace vorlamen::command
