#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/shell.h"
#include "base/entry/program_entry.h"
#include "framework/app_context.h"
#include "framework/channel.h"

// Starting the program: everything the windows rely on, in a fixed order, ending on the first
// window. The one library that links every area of the program.
namespace vorlamen::shell {

// Why the browser bridge did not start.
enum class BridgeFailure {
    NotStarted,  // logged; the program runs without the bridge
    NoThread,    // its listener thread could not be made: the program stops
};

struct BridgeError {
    BridgeFailure kind = BridgeFailure::NotStarted;
    std::string text;  // the error's display text
};

// The parts of start-up that later areas fill, each called at its place in the order. An empty
// slot does nothing there.
struct StartupHooks {
    // The windows and services the tray and the menus open.
    ShellHooks shell;
    // Acts on a request of a later copy of the program. Empty: `Show` and `Toggle` bring the
    // program forward, `Hidden` does nothing.
    std::function<void(framework::AppContext&, InstanceRequest)> instance_request;
    // The backup state and the people list with their observers.
    std::function<void(framework::AppContext&)> backup_and_people;
    // The site icon fetcher.
    std::function<void(framework::AppContext&)> icon_fetcher;
    // The place lookup and the feedback sender.
    std::function<void(framework::AppContext&)> places_and_feedback;
    // Starts the browser bridge, its registration with the browsers and its global.
    std::function<std::expected<void, BridgeError>(framework::AppContext&)> bridge;
    // The waiting fill and links, and the reader of the links the system opened the program with.
    std::function<void(framework::AppContext&, framework::Receiver<OpenedLinks>)> fill_and_links;
    // The update check loop; also what tells start-up that this build can update itself.
    std::function<void(framework::AppContext&)> update_loop;
};

// Fills the command window's app-menu targets (command/window/app_menu_targets.h) from the windows
// of `hooks`, the web store page and the default browser; the create-space window stays empty until
// its area lands. Run by `start_application` before the shell takes the hooks.
void install_app_menu_targets(framework::AppContext& context, const ShellHooks& hooks);

// Runs start-up on the main thread, once, with `hand_over` of the program entry: settings and
// locale, the design (fonts and theme), the key bindings and the Quit handler, the session, the
// account service, usage events, open at login on the first run, the settings' globals, the
// tray and menus, the instance listener (only with the guard), sync, the later areas' slots
// (not the site icons' against a server on this computer, `local_server_run`),
// updates, the onboarding observer and the first window (none for `Hidden` when this device
// has an account). Returns once all is started; the caller runs the loop. Stops the program
// ("vorlamen: <what>: <error>") when the fonts or theme do not load, the account store does not
// open, a listener thread cannot be made or a window cannot be made; every other failure is one
// log line.
void start_application(framework::AppContext& context, HandOver hand_over, StartupHooks hooks);

// Installs `Updates`: phase `Idle` with the folder when `update_folder` gives one for `program`
// and `hooks.update_loop` is filled (after tidying the folder with `remove_update_leftovers`,
// then the loop runs); `Unsupported` otherwise, so that nothing offers a check no loop would run,
// and also against a server on this computer (`local_server_run`), whose runs fetch nothing from
// outside it.
void install_updates(framework::AppContext& context,
                     const std::optional<std::filesystem::path>& program,
                     const StartupHooks& hooks);

// The program's start-up callback for `run_program_entry`: the context, `start_application`
// with empty slots, and the loop until it quits; its status.
[[nodiscard]] int run_application(framework::Application& app, HandOver hand_over);

}  // namespace vorlamen::shell
