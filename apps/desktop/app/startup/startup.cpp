/*
 * Runs the program from its entry callback through start-up to the event loop. `run_application`
 * fills the optional slots with the real windows and services, and `start_application` calls them
 * at fixed places in its order. The steps share state through the context's globals, so a step
 * that sets a global has to stay ahead of those that read it. The settings file is read afresh
 * where it is needed, because a step in between may have written it. Failures the program can't
 * run with end it through `platform::fatal`; the others are logged and start-up goes on.
 */
#include "app/startup/startup.h"

#include <unistd.h>
#include <QGuiApplication>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "account/account_start.h"
#include "account/place_lookup.h"
#include "account/usage_events.h"
#include "app/first_window.h"
#include "app/links/link_listener.h"
#include "app/shell.h"
#include "app/startup/update_folder.h"
#include "app/tray.h"
#include "base/actions/bindings.h"
#include "base/entry/data_folder.h"
#include "base/entry/locale_choice.h"
#include "base/entry/open_at_login.h"
#include "base/entry/single_instance.h"
#include "base/globals/globals.h"
#include "base/globals/window_globals.h"
#include "base/prefs/prefs.h"
#include "base/store_page/store_page.h"
#include "base/update_phase.h"
#include "bridge/bridge_startup.h"
#include "command/list/list_globals.h"
#include "command/window/app_menu_targets.h"
#include "design/palette.h"
#include "design/start_up.h"
#include "feedback/feedback_sender.h"
#include "feedback/feedback_window.h"
#include "framework/application.h"
#include "icons/fetcher.h"
#include "onboarding/onboarding.h"
#include "onboarding/view/onboarding_view.h"
#include "platform/executable_path.h"
#include "platform/foreground_window.h"
#include "platform/idle_time.h"
#include "platform/log.h"
#include "platform/termination_signals.h"
#include "session/backup/install.h"
#include "session/sync/sync_state.h"
#include "session/sync/sync_triggers.h"
#include "session/wiring.h"
#include "settings/create_space/create_space_window.h"
#include "settings/dialogs/account_page.h"
#include "settings/dialogs/account_tasks.h"
#include "settings/pages/pages.h"
#include "settings/space/space_page.h"
#include "settings/stores/stores.h"
#include "settings/window/settings_window.h"
#include "shared/forward/forward.h"
#include "shared/forward/hide_app.h"
#include "shared/shortcut/shortcuts.h"
#include "sync/spaces/space_invites.h"
#include "transfer/open_windows.h"
#include "updates/leftovers.h"
#include "updates/update_loop.h"

