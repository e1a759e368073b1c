#pragma once

// The command window's side of the generator: opening it (ctrl-g and the quick action), its
// events (close, copy, save as login, pin) and closing it.

#include "command/entries/labels.h"
#include "command/generator/generator_view.h"
#include "command/generator/rules/form_handover.h"
#include "framework/app_context.h"
#include "locked/session/clipboard.h"

namespace vorlamen::command {
class CommandWindowView;
}

namespace vorlamen::command::generator {

// Where save as login opens the new login form; until the form lands nothing opens.
class NewLoginOpener {
  public:
    virtual ~NewLoginOpener() = default;
    // Opens a new login form in the window with the pinned state and returns its target, or
    // null when none opened.
    virtual GeneratedPasswordTarget* open_new_login(bool pinned) = 0;
};

// What the generator's answers reach; null members take the application's clipboard and no
// form. Both outlive the window.
struct GeneratorPorts {
    ClipboardPort* clipboard = nullptr;
    NewLoginOpener* opener = nullptr;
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
// not, and the copied toast; a refused copy counts nothing, stays open and toasts
// "errors.internal". Save as login: a copy of the password and recipe to the new login form,
// wiped after. Pin: the pinned state flips.
void on_generator_event(CommandWindowView& window, framework::AppContext& context,
                        GeneratorPorts ports, GeneratorEvent event);

// The quick actions of the list's rows: the generator, the security review. The new-item picker
// and the code link's new login belong to views that have not landed and do nothing yet.
void open_quick_view(CommandWindowView& window, framework::AppContext& context, QuickAction action);

}  // namespace vorlamen::command::generator
