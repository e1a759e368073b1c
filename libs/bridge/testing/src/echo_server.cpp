// `start_bridge` with the echo handler, for the protocol walk:
//   bridge_echo_server --local DIR --data DIR --exe-folder DIR [--decide accept|refuse|wait]
//                      [--pairing-timeout-ms N] [--no-secret-service]
// Prints the socket path on its first line, then one line per event: "prompt ID CODE",
// "withdrawn", "decided ID RESULT". Reads "accept ID" and "refuse ID" lines on standard input;
// ends at its end. Keys are sealed in memory (or, with --no-secret-service, cannot be).
#include <chrono>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include "bridge/connection.h"
#include "bridge/testing/echo_handler.h"
#include "platform/clock.h"
#include "sync/testing/memory_sealer.h"

namespace {

using namespace vorlamen;

std::mutex output_mutex;

void say(const std::string& line) {
    std::lock_guard lock(output_mutex);
    std::cout << line << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
    bridge::BridgeStart start;
    std::string decide = "wait";
    bool no_secret_service = false;
    for (int i = 1; i + 1 < argc || (i < argc && std::string(argv[i]) == "--no-secret-service");
         ++i) {
        const std::string flag = argv[i];
        if (flag == "--no-secret-service") {
            no_secret_service = true;
            continue;
        }
        const std::string value = argv[++i];
        if (flag == "--local") {
            start.local_folder = value;
        } else if (flag == "--data") {
            start.app_data_folder = value;
        } else if (flag == "--exe-folder") {
            start.executable_folder = value;
        } else if (flag == "--decide") {
            decide = value;
        } else if (flag == "--pairing-timeout-ms") {
            start.options.pairing_timeout = std::chrono::milliseconds(std::stoll(value));
        } else {
            std::cerr << "unknown flag " << flag << "\n";
            return 2;
        }
    }
    auto sealer = std::make_shared<sync::testing::MemorySealer>();
    if (no_secret_service) {
        sealer->fail_with(sync::DeviceKeyError::Unavailable);
    }
    start.sealer = sealer;
    std::weak_ptr<bridge::BridgeShared> weak;
    std::mutex weak_mutex;
    auto answer = [&](std::uint32_t id, bool accept) {
        std::shared_ptr<bridge::BridgeShared> shared;
        {
            std::lock_guard lock(weak_mutex);
            shared = weak.lock();
        }
        if (!shared) {
            return;
        }
        const auto result =
            bridge::decide_pairing(*shared, id, accept, platform::system_clock().read());
        say("decided " + std::to_string(id) + " " + std::to_string(static_cast<int>(result)));
    };
    start.make_handler = [&](std::optional<std::filesystem::path> host) {
        return std::make_unique<bridge::testing::EchoHandler>(
            std::move(host), [&](const std::optional<bridge::PairingPrompt>& prompt) {
                if (!prompt) {
                    say("withdrawn");
                    return;
                }
                say("prompt " + std::to_string(prompt->request_id) + " " + prompt->code);
                if (decide != "wait") {
                    // Not on this thread: it holds the notification lock that deciding takes.
                    std::thread([&answer, id = prompt->request_id, accept = decide == "accept"] {
                        answer(id, accept);
                    }).detach();
                }
            });
    };
    const std::filesystem::path socket = bridge::bridge_socket_path_in(*start.local_folder);
    auto started = bridge::start_bridge(std::move(start));
    if (!started) {
        std::cerr << "vorlamen: the browser extension can't connect: "
                  << started.error().error.message() << "\n";
        return 1;
    }
    {
        std::lock_guard lock(weak_mutex);
        weak = *started;
    }
    say(socket.native());
    std::string line;
    while (std::getline(std::cin, line)) {
        const auto space = line.find(' ');
        if (space == std::string::npos) {
            continue;
        }
        const std::string command = line.substr(0, space);
        const auto id = static_cast<std::uint32_t>(std::stoul(line.substr(space + 1)));
        if (command == "accept" || command == "refuse") {
            answer(id, command == "accept");
        }
    }
    std::_Exit(0);
}
