/*
 * Runs a program and returns what it wrote to standard output, under one deadline and a size
 * limit. The child gets a pipe as output, /dev/null for input and errors, and a process group of
 * its own. The parent drains the pipe to its end and only then collects the exit status; both
 * stages share the deadline fixed at the start. Once the spawn has succeeded, each way out must
 * have reaped the child, through wait_until or kill_and_reap, or a zombie stays behind.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <vector>

extern char** environ;

namespace vorlamen::platform {

namespace {

using Clock = std::chrono::steady_clock;

// Sole owner of one descriptor, with -1 for none. Copying is barred because two owners would close
// the same number twice, and the second close could hit a descriptor opened in between.
class Fd {
  public:
    explicit Fd(int fd = -1) noexcept : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const noexcept { return fd_; }
    void reset() noexcept {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = -1;
    }

  private:
    int fd_;
};

// Milliseconds left until `deadline` for poll, at least 0.
int millis_left(Clock::time_point deadline) noexcept {
    // Rounded up, so 0.4 ms left gives 1: callers take 0 to mean that the deadline has passed, and
    // poll never gets a 0 that would make it spin.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    // The cap, 2^30 ms or about 12 days, keeps the value within an int; the callers loop and ask
    // again, so a longer deadline still holds.
    return left.count() <= 0 ? 0 : static_cast<int>(std::min<long long>(left.count(), 1 << 30));
}

// Kills the child's whole process group (a script's own children with it) and reaps the child.
void kill_and_reap(pid_t pid) noexcept {
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// The child's status once it ended, waiting at most until `deadline`; none when it is still
// running then. `pidfd` may be -1, when the kernel gave none: then it is polled every 10 ms.
std::optional<int> wait_until(pid_t pid, int pidfd, Clock::time_point deadline) noexcept {
    for (;;) {
        int status = 0;
        // Asked before the clock is looked at, so a child that has already ended gives its status
        // even when the deadline is past.
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            return status;
        }
        if (done < 0 && errno != EINTR) {
            return std::nullopt;
        }
        const int left = millis_left(deadline);
        if (left == 0) {
            return std::nullopt;
        }
        // A pidfd turns readable when the process ends. Without one, poll watches nothing and is a
        // plain sleep of at most 10 ms. Its result doesn't matter, since the next round asks
        // waitpid again.
        pollfd watch{pidfd, POLLIN, 0};
        (void)::poll(pidfd >= 0 ? &watch : nullptr, pidfd >= 0 ? 1 : 0,
                     pidfd >= 0 ? left : std::min(left, 10));
    }
}

}  // namespace

std::expected<std::string, RunFailure> run_for_output(const std::filesystem::path& program,
                                                      std::span<const std::string> arguments,
                                                      RunLimits limits) {
    const Clock::time_point deadline = Clock::now() + limits.deadline;
    if (!program.is_absolute()) {
        return std::unexpected(RunFailure::Start);
    }
    std::array<int, 2> pipe_fds{};
    if (::pipe2(pipe_fds.data(), O_CLOEXEC) != 0) {
        return std::unexpected(RunFailure::Start);
    }
    Fd read_end(pipe_fds[0]);
    Fd write_end(pipe_fds[1]);

    // `argv` points into these strings, so the vector must be complete before the first pointer is
    // taken and stay unchanged until the spawn: a reallocation would leave the pointers dangling.
    std::vector<std::string> texts;
    texts.reserve(arguments.size() + 1);
    texts.push_back(program.string());
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : texts) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);

    // The child carries out the file actions in the order they are added. Closing from 3 upwards
    // has to come last, because it also closes the pipe end that the dup2 copies to 1.
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, write_end.get(), 1);
    ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Descriptors opened elsewhere without close-on-exec must not reach the child either.
    ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // Blocked and ignored signals survive an exec, so without these two sets the child would
    // inherit whatever this process blocks or ignores.
    sigset_t no_signals;
    sigset_t all_signals;
    sigemptyset(&no_signals);
    sigfillset(&all_signals);
    ::posix_spawnattr_setsigmask(&attributes, &no_signals);
    ::posix_spawnattr_setsigdefault(&attributes, &all_signals);
    // A group of its own, so a kill reaches what a script starts as well.
    ::posix_spawnattr_setpgroup(&attributes, 0);
    ::posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    // Must come before the read loop: while this process holds a write end, read never reports the
    // end of the output and each run would last until its deadline.
    write_end.reset();
    if (spawned != 0) {
        return std::unexpected(RunFailure::Start);
    }
    // Through syscall: the C library's declaration lacks C linkage in some releases.
    const Fd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));

    std::string output;
    std::array<char, 4096> buffer{};
    // The end of the output comes when the last holder of the write end closes it. A background
    // process that a script leaves with this output therefore keeps the loop going up to the
    // deadline.
    for (;;) {
        const int left = millis_left(deadline);
        if (left == 0) {
            kill_and_reap(pid);
            return std::unexpected(RunFailure::Deadline);
        }
        pollfd watch{read_end.get(), POLLIN, 0};
        const int ready = ::poll(&watch, 1, left);
        if (ready < 0 && errno != EINTR) {
            kill_and_reap(pid);
            return std::unexpected(RunFailure::Start);
        }
        if (ready <= 0) {
            continue;
        }
        const ssize_t got = ::read(read_end.get(), buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            kill_and_reap(pid);
            return std::unexpected(RunFailure::Start);
        }
        if (got == 0) {
            break;
        }
        // The limit itself is allowed: with max_output 10000 and 8192 bytes held, 1808 more pass
        // and 1809 fail. What was read so far is dropped, never returned cut.
        if (output.size() + static_cast<std::size_t>(got) > limits.max_output) {
            kill_and_reap(pid);
            return std::unexpected(RunFailure::TooLong);
        }
        output.append(buffer.data(), static_cast<std::size_t>(got));
    }

    // A program can close its output and run on, so the end of the pipe doesn't prove that it has
    // ended.
    const std::optional<int> status = wait_until(pid, pidfd.get(), deadline);
    if (!status) {
        kill_and_reap(pid);
        return std::unexpected(RunFailure::Deadline);
    }
    if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
        return std::unexpected(RunFailure::Exit);
    }
    return output;
}

}  // namespace vorlamen::platform
