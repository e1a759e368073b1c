#pragma once

#include <QWidget>

#include <functional>

#include "framework/app_context.h"

namespace vorlamen::shell {

// Opens a window of its own beside the command window, given the command window (null when
// there is none).
using WindowOpener = std::function<void(framework::AppContext&, QWidget* command_window)>;

// While the vault is locked: brings the application forward (the lock screen) and stops. Else,
// when `open` is set: moves the command window out of view (listed in `OrderedOut`, so that
// bringing the application forward restores it) and runs `open` with it. An empty `open` does
// nothing.
void open_beside_command_window(framework::AppContext& context, const WindowOpener& open);

// Registers the app-wide handlers, for the rest of the run, of About, OpenSettings,
// CheckForUpdates, Import, Export, LockVault, SyncNow, Hide, CloseWindow and Minimize. The
// windows they open come from the shell's hooks.
void install_app_action_handlers(framework::AppContext& context);

// For a check for updates asked for while the vault is locked: reads the update phase now and
// every 250 ms while it is `Checking` or `Installing`, then shows what came of it as a prompt on
// the window prompts belong on (none: nothing). For `Ready` the prompt offers to restart, which
// runs the restart hook only while the phase is still `Ready`. Lives while `context` does.
void watch_update_status(framework::AppContext& context);

}  // namespace vorlamen::shell
