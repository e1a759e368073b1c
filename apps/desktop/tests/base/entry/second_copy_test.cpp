// Copies of a program on the entry started side by side on one data folder: the first prints
// what it receives (entry_probe), later ones hand their requests over and end.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "base/entry/single_instance.h"

// POSIX leaves it to the program to declare this; start() copies it to build each child's
// environment.
extern char** environ;

namespace vorlamen {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A bound for a child to answer, never a measure of it.
constexpr auto answer_bound = 60s;

// Owns one spawned process and the read end of its standard output. A pid_ of -1 means nothing is
// left to kill or reap, an out_ of -1 nothing to close. The destructor kills and reaps a process
// still held, so a failing test leaves no child behind.
class Child {
  public:
    Child(pid_t pid, int out) : pid_(pid), out_(out) {}
    // The moved-from object keeps -1 in both fields, so its destructor neither kills the process
    // nor closes the pipe that the new object now owns. A growing vector of children depends on
    // this.
    Child(Child&& other) noexcept
        : pid_(std::exchange(other.pid_, -1)), out_(std::exchange(other.out_, -1)) {}
    ~Child() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) {
            ::close(out_);
        }
    }

    // The next line of standard output; none when it ends or nothing comes within the bound.
    std::optional<std::string> line() {
        // Fixed once per call, so output that trickles in without a newline cannot stretch the
        // wait.
        const auto deadline = std::chrono::steady_clock::now() + answer_bound;
        while (true) {
            // One read may bring several lines or part of one. With "ready\ns\n" buffered, this
            // call returns "ready" and the next returns "s" without reading. The buffer has to be
            // searched before polling, because poll knows nothing of bytes already taken out of
            // the pipe.
            if (const auto end = buffer_.find('\n'); end != std::string::npos) {
                std::string text = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return text;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd fd{out_, POLLIN, 0};
            // The check on the time left comes first because poll takes a negative timeout as
            // waiting without end.
            if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) <= 0) {
                return std::nullopt;
            }
            char chunk[256];
            const ssize_t n = ::read(out_, chunk, sizeof chunk);
            // Zero means that every write end is closed, as after the child has ended; text left
            // without a newline is not returned.
            if (n <= 0) {
                return std::nullopt;
            }
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    // The exit status once it ends on its own; -1 when killed by a signal.
    int wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        // Once reaped, the process number may be reused, so the destructor must not signal it. The
        // pipe stays open, and lines written before the end can still be read.
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    void kill_now() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_;
    int out_;
    std::string buffer_;
};

class SecondCopyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/vorlamen-copies-XXXXXX";
        dir_ = ::mkdtemp(pattern);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Starts `program` with `arguments` on this test's data folder; `display` keeps the
    // offscreen platform, without it neither DISPLAY nor a platform is set.
    Child start(const std::string& program, std::vector<std::string> arguments,
                bool display = true) {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            // Drops the inherited values of the variables set below, so that no name appears
            // twice, and the two display variables, which are not set again. rfind from position 0
            // is a test for a prefix.
            if (text.rfind("QT_QPA_PLATFORM=", 0) != 0 && text.rfind("DISPLAY=", 0) != 0 &&
                text.rfind("WAYLAND_DISPLAY=", 0) != 0 && text.rfind("XDG_RUNTIME_DIR=", 0) != 0 &&
                text.rfind("XDG_CONFIG_HOME=", 0) != 0 && text.rfind("XDG_DATA_HOME=", 0) != 0 &&
                text.rfind("VORLAMEN_APP_DATA_DIR=", 0) != 0) {
                environment.push_back(text);
            }
        }
        if (display) {
            environment.push_back("QT_QPA_PLATFORM=offscreen");
        }
        environment.push_back("XDG_RUNTIME_DIR=" + (dir_ / "run").string());
        // Entries the program writes for the desktop (open at login, the link handler) stay here.
        environment.push_back("XDG_CONFIG_HOME=" + (dir_ / "config").string());
        environment.push_back("XDG_DATA_HOME=" + (dir_ / "data").string());
        environment.push_back("VORLAMEN_APP_DATA_DIR=" + app().string());
        // The pointers lead into the strings of `environment`, so they are gathered only after the
        // last push_back; a later one could move the strings. The array must end in a null
        // pointer.
        std::vector<char*> envp;
        for (auto& text : environment) {
            envp.push_back(text.data());
        }
        envp.push_back(nullptr);
        arguments.insert(arguments.begin(), program);
        std::vector<char*> argv;
        for (auto& text : arguments) {
            argv.push_back(text.data());
        }
        argv.push_back(nullptr);

        int out[2];
        // Close-on-exec keeps both ends out of other children; a write end left in one of them
        // would hold back the end of output that line() looks for. adddup2 makes a copy without
        // the flag, and that copy is the child's standard output.
        EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        pid_t pid = 0;
        EXPECT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()),
                  0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        return Child(pid, out[0]);
    }

    // Waits for "ready", so that copies started afterwards meet a running first copy instead of
    // racing it for the lock.
    Child first_copy() {
        Child first = start(VORLAMEN_ENTRY_PROBE, {});
        EXPECT_EQ(first.line(), "ready");
        return first;
    }

    fs::path app() const { return dir_ / "app"; }
    fs::path dir_;
};

