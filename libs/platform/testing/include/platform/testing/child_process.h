#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace vorlamen::platform::testing {

// A program a test runs beside itself (an X client, a window manager, a second X server). Its
// standard input is a pipe this object holds; its standard output is a pipe too when asked
// (else it shares the test's). When the object goes, that input closes, the program is sent
// SIGTERM when asked, and it is waited for.
class ChildProcess {
  public:
    struct Options {
        bool read_output = false;  // take its standard output through `line`
        bool terminate = false;    // send SIGTERM at the end rather than wait for it to leave
    };

    // Starts `argv[0]`, looked up in PATH, with the test's environment. `started` tells whether
    // it ran.
    ChildProcess(std::vector<std::string> argv, Options options) : terminate_(options.terminate) {
        if (argv.empty()) {
            return;
        }
        int in[2];
        if (::pipe2(in, O_CLOEXEC) != 0) {
            return;
        }
        int out[2] = {-1, -1};
        if (options.read_output && ::pipe2(out, O_CLOEXEC) != 0) {
            ::close(in[0]);
            ::close(in[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        if (options.read_output) {
            posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        }
        std::vector<char*> args;
        args.reserve(argv.size() + 1);
        for (std::string& arg : argv) {
            args.push_back(arg.data());
        }
        args.push_back(nullptr);
        if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        stdin_ = in[1];
        if (options.read_output) {
            ::close(out[1]);
            stdout_ = ::fdopen(out[0], "r");
        }
    }
    ~ChildProcess() { end(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    [[nodiscard]] bool started() const { return pid_ > 0; }
    [[nodiscard]] pid_t pid() const { return pid_; }

    // The next line of its standard output, without the line feed; empty at its end or when
    // the output is not read.
    std::string line() {
        std::string text;
        if (stdout_ == nullptr) {
            return text;
        }
        for (int ch = std::fgetc(stdout_); ch != EOF && ch != '\n'; ch = std::fgetc(stdout_)) {
            text.push_back(static_cast<char>(ch));
        }
        return text;
    }

    // Ends it now, as when this object goes.
    void end() {
        if (stdin_ >= 0) {
            ::close(stdin_);
            stdin_ = -1;
        }
        if (pid_ > 0) {
            if (terminate_) {
                ::kill(pid_, SIGTERM);
            }
            int status = 0;
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
        }
        if (stdout_ != nullptr) {
            std::fclose(stdout_);
            stdout_ = nullptr;
        }
    }

  private:
    pid_t pid_ = -1;
    int stdin_ = -1;
    std::FILE* stdout_ = nullptr;
    bool terminate_ = false;
};

}  // namespace vorlamen::platform::testing
