// `crash_probe ENDPOINT PENDING MODE`: the crash-report client on a real endpoint, for the tests.
// MODE "message" reports one message; "off" reports one with reports switched off, then one
// with them on again; "fatal" stops through `fatal_error`; "segv" dies of a crash signal with
// the capture installed at PENDING; "pending" reports what PENDING holds. Exits 0 after
// flushing, except where it dies.

#include <openssl/crypto.h>

#include <csignal>
#include <cstdio>
#include <string_view>

#include "base/crash/crash_client.h"
#include "base/entry/crash_reports.h"
#include "platform/crash_capture.h"

int main(int argc, char** argv) {
    using namespace vorlamen;
    // As in the program: the sender thread may end after OpenSSL's exit-time clean-up.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    if (argc != 4) {
        std::fputs("usage: crash_probe ENDPOINT PENDING MODE\n", stderr);
        return 2;
    }
    CrashReportConfig config;
    config.endpoint = argv[1];
    config.profile = "/home/ana";
    const auto client = crash::start_crash_client(config, "debian 12");
    if (!client) {
        std::fputs("crash_probe: no client\n", stderr);
        return 3;
    }
    install_fatal_error_handler(*client);
    const std::string_view mode = argv[3];
    if (mode == "message") {
        client->report_message("probe message", "in /home/ana/x for ana@example.test");
    } else if (mode == "off") {
        crash_reports_allowed.store(false);
        client->report_message("while off", "");
        crash_reports_allowed.store(true);
        client->report_message("on again", "");
    } else if (mode == "fatal") {
        if (!platform::install_crash_capture(argv[2])) {
            return 4;
        }
        fatal_error("probe failure");
    } else if (mode == "segv") {
        if (!platform::install_crash_capture(argv[2])) {
            return 4;
        }
        std::raise(SIGSEGV);
    } else if (mode == "pending") {
        client->report_pending_crash(argv[2]);
    } else {
        return 2;
    }
    client->flush();
    return 0;
}
