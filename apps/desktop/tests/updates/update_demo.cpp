// The update loop's real pieces against a loopback feed, for update_restart_walk.py: holds the
// single-instance lock of $VORLAMEN_APP_DATA_DIR, installs into APP_FOLDER what the feed under
// FEED_BASE offers (trusting CA_FILE and the base64 key file KEY_FILE), and takes lines on
// stdin: "check" starts a check, "restart" restarts into APP_FOLDER/vorlamen once Ready. Prints
// "phase NAME [VERSION]" at every phase change, "started PID" after a restart, "refused" when
// a restart is not possible, and "holding the lock" once it runs.
//
//   update_demo APP_FOLDER FEED_BASE KEY_FILE CA_FILE MAX_PACKAGE_BYTES

#include <unistd.h>
#include <QSocketNotifier>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <variant>

#include "account/accounts.h"
#include "base/entry/data_folder.h"
#include "base/entry/single_instance.h"
#include "base/update_phase.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "session/session.h"
#include "sync/testing/memory_sealer.h"
#include "updates/restart.h"
#include "updates/update_loop.h"
#include "vault/web/url.h"

namespace {

using namespace vorlamen;

void say(const std::string& line) {
    std::cout << line << std::endl;
}

void say_phase(const UpdatePhaseReading& reading) {
    say("phase " + std::string(phase_name(reading.phase)) +
        (reading.version ? " " + *reading.version : ""));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::cerr << "usage: update_demo APP_FOLDER FEED_BASE KEY_FILE CA_FILE MAX_PACKAGE_BYTES\n";
        return 2;
    }
    const std::filesystem::path app_folder = argv[1];
    updates::UpdateSource source;
    source.feed_base = argv[2];
    std::ifstream key_file(argv[3]);
    source.public_key.assign(std::istreambuf_iterator<char>(key_file), {});
    source.ca_file = argv[4];
    const updates::DownloadLimits limits{std::stoull(argv[5])};

    framework::Application app(argc, argv);
    auto instance = check_single_instance(app_data_dir(), InstanceRequest::Show, 0);
    auto* first = std::get_if<FirstCopy>(&instance);
    if (first == nullptr) {
        std::cerr << "update_demo: the instance lock is not ours\n";
        return 1;
    }
    int status = 0;
    {
        framework::AppContext context(app);
        auto api = sync::ApiClient::create(*vault::parse_url(source.feed_base), std::nullopt);
        if (!api) {
            return 1;
        }
        auto service = sync::AccountService::create(
            {*api, app_data_dir(), std::make_shared<sync::testing::MemorySealer>(),
             std::make_shared<sync::UnsupportedProtector>()});
        if (!service) {
            return 1;
        }
        context.globals().set(Accounts{*service});
        context.globals().set(Session{});
        context.globals().set(Updates{UpdatePhase::Idle, std::nullopt, app_folder});
        auto watching = context.globals().observe<Updates>(
            [&context](const Updates&) { say_phase(current_update_phase(context)); });
        const auto restart = [&app_folder](framework::AppContext& started, bool hidden) {
            if (const auto pid = restart_into(started, app_folder / "vorlamen", hidden)) {
                say("started " + std::to_string(*pid));
            } else {
                say("refused");
            }
        };
        update_loop(context, UpdateSettings{source, limits, restart});

        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        std::string pending;
        QObject::connect(&input, &QSocketNotifier::activated, [&] {
            char buffer[256];
            const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (got <= 0) {
                input.setEnabled(false);
                QCoreApplication::quit();
                return;
            }
            pending.append(buffer, static_cast<std::size_t>(got));
            for (auto end = pending.find('\n'); end != std::string::npos;
                 end = pending.find('\n')) {
                const std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                if (line == "check") {
                    check_for_updates(context);
                } else if (line == "restart") {
                    if (current_update_phase(context).phase == UpdatePhase::Ready) {
                        restart(context, false);
                    } else {
                        say("refused");
                    }
                }
            }
        });
        say("holding the lock");
        status = app.exec();
        (void)(*service)->runtime().stop(std::chrono::steady_clock::now() +
                                         std::chrono::seconds(10));
    }
    // The lock goes with the guard, after the loop has quit.
    return status;
}
