#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/hot_keys.h"
#include "platform/testing/child_process.h"
#include "platform/testing/x11_wait.h"

namespace vorlamen::platform::x11_testing {

// The independent X client of these tests, held until the object goes (its standard input then
// closes and it ends).
class Client {
  public:
    explicit Client(std::vector<std::string> arguments)
        : process_(with_client(std::move(arguments)), {.read_output = true}) {}

    // Its first line, without the line feed; empty once it ended without one.
    std::string first_line() { return process_.line(); }

  private:
    static std::vector<std::string> with_client(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {VORLAMEN_SYSTEM_PYTHON, VORLAMEN_X11_CLIENT});
        return arguments;
    }

    testing::ChildProcess process_;
};

// Runs a shell command line (xdotool, setxkbmap) to its end; true when it exited with 0.
inline bool run(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

// The events a hot-key service reported, from its thread.
class EventLog {
  public:
    HotKeyHandler handler() {
        return [this](const HotKeyEvent& event) {
            std::lock_guard lock(mutex_);
            events_.push_back(event);
            changed_.notify_all();
        };
    }

    // Waits until `count` events of `kind` arrived.
    bool wait_for(HotKeyEvent::Kind kind, std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, testing::x11_wait_bound,
                                 [&] { return count_locked(kind) >= count; });
    }

    std::size_t count(HotKeyEvent::Kind kind) {
        std::lock_guard lock(mutex_);
        return count_locked(kind);
    }

    std::vector<HotKeyEvent> events() {
        std::lock_guard lock(mutex_);
        return events_;
    }

  private:
    std::size_t count_locked(HotKeyEvent::Kind kind) const {
        std::size_t n = 0;
        for (const HotKeyEvent& event : events_) {
            n += event.kind == kind ? 1 : 0;
        }
        return n;
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<HotKeyEvent> events_;
};

}  // namespace vorlamen::platform::x11_testing
