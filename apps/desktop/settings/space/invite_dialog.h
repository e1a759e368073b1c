#pragma once

// The invite dialog: its e-mail input and chips, the hint under them, the role and the send
// button. Its panel is built once per opening and refreshed in place, so that typing rebuilds
// only the chips that changed. Main thread.

#include <QWidget>

#include "settings/space/invite_chips.h"
#include "settings/space/space_page_state.h"

namespace vorlamen::settings {
class SettingsWindow;
}

namespace vorlamen::design::kit {
class TextInput;
}

namespace vorlamen::settings::space {

// The viewer's own address (none while the person store has none) and the loaded members'.
[[nodiscard]] KnownEmails known_emails(const SettingsWindow& window, const SpacePageState& page);

// Turns the invite input's text into chips: all of it with `whole`, else the pieces finished by
// a separator (the rest stays in the input). Clears the dialog's message.
void take_invite_text(SettingsWindow& window, bool whole);

// The invite input, made when the dialog opens: typing a separator makes chips, Enter makes
// chips or, in an empty input, sends. Owned by the window until the dialog closes.
[[nodiscard]] design::kit::TextInput* make_invite_input(SettingsWindow& window);

// The dialog's panel: `current` refreshed when it is the panel of this opening, else a new one;
// null without an open page that has loaded or without the input.
[[nodiscard]] QWidget* invite_dialog(SettingsWindow& window, QWidget* current,
                                     design::kit::TextInput* input);

}  // namespace vorlamen::settings::space
