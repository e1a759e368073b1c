#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/hot_keys.h"

extern char** environ;

namespace vorlamen::platform::x11_testing {

// The independent X client of these tests, held until the object goes (its standard input then
// closes and it ends).
class Client {
  public:
    explicit Client(std::vector<std::string> arguments) {
        int in[2];
        int out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        arguments.insert(arguments.begin(), {VORLAMEN_SYSTEM_PYTHON, VORLAMEN_X11_CLIENT});
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        stdin_ = in[1];
        stdout_ = ::fdopen(out[0], "r");
    }
    ~Client() {
        if (stdin_ >= 0) {
            ::close(stdin_);
        }
        if (pid_ > 0) {
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        if (stdout_ != nullptr) {
            std::fclose(stdout_);
        }
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Its first line, without the line feed; empty once it ended without one.
    std::string first_line() {
        std::string line;
        if (stdout_ == nullptr) {
            return line;
        }
        for (int ch = std::fgetc(stdout_); ch != EOF && ch != '\n'; ch = std::fgetc(stdout_)) {
            line.push_back(static_cast<char>(ch));
        }
        return line;
    }

  private:
    pid_t pid_ = -1;
    int stdin_ = -1;
    std::FILE* stdout_ = nullptr;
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

    // Waits until `count` events of `kind` arrived; the bound only ends a failing test.
    bool wait_for(HotKeyEvent::Kind kind, std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10),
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
