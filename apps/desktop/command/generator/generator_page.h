#pragma once

// The command window's side of the generator: opening it (ctrl-g and the quick action), its
// events (close, copy, save as login, pin) and closing it.

#include "command/entries/labels.h"
#include "command/generator/generator_view.h"
#include "command/generator/rules/form_handover.h"
#include "framework/app_context.h"
#include "session/clipboard.h"

namespace vorlamen::command {
class CommandWindowView;
}

namespace vorlamen::command::generator {

// What the generator's answers reach; a null clipboard is the application's. It outlives the
// window. New login forms open through the installed `details::ItemFormOpener`.
struct GeneratorPorts {
    ClipboardPort* clipboard = nullptr;
};

// Builds a generator with the pinned state, replacing one that is open, focuses its slider and
// shows it. Returns the new view. `context` and `window` outlive it.
GeneratorView* open_generator(CommandWindowView& window, framework::AppContext& context,
                              GeneratorPorts ports = {},
                              platform::RandomSource& random = platform::system_random());

// Removes the generator; when one was removed the view below it, or the search field, takes
// the focus. Returns whether one was there.
bool close_generator(CommandWindowView& window);

// The window's answer to the generator's events. Copy: the password to the clipboard as a
// secret, one "password_generated" usage event, then "Copied" while pinned or closing while
// not, and the copied toast (which hides the application when it shows); a refused copy counts
// nothing, stays open and toasts "errors.internal". Save as login: a new login form above the
// generator takes a copy of the password and recipe, wiped after, also when no form opened.
// Pin: the pinned state flips and is saved, as from the details page.
void on_generator_event(CommandWindowView& window, framework::AppContext& context,
                        GeneratorPorts ports, GeneratorEvent event);

// The quick actions of the list's rows: the new-item picker, the generator, the security review,
// and a new login for the first waiting code link (its name as title, its account as user name,
// its otpauth link as the code), which marks the window as serving the link; that one does
// nothing while no link waits. Forms and the picker open through the installed
// `details::ItemFormOpener`; without one nothing opens.
void open_quick_view(CommandWindowView& window, framework::AppContext& context, QuickAction action);

}  // namespace vorlamen::command::generator
