#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/app_context.h"

namespace vorlamen::shell {

// Where the onboarding window starts and what it offers; made by the first-window openers.
struct OnboardingStart;

// The entry points of windows and services the shell does not build itself. Each may be empty:
// the shell then does nothing where it would call it (and never moves a window for nothing).
struct ShellHooks {
    // Reads the user's global shortcut and registers it with the desktop; runs once during the
    // shell's set-up, after the tray.
    std::function<void(framework::AppContext&)> set_up_shortcut;
    // Opens (or focuses) the settings window; `command_window` is the command window when one
    // exists, else null.
    std::function<void(framework::AppContext&, QWidget* command_window)> open_settings_window;
    // As `open_settings_window`, at the page named `page` ("about").
    std::function<void(framework::AppContext&, QWidget* command_window, std::string_view page)>
        open_settings_page;
    std::function<void(framework::AppContext&, QWidget* command_window)> open_import_window;
    std::function<void(framework::AppContext&, QWidget* command_window)> open_export_window;
    // Opens (or brings forward) the feedback window; the app menu's "Send feedback".
    std::function<void(framework::AppContext&, QWidget* command_window)> open_feedback_window;
    // Starts an update check; does nothing unless the update phase allows one.
    std::function<void(framework::AppContext&)> check_for_updates;
    // Restarts into the installed update.
    std::function<void(framework::AppContext&, bool start_hidden)> restart_into_update;
    // Makes the onboarding window's content for `start`; `finished` is to be called once when
    // the user completes it. Answers null when no view could be made.
    std::function<QWidget*(framework::AppContext&, const OnboardingStart& start,
                           std::function<void()> finished)>
        onboarding_view;
    // The client names of the paired browser extensions, in any order.
    std::function<std::vector<std::string>(framework::AppContext&)> paired_client_names;
};

// The hooks `set_up_shell` installed; empty ones before that.
[[nodiscard]] const ShellHooks& shell_hooks(const framework::AppGlobals& globals);

// Wires the application into the desktop, once per run on the main thread before the first
// window: clears the command window handle and sets `Pinned` to `pinned`, installs `hooks`,
// registers the app-wide handlers of the application's menu actions, builds and installs the
// menu bar for the current lock state, shows the tray icon with its menu and starts the loop
// that answers it, runs the shortcut hook, and keeps the menu bar and the tray menu in step with
// the vault's lock state and the update phase for the rest of the run.
//
// A tray that cannot be shown is logged and left out; the rest still works. Nothing here stops
// the start-up.
void set_up_shell(framework::AppContext& context, bool pinned, ShellHooks hooks);

}  // namespace vorlamen::shell
