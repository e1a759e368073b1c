/*
 * Wires the shell together at start-up and then keeps its menus current. Hooks, requests and
 * installed menus live in the context's globals, where later steps and observers look them up, so
 * `set_up_shell` stores the hooks before it builds the menus or the tray. Two detached observers
 * then follow the update phase and the session.
 */
#include "app/shell.h"

#include <string>
#include <utility>

#include "app/first_window.h"
#include "app/menu_actions.h"
#include "app/menu_bar.h"
#include "app/tray.h"
#include "base/globals/window_globals.h"
#include "base/update_phase.h"
#include "framework/channel.h"
#include "session/session.h"
#include "shared/requests/app_requests.h"

namespace vorlamen::shell {
namespace {

bool vault_unlocked(const Session& session) {
    return session.vault != nullptr;
}

}  // namespace

// Before `set_up_shell` has stored hooks, callers get a reference to a static set of empty ones,
// so they test a slot and never a pointer.
const ShellHooks& shell_hooks(const framework::AppGlobals& globals) {
    static const ShellHooks none;
    const auto* hooks = globals.find<ShellHooks>();
    return hooks == nullptr ? none : *hooks;
}

void set_up_shell(framework::AppContext& context, bool pinned, ShellHooks hooks) {
    set_command_window_handle(context, nullptr);
    set_pinned(context, pinned);
    // Copies two of the hooks, so it has to come before the move of `hooks` below.
    context.globals().set(requests::AppRequests{hooks.check_for_updates, hooks.restart_into_update,
                                                &rebuild_menus, &open_auth_window,
                                                &paired_browser_kinds});
    context.globals().set(std::move(hooks));

    install_app_action_handlers(context);
    install_edit_handlers(context);
    rebuild_menus(context);

    auto [ids, events] =
        framework::make_channel<std::string>(framework::ChannelCapacity::Unbounded);
    // Without a tray no reader is started, and `events` ends with this function.
    if (tray::show_tray(context, ids)) {
        tray::watch_tray_events(context, std::move(events)).detach();
    }

    if (const auto& set_up_shortcut = shell_hooks(context.globals()).set_up_shortcut) {
        set_up_shortcut(context);
    }

    context.globals()
        .observe<Updates>(context.root(),
                          [&context](const Updates&) { tray::build_tray_menu(context); })
        .detach();
    // The session notifies after every store write; the menus change only with the lock state.
    context.globals()
        .observe<Session>(
            context.root(),
            [&context](const Session& session) {
                // Compares with the state the menus were built for: built locked with a vault now
                // open rebuilds them, while a write under an unchanged lock returns here.
                const auto* installed = context.globals().find<InstalledMenuBar>();
                if (installed != nullptr && installed->unlocked == vault_unlocked(session)) {
                    return;
                }
                rebuild_menus(context);
            })
        .detach();
}

}  // namespace vorlamen::shell
