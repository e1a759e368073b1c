// A link handed to the running copy, end to end: a later copy connects to the listening
// "instance.sock", sends the link message of "vorlamen://settings/devices", and the listener
// thread, the channel and the link handling on the main thread end in a recording settings page
// opener; beside the same bytes over the same kind of socket to a thread that reads them and
// posts one empty call to the main thread (target: within 2x). Timed in turns ("ratio" = the
// link / the bare message). Its own main: a Qt application on the offscreen platform first.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <filesystem>
#include <span>
#include <string>
#include <thread>

#include "app/links/link_listener.h"
#include "base/entry/link_message.h"
#include "base/entry/single_instance.h"
#include "bench_check.h"
#include "framework/app_context.h"
#include "framework/channel.h"
#include "paired_timing.h"
#include "platform/local_socket.h"
#include "qt_bench_main.h"

namespace {

using namespace vorlamen;
namespace fs = std::filesystem;

std::span<const std::uint8_t> bytes_of(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

void send_message(const fs::path& socket, const std::string& message) {
    auto connection = platform::connect_local(socket);
    if (!connection || !connection->send_all(bytes_of(message))) {
        bench::fail("send the message", "the socket did not take it");
    }
}

// Runs the main loop until `done` is set.
void wait_on_main(const std::atomic<bool>& done) {
    while (!done.load(std::memory_order_acquire)) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

void BM_LinkThroughInstanceSocket(benchmark::State& state) {
    char pattern[] = "/tmp/vorlamen-deep-link-XXXXXX";
    const fs::path root = ::mkdtemp(pattern);
    ::setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
    const fs::path app = root / "app";
    framework::AppContext context(*framework::Application::instance());

    // Our side: the instance listener, the link channel and the link handling.
    auto outcome = check_single_instance(app, InstanceRequest::Show, 0);
    auto* first = std::get_if<FirstCopy>(&outcome);
    if (first == nullptr) {
        bench::fail("hold the instance lock", "another copy holds it");
    }
    auto [requests, unread] =
        framework::make_channel<InstanceRequest>(framework::ChannelCapacity::Unbounded);
    auto [link_sender, reader] =
        framework::make_channel<OpenedLinks>(framework::ChannelCapacity::Unbounded);
    auto listener = start_instance_listener(std::move(first->guard), requests, link_sender);
    if (!listener) {
        bench::fail("start the instance listener", listener.error().message());
    }
    std::atomic<bool> opened = false;
    links::start_link_listener(context, std::move(reader),
                               links::LinkTargets{.show_app = [] {},
                                                  .open_settings_page =
                                                      [&opened](std::string_view page) {
                                                          if (page == "devices") {
                                                              opened.store(
                                                                  true, std::memory_order_release);
                                                          }
                                                      },
                                                  .refresh_invites = [] {}});
    const fs::path socket = instance_socket_path(app);
    const std::string message = encode_link_message({"vorlamen://settings/devices"});

    // The bare side: a socket of the same kind, a thread that reads each connection to its end
    // and posts an empty call.
    auto bare = platform::listen_local(root / "bare.sock");
    auto wake = platform::WakeSignal::create();
    if (!bare || !wake) {
        bench::fail("listen on the bare socket", "no socket");
    }
    std::atomic<bool> posted = false;
    QObject target;
    std::jthread reader_thread([&] {
        std::array<std::uint8_t, 4096> chunk{};
        while (true) {
            const auto ready = bare->wait(*wake);
            if (!ready || *ready == platform::LocalListener::Ready::Woken) {
                return;
            }
            auto connection = bare->accept();
            if (!connection) {
                continue;
            }
            while (true) {
                const auto read = connection->receive_some(chunk);
                if (!read || *read == 0) {
                    break;
                }
            }
            QMetaObject::invokeMethod(
                &target, [&posted] { posted.store(true, std::memory_order_release); },
                Qt::QueuedConnection);
        }
    });

    bench::time_in_turns(
        state, "link",
        [&] {
            opened.store(false);
            send_message(socket, message);
            wait_on_main(opened);
        },
        "bare_socket",
        [&] {
            posted.store(false);
            send_message(root / "bare.sock", message);
            wait_on_main(posted);
        });
    wake->wake();
    reader_thread.join();
    fs::remove_all(root);
}
BENCHMARK(BM_LinkThroughInstanceSocket)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(bench::iterations(2000));

}  // namespace

int main(int argc, char** argv) {
    return bench::run_with_application(argc, argv);
}