#ifdef VORLAMEN_PROGRAM
// With no display and no offscreen platform the program could not show a window, so status 0 means
// the hand-over comes before anything that needs one.
TEST_F(SecondCopyTest, TheProgramWithoutADisplayHandsOverAndEnds) {
    Child first = first_copy();
    Child second = start(VORLAMEN_PROGRAM, {}, /*display=*/false);
    EXPECT_EQ(second.wait(), 0);
    EXPECT_EQ(first.line(), "s");
}
#endif

TEST_F(SecondCopyTest, FlagsMakeTheRequest) {
    Child first = first_copy();
    struct Row {
        std::vector<std::string> arguments;
        const char* request;
    };
    // --toggle wins over --start-hidden in either order. Another case, a single dash or an added
    // value makes it no flag at all, and the request falls back to "s", the one a start without
    // flags sends.
    const Row rows[] = {
        {{"--start-hidden", "--toggle"}, "t"},
        {{"--toggle", "--start-hidden"}, "t"},
        {{"--start-hidden"}, "h"},
        {{"--Toggle"}, "s"},
        {{"-toggle"}, "s"},
        {{"--toggle=1"}, "s"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arguments.front());
        Child second = start(VORLAMEN_ENTRY_PROBE, row.arguments);
        EXPECT_EQ(second.wait(), 0);
        EXPECT_EQ(first.line(), row.request);
    }
}

TEST_F(SecondCopyTest, TakesOverALockReleasedMeanwhile) {
    fs::create_directories(app());
    // A plain file stands in the socket's place. Binding to a path that exists fails, so the taker
    // has to remove it first, which the last check confirms.
    std::ofstream(instance_socket_path(app())) << "stale";
    // flock(1) holds the lock from outside until told to let go.
    Child holder =
        start("/usr/bin/flock", {(app() / "instance.lock").string(), "-c", "echo held; read line"});
    // The command that flock runs prints this line, so the lock is already held when the taker
    // starts.
    ASSERT_EQ(holder.line(), "held");
    Child taker = start(VORLAMEN_ENTRY_PROBE, {"--takes-over", "--start-hidden"});
    holder.kill_now();
    EXPECT_EQ(taker.line(), "ready");
    EXPECT_EQ(fs::status(instance_socket_path(app())).type(), fs::file_type::socket);
}

TEST_F(SecondCopyTest, EightAtOnceMakeOneFirstCopy) {
    std::vector<Child> copies;
    // No copy is waited for before the next one starts, so all eight compete for the lock.
    for (int i = 0; i < 8; ++i) {
        copies.push_back(start(VORLAMEN_ENTRY_PROBE, {}));
    }
    Child* first = nullptr;
    int handed_over = 0;
    for (Child& copy : copies) {
        // A copy that prints a line is the first one; a copy whose output ends without a line must
        // have handed over and left with status 0.
        if (auto line = copy.line()) {
            EXPECT_EQ(line, "ready");
            EXPECT_EQ(first, nullptr) << "two first copies";
            first = &copy;
        } else {
            EXPECT_EQ(copy.wait(), 0);
            ++handed_over;
        }
    }
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(handed_over, 7);
    // The first copy printed "ready" once and then one "s" for each of the seven others.
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(first->line(), "s");
    }
}

TEST_F(SecondCopyTest, AKilledFirstCopyIsReplaced) {
    Child first = first_copy();
    // A killed process cannot remove its socket file, so the next copy has to become the first one
    // in spite of what is left in the folder.
    first.kill_now();
    Child next = first_copy();
    Child second = start(VORLAMEN_ENTRY_PROBE, {"--toggle"});
    EXPECT_EQ(second.wait(), 0);
    EXPECT_EQ(next.line(), "t");
}

}  // namespace
}  // namespace vorlamen
