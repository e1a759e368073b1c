// The system-lock watch on two private buses: one dbus-daemon stands in for the system bus
// (through DBUS_SYSTEM_BUS_ADDRESS), another for the session bus, and a Python fake plays logind
// and both screen savers, with an impostor connection on each bus that owns no name.

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/system_lock.h"
#include "platform/testing/scoped_environment.h"

extern char** environ;

namespace vorlamen::platform {
namespace {

using namespace std::chrono_literals;

// A child process with its standard input and output on pipes.
class Child {
  public:
    explicit Child(std::vector<std::string> argv) {
        int in[2];
        int out[2];
        EXPECT_EQ(::pipe(in), 0);
        EXPECT_EQ(::pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<char*> args;
        for (auto& arg : argv) {
            args.push_back(arg.data());
        }
        args.push_back(nullptr);
        EXPECT_EQ(::posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        input_ = ::fdopen(in[1], "w");
        output_ = ::fdopen(out[0], "r");
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        ::fclose(input_);
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        ::fclose(output_);
    }

    std::string line() {
        char buffer[1024];
        if (std::fgets(buffer, sizeof buffer, output_) == nullptr) {
            return {};
        }
        std::string text = buffer;
        if (!text.empty() && text.back() == '\n') {
            text.pop_back();
        }
        return text;
    }
    void send(const std::string& text) {
        std::fputs((text + "\n").c_str(), input_);
        std::fflush(input_);
    }

  private:
    pid_t pid_ = 0;
    FILE* input_ = nullptr;
    FILE* output_ = nullptr;
};

std::vector<std::string> bus_daemon() {
    return {"dbus-daemon", "--session", "--nofork", "--print-address=1"};
}

class SystemLockBusTest : public ::testing::Test {
  protected:
    void SetUp() override {
        system_bus_ = std::make_unique<Child>(bus_daemon());
        session_bus_ = std::make_unique<Child>(bus_daemon());
        system_address_ = system_bus_->line();
        session_address_ = session_bus_->line();
        ASSERT_FALSE(system_address_.empty());
        ASSERT_FALSE(session_address_.empty());
        environment_.set("DBUS_SYSTEM_BUS_ADDRESS", system_address_);
        environment_.set("DBUS_SESSION_BUS_ADDRESS", session_address_);
        fake_ = std::make_unique<Child>(std::vector<std::string>{
            VORLAMEN_SYSTEM_PYTHON, VORLAMEN_FAKE_LOGIND, system_address_, session_address_});
        ASSERT_EQ(fake_->line(), "ready");
    }
    void TearDown() override {
        fake_.reset();
        // The watch ends once both of its buses are gone.
        system_bus_.reset();
        session_bus_.reset();
        if (watch_.joinable()) {
            watch_.join();
        }
    }

    void start_watch() {
        watch_ = std::thread([this] { run_system_lock_watch([this] { ++reports_; }); });
        // Subscribed once a counted signal gets through.
        bool through = false;
        for (int attempt = 0; attempt < 200 && !through; ++attempt) {
            emit("real", "sleep");
            through = wait_for(1, 2s);
        }
        ASSERT_TRUE(through);
        reports_ = 0;
    }

    void emit(const std::string& who, const std::string& signal) {
        fake_->send(who + " " + signal);
        ASSERT_EQ(fake_->line(), "ok");
    }

    // Waits, within `bound`, for the reports to reach `count`.
    bool wait_for(int count, std::chrono::milliseconds bound = 30s) {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (reports_.load() < count && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
        return reports_.load() >= count;
    }

    std::unique_ptr<Child> system_bus_;
    std::unique_ptr<Child> session_bus_;
    std::string system_address_;
    std::string session_address_;
    testing::ScopedEnvironment environment_;
    std::unique_ptr<Child> fake_;
    std::thread watch_;
    std::atomic<int> reports_{0};
};

TEST_F(SystemLockBusTest, CountsTheLockSignalsOfTheNamesOwnersOnly) {
    start_watch();
    struct Row {
        const char* who;
        const char* signal;
        bool counts;
    };
    const Row rows[] = {
        {"real", "lock", true},
        {"real", "sleep", true},
        {"real", "locked-hint", true},
        {"real", "inactive", true},
        {"real", "saver-on", true},
        {"real", "gnome-saver-on", true},
        {"real", "unlock", false},
        {"real", "wake", false},
        {"real", "active", false},
        {"real", "saver-off", false},
        {"impostor", "lock", false},
        {"impostor", "sleep", false},
        {"impostor", "locked-hint", false},
        {"impostor", "saver-on", false},
        {"impostor", "gnome-saver-on", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.who) + " " + row.signal);
        const int before = reports_.load();
        emit(row.who, row.signal);
        // A counted signal of the same bus after it: the bus keeps their order, so once the
        // reports include it the row's signal was read too, and the count holds still.
        const bool session_bus = std::string(row.signal).find("saver") != std::string::npos;
        emit("real", session_bus ? "saver-on" : "sleep");
        const int expected = before + (row.counts ? 2 : 1);
        ASSERT_TRUE(wait_for(expected));
        EXPECT_EQ(reports_.load(), expected);
    }
}

}  // namespace
}  // namespace vorlamen::platform
