// `vorlamen`: the program entry (one copy per data folder), then start-up and the loop until
// the program quits or gets SIGTERM or SIGINT.

#include <openssl/crypto.h>

#include "app/startup/startup.h"
#include "base/entry/program_entry.h"
#include "base/prefs/prefs.h"
#include "platform/freed_memory.h"
#include "platform/log.h"
#include "platform/termination_signals.h"

int main(int argc, char** argv) {
    using namespace vorlamen;
    // Before anything holds a secret: what the widgets drew is wiped as its memory is freed.
    if (!platform::wipe_freed_memory()) {
        platform::log_failure("freed memory is not wiped", "the allocator refused the hook");
    }
    // First of all, so that a signal sent while the platform starts waits for the loop.
    (void)platform::termination_signal_fd();
    // The bridge's connection threads are never joined and may still be inside OpenSSL when the
    // program exits, so OpenSSL must not free its state at exit beneath them.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    return run_program_entry(
        argc, argv,
        EntryHooks{
            .crash_reports_in =
                [](const std::filesystem::path& app_data_dir) {
                    return load_prefs(settings_path(app_data_dir)).crash_reports;
                },
            .start = shell::run_application,
        });
}
