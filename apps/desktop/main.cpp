// `vorlamen` without windows yet: the program entry (one copy per data folder), then the key
// bindings with the Quit handler, the first app-wide globals, the session and its locking, the
// account service, usage events, the settings' globals, the sync triggers and the instance
// listener; ends on SIGTERM or SIGINT as on a quit.

#include <cstdlib>

#include "account/account_start.h"
#include "account/usage_events.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "framework/channel.h"
#include "locked/session/wiring.h"
#include "platform/idle_time.h"
#include "platform/log.h"
#include "platform/termination_signals.h"
#include "settings/prefs/prefs.h"
#include "shell/actions/bindings.h"
#include "shell/entry/data_folder.h"
#include "shell/entry/program_entry.h"
#include "shell/entry/single_instance.h"
#include "shell/globals/globals.h"
#include "syncing/sync_triggers.h"

namespace {

using namespace vorlamen;

int start_application(framework::Application& app, HandOver hand_over) {
    framework::AppContext context(app);

    if (auto installed = context.keymap().install(default_key_bindings()); !installed) {
        platform::log_failure(key_bindings_failure, framework::describe(installed.error()));
        return EXIT_FAILURE;
    }
    install_quit_handler(context, hide_windows_or_quit()).detach();
    install_start_up_globals(context);

    install_session_wiring(context, platform::system_idle_time());
    auto hooks = std::make_shared<DesktopAccountHooks>(settings_path(app_data_dir()));
    hooks->vault_taker = [&context] { return hand_over_vault(context); };
    if (auto opened = open_account_service(context, hooks); !opened) {
        platform::log_failure("the account store opens", opened.error());
        return EXIT_FAILURE;
    }
    install_usage_events(context);
    record_usage({UsageEventKind::AppOpened, 0, 0});
    apply_session_settings(context, load_prefs(settings_path(app_data_dir())));
    syncing::install_sync_triggers(context);

    // Requests from later copies; nothing acts on them until the windows exist.
    auto [requests, reader] =
        framework::make_channel<InstanceRequest>(framework::ChannelCapacity::Unbounded);
    framework::receive(std::move(reader), context.root(), [](InstanceRequest) {}).detach();
    std::optional<InstanceListener> listener;
    if (hand_over.guard) {
        auto started = start_instance_listener(std::move(*hand_over.guard), std::move(requests));
        if (!started) {
            platform::log_failure("could not listen for other copies", started.error().message());
        } else {
            listener.emplace(std::move(*started));
        }
    }

    if (auto watched = framework::quit_on_termination_signals(context); !watched) {
        platform::log_failure("can't end on a termination signal", watched.error().message());
    }
    return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
    // First of all, so that a signal sent while the platform starts waits for the loop.
    (void)platform::termination_signal_fd();
    return run_program_entry(
        argc, argv,
        EntryHooks{
            .crash_reports_in =
                [](const std::filesystem::path& app_data_dir) {
                    return load_prefs(settings_path(app_data_dir)).crash_reports;
                },
            .start = start_application,
        });
}
