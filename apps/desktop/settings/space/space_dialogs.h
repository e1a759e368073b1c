#pragma once

// The space dialogs as the settings window draws them over the page: the 400 px card of the
// account dialogs with the heading, the field, code box or message, and the buttons. The panel
// is built again only when what it shows changed; the invite dialog has its own
// (`invite_dialog.h`). Main thread.

#include <QWidget>

#include <string>
#include <vector>

#include "framework/app_globals.h"
#include "settings/dialogs/space_dialog.h"

namespace vorlamen::settings {
class SettingsWindow;
}

namespace vorlamen::design::kit {
class TextInput;
}

namespace vorlamen::settings::space {

// The panel of `dialog`, `current` when it still shows the same; `invite_input` is the invite
// dialog's input (null when it has none).
[[nodiscard]] QWidget* space_dialogs(SettingsWindow& window, const SpaceDialog& dialog,
                                     QWidget* current, design::kit::TextInput* invite_input);

// The code box: one monospaced text per group, side by side (wrapping), on the theme's muted
// background.
[[nodiscard]] QWidget* code_box(const framework::AppGlobals& globals,
                                const std::vector<std::string>& groups);

}  // namespace vorlamen::settings::space