namespace vorlamen::shell {

namespace {

constexpr std::string_view account_store_failure = "the account store opens";
constexpr std::string_view thread_failure = "failed to spawn thread";
constexpr std::string_view settings_save_failure = "could not save the settings";

// The instance listener, kept as long as the application: dropping it ends its thread.
struct RunningInstanceListener {
    InstanceListener listener;
};

// The one path used for both reading and saving here, so the open-at-login flag is read back from
// where it was written.
std::filesystem::path settings_file() {
    return settings_path(app_data_dir());
}

// Whether the program runs from where a login entry may point at it: its path is known, is not
// on a mounted disk image and not in a translocated copy.
bool may_open_at_login(const std::optional<std::filesystem::path>& program) {
    if (!program) {
        return false;
    }
    if (program->native().starts_with("/Volumes")) {
        return false;
    }
    // Compares whole path components: `/x/AppTranslocation/y/vorlamen` is refused, while a folder
    // named `MyAppTranslocation` is not.
    return std::ranges::none_of(*program, [](const std::filesystem::path& component) {
        return component.native() == "AppTranslocation";
    });
}

// Turns opening at login on once and records that in `open_at_login_set`. With the flag saved,
// later starts return at the first check, so a user who turns the setting off keeps it off. A
// program path that doesn't qualify leaves the flag clear, and a later start from a better place
// still gets its turn.
void set_up_open_at_login() {
    if (load_prefs(settings_file()).open_at_login_set ||
        !may_open_at_login(platform::executable_path())) {
        return;
    }
    // An entry that is already enabled counts as done and is only recorded. This also covers a
    // start whose save failed: the next one finds the entry enabled and just tries the save again.
    if (!open_at_login_enabled() && !set_open_at_login(true)) {
        // Tried again at the next start.
        return;
    }
    Prefs prefs = load_prefs(settings_file());
    prefs.open_at_login_set = true;
    if (auto saved = save_prefs(prefs, settings_file()); !saved) {
        platform::log_failure(settings_save_failure, saved.error().message());
    }
}

// Which process is in front, for the toggle: an X11 session only (under XWayland the X server
// sees only its own windows).
void install_foreground_window(framework::AppContext& context) {
    const char* session = std::getenv("XDG_SESSION_TYPE");
    // An unset session type is taken as X11: `xcb` with no variable installs the global, `xcb`
    // with `wayland` does not, and any other Qt platform never does.
    if (QGuiApplication::platformName() == QStringLiteral("xcb") &&
        (session == nullptr || std::string_view(session) != "wayland")) {
        context.globals().set(ForegroundWindowGlobal{platform::open_foreground_window()});
    }
}

// Takes over the single-instance guard and starts the thread that listens for later copies of the
// program. The thread sends each request into a channel, and the receive loop at the end passes it
// to `act`. `links` goes to the listener as well, for links that a later copy hands over.
void start_instance_requests(framework::AppContext& context, InstanceGuard guard,
                             framework::Sender<OpenedLinks> links,
                             std::function<void(framework::AppContext&, InstanceRequest)> act) {
    auto [requests, reader] =
        framework::make_channel<InstanceRequest>(framework::ChannelCapacity::Unbounded);
    auto started = start_instance_listener(std::move(guard), std::move(requests), std::move(links));
    if (!started) {
        platform::fatal(thread_failure, started.error().message());
    }
    // Stored in the globals because the local `started` would otherwise end the listener when this
    // function returns.
    context.globals().emplace<RunningInstanceListener>(std::move(*started));
    // An empty `std::function` throws when called, so the default answer is put in before the loop
    // captures `act`.
    if (!act) {
        act = answer_instance_request;
    }
    framework::receive(
        std::move(reader), context.root(),
        [&context, act = std::move(act)](InstanceRequest request) { act(context, request); })
        .detach();
}

// Both files have to exist: a folder with `vault.sqlite` but no `device.json` counts as no
// account. The error code overloads don't throw, and a path that can't be examined reads as
// absent, which leads start-up to open a window rather than stay hidden.
bool has_account(const std::filesystem::path& folder) {
    std::error_code error;
    return std::filesystem::exists(folder / "vault.sqlite", error) &&
           std::filesystem::exists(folder / "device.json", error);
}

}  // namespace

// Copies the openers out of `hooks`, which stays intact for `set_up_shell` to take afterwards. An
// empty hook gives an empty target. The store page and web address targets need no hook and log
// their own failures.
void install_app_menu_targets(framework::AppContext& context, const ShellHooks& hooks) {
    context.globals().set(command::AppMenuTargets{
        .open_settings_window = hooks.open_settings_window,
        .open_settings_page = hooks.open_settings_page,
        .open_extension_store =
            [] {
                if (auto opened = store_page::open_extension_store_page(); !opened) {
                    platform::log_failure("could not open the Chrome Web Store", opened.error());
                }
            },
        .open_import_window = hooks.open_import_window,
        .open_export_window = hooks.open_export_window,
        .open_feedback_window = hooks.open_feedback_window,
        .open_create_space_window =
            [](framework::AppContext& app_context, QWidget* command_window) {
                settings::create_space::open_create_space_window(app_context, command_window, true);
            },
        .open_address =
            [](std::string_view address) {
                if (auto opened = store_page::open_address(address); !opened) {
                    platform::log_failure("could not open the web page", opened.error());
                }
            },
    });
}

// The order carries dependencies: globals come before their readers, and the hooks are used up as
// it goes. `hooks.shell` and `hooks.instance_request` are moved from on the way, so a step added
// later must not read them; `install_updates` near the end still gets `hooks` because it needs
// just `update_loop`.
void start_application(framework::AppContext& context, HandOver hand_over, StartupHooks hooks) {
    // Settings and locale: only the language is read here.
    choose_locale(load_prefs(settings_file()).language);

    // Fonts and theme; each failure stops the program.
    design::start_design(context);

    if (auto installed = context.keymap().install(default_key_bindings()); !installed) {
        platform::log_failure(key_bindings_failure, framework::describe(installed.error()));
    }
    // Hiding needs a way back: without a tray icon the program quits instead.
    install_quit_handler(context, QuitOperations{
                                      .hide =
                                          [&context] {
                                              // Looked up when the user quits, not when the
                                              // handler is installed: the tray is first shown
                                              // further down, in `set_up_shell`.
                                              if (context.globals().find<tray::Tray>() != nullptr) {
                                                  command::details::hide_app(context);
                                              } else {
                                                  framework::Application::instance()->quit();
                                              }
                                          },
                                      .quit = [] { framework::Application::instance()->quit(); },
                                  })
        .detach();
    set_open_first_window(context, [](framework::AppContext& app) { open_first_window(app); });

    install_session_wiring(context, platform::system_idle_time());
    command::install_page_request(context);
    auto account_hooks = std::make_shared<DesktopAccountHooks>(settings_file());
    // Both callbacks are filled before `open_account_service` receives the shared hooks, so the
    // service has them from its first use. They hold `context` by reference, which
    // `run_application` keeps alive past the event loop.
    account_hooks->vault_taker = [&context] { return hand_over_vault(context); };
    account_hooks->after_sign_out = [&context] { settings::reset_after_sign_out(context); };
    if (auto opened = open_account_service(context, account_hooks); !opened) {
        platform::fatal(account_store_failure, opened.error());
    }
    install_usage_events(context);
    // Has to follow `install_usage_events`, which sets up what records it.
    record_usage({UsageEventKind::AppOpened, 0, 0});

    set_up_open_at_login();

    // Loaded again rather than kept from the language step, since `set_up_open_at_login` may just
    // have saved a changed file.
    const Prefs prefs = load_prefs(settings_file());
    if (auto registered = design::palette::register_app_theme(context); !registered) {
        platform::fatal(design::theme_failure, design::describe(registered.error()));
    }
    apply_session_settings(context, prefs);

    // Must run before the next line, which moves `hooks.shell` away; after that the targets would
    // be copied from emptied functions.
    install_app_menu_targets(context, hooks.shell);
    // With no saved choice the window starts pinned; a saved `false` is kept.
    set_up_shell(context, prefs.pinned.value_or(true), std::move(hooks.shell));

    install_foreground_window(context);
    // Without a guard no listener runs, and `hand_over.links` and the `instance_request` slot go
    // unused.
    if (hand_over.guard) {
        start_instance_requests(context, std::move(*hand_over.guard), std::move(hand_over.links),
                                std::move(hooks.instance_request));
    }

    syncing::install_sync_triggers(context);

    if (hooks.backup_and_people) {
        hooks.backup_and_people(context);
    }
    context.globals().set(sync::Invites{});
    const bool local_server = local_server_run();
    if (local_server) {
        platform::log_message("the server is on this computer: no update check and no site icons");
    }
    if (hooks.icon_fetcher && !local_server) {
        hooks.icon_fetcher(context);
    }
    if (hooks.places_and_feedback) {
        hooks.places_and_feedback(context);
    }
    if (hooks.bridge) {
        if (auto bridged = hooks.bridge(context); !bridged) {
            // A missing thread ends the program, as it does for the instance listener. Any other
            // failure costs just the bridge, so it is logged and start-up continues.
            if (bridged.error().kind == BridgeFailure::NoThread) {
                platform::fatal(thread_failure, bridged.error().text);
            }
            platform::log_failure("the browser extension can't connect", bridged.error().text);
        }
    }
    if (hooks.fill_and_links) {
        hooks.fill_and_links(context, std::move(hand_over.opened_links));
    }

    // Comes after `set_up_shell`, whose observer of `Updates` is by then in place to rebuild the
    // tray menu for the phase set here.
    install_updates(context, platform::executable_path(), hooks);

    install_onboarding_observer(context);

    // A hidden start stays without a window only where an account exists. `Hidden` on a device
    // with no account still goes on to the first window, since the user has yet to set one up.
    if (hand_over.request == InstanceRequest::Hidden && has_account(app_data_dir())) {
        return;
    }
    // The openers bring their window forward.
    open_first_window(context);
}

void install_updates(framework::AppContext& context,
                     const std::optional<std::filesystem::path>& program,
                     const StartupHooks& hooks) {
    // Against a local server `update_folder` isn't called at all, so its probe directory is never
    // made.
    const std::optional<std::filesystem::path> folder =
        local_server_run() ? std::nullopt : update_folder(program, ::getpid());
    // Both conditions count: a usable folder with no loop still ends in `Unsupported`. Leftovers
    // are cleared before `Idle` is published and the loop starts, so the tidying can't touch the
    // loop's own work.
    if (folder && hooks.update_loop) {
        remove_update_leftovers(*folder);
        context.globals().set(Updates{UpdatePhase::Idle, std::nullopt, *folder});
    } else {
        context.globals().set(Updates{UpdatePhase::Unsupported, std::nullopt, std::nullopt});
    }
    // `Idle` was set only after `hooks.update_loop` was found filled, so this call can't reach an
    // empty function. The phase is in the globals before the loop runs.
    if (current_update_phase(context).phase != UpdatePhase::Unsupported) {
        hooks.update_loop(context);
    }
}

// Owns the context for the whole run. The settings pages, dialogs and openers are installed before
// `start_application`, because that call may already open a window that uses them.
int run_application(framework::Application& app, HandOver hand_over) {
    framework::AppContext context(app);
    // Every round's end refreshes the settings stores a window uses.
    context.globals().set(syncing::SettingsStoreHooks{&settings::refresh_settings_stores});
    settings::install_settings_pages(context);
    settings::install_settings_dialogs(context);
    settings::space::install_space_page(context);
    settings::create_space::install_create_space(context);
    StartupHooks hooks;
    hooks.backup_and_people = [](framework::AppContext& started) {
        backup::install_backup_state(started, backup::account_keeper_steps());
    };
    hooks.icon_fetcher = [](framework::AppContext& started) {
        icons::install_icon_fetcher(started);
    };
    hooks.places_and_feedback = [](framework::AppContext& started) {
        install_place_lookup(started);
        feedback::install_feedback(started);
    };
    hooks.bridge = [](framework::AppContext& app_context) -> std::expected<void, BridgeError> {
        auto started = desktop_bridge::start_desktop_bridge(app_context);
        if (!started) {
            // Reduces the bridge's own error to the two kinds `start_application` tells apart:
            // `no_thread` stops the program, anything else is logged.
            return std::unexpected(BridgeError{
                started.error().no_thread ? BridgeFailure::NoThread : BridgeFailure::NotStarted,
                std::move(started.error().text)});
        }
        return {};
    };
    hooks.fill_and_links = [](framework::AppContext& app_context,
                              framework::Receiver<OpenedLinks> links) {
        links::start_link_listener(app_context, std::move(links));
        links::register_link_handler(app_context);
    };
    hooks.shell.set_up_shortcut = [](framework::AppContext& app_context) {
        shortcut::set_up_shortcut(app_context);
    };
    // This opener and those below end up in two places, the command window's app-menu targets and
    // the shell's hooks, so a change here reaches both.
    hooks.shell.open_settings_window = [](framework::AppContext& app_context,
                                          QWidget* command_window) {
        settings::open_settings_window(app_context, command_window);
    };
    hooks.shell.open_settings_page = [](framework::AppContext& app_context, QWidget* command_window,
                                        std::string_view page) {
        settings::open_settings_page(app_context, command_window, page);
    };
    hooks.shell.open_import_window = [](framework::AppContext& app_context,
                                        QWidget* command_window) {
        transfer::open_import_window(app_context, command_window);
    };
    hooks.shell.open_export_window = [](framework::AppContext& app_context,
                                        QWidget* command_window) {
        transfer::open_export_window(app_context, command_window);
    };
    hooks.shell.open_feedback_window = [](framework::AppContext& app_context,
                                          QWidget* command_window) {
        feedback::open_feedback_window(app_context, command_window);
    };
    context.globals().set(onboarding::ImportFileOpener{
        [](framework::AppContext& app_context, const std::filesystem::path& path) {
            // The command window is asked for when a file is opened, as it doesn't exist yet when
            // this is set.
            transfer::open_import_window_with_file(app_context, path,
                                                   command_window(app_context.globals()));
        }});
    hooks.shell.onboarding_view = [](framework::AppContext& app_context,
                                     const OnboardingStart& start, std::function<void()> finished) {
        return onboarding::make_onboarding_view(app_context, start, std::move(finished));
    };
    // The update functions are split up: the loop goes to the start-up slots, where its presence
    // also decides whether updates are supported, while the check and the restart go to the shell
    // for its menus and requests.
    UpdateHooks updates = update_hooks();
    hooks.update_loop = std::move(updates.update_loop);
    hooks.shell.check_for_updates = std::move(updates.check_for_updates);
    hooks.shell.restart_into_update = std::move(updates.restart_into_update);
    start_application(context, std::move(hand_over), std::move(hooks));
    if (auto watched = framework::quit_on_termination_signals(context); !watched) {
        platform::log_failure("can't end on a termination signal", watched.error().message());
    }
    // Blocks until the application quits. The account threads are stopped afterwards, while
    // `context` still exists, and the loop's status is kept for the caller.
    const int status = app.exec();
    syncing::stop_account_threads(context);
    return status;
}

}  // namespace vorlamen::shell
