// `vorlamen` without windows yet: installs the key bindings with the Quit handler and the first
// app-wide globals, ends on SIGTERM or SIGINT as on a quit, and runs the loop.

#include <cstdlib>

#include "framework/app_context.h"
#include "framework/application.h"
#include "platform/log.h"
#include "platform/termination_signals.h"
#include "shell/actions/bindings.h"
#include "shell/globals/globals.h"

int main(int argc, char** argv) {
    using namespace vorlamen;
    // First of all, so that a signal sent while the platform starts waits for the loop.
    (void)platform::termination_signal_fd();
    framework::Application app(argc, argv);
    framework::AppContext context(app);

    if (auto installed = context.keymap().install(default_key_bindings()); !installed) {
        platform::log_failure(key_bindings_failure, framework::describe(installed.error()));
        return EXIT_FAILURE;
    }
    install_quit_handler(context, hide_windows_or_quit()).detach();
    install_start_up_globals(context);

    if (auto watched = framework::quit_on_termination_signals(context); !watched) {
        platform::log_failure("can't end on a termination signal", watched.error().message());
    }
    return app.exec();
}
