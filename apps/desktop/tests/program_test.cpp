// The `vorlamen` program itself, started as a desktop session starts it and ended as one ends it.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Whether `pid` has a handler for `signal_number`, from the kernel's caught-signal mask.
bool catches(pid_t pid, int signal_number) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) == 0) {
            const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
            return (mask >> (signal_number - 1)) & 1;
        }
    }
    return false;
}

class ProgramTest : public ::testing::Test {
  protected:
    ProgramTest() {
        char name[] = "/tmp/vorlamen-program-XXXXXX";
        folder_ = ::mkdtemp(name);
        fs::create_directory(folder_ / "runtime");
        fs::permissions(folder_ / "runtime", fs::perms::owner_all);
    }
    ~ProgramTest() override { fs::remove_all(folder_); }

    // Starts the program offscreen with its own runtime folder, standard error into a file.
    pid_t start(const std::vector<std::string>& extra_environment = {}) {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            if (text.rfind("QT_QPA_PLATFORM=", 0) != 0 && text.rfind("XDG_RUNTIME_DIR=", 0) != 0 &&
                text.rfind("XDG_CONFIG_HOME=", 0) != 0 && text.rfind("XDG_DATA_HOME=", 0) != 0 &&
                text.rfind("DISPLAY=", 0) != 0 && text.rfind("VORLAMEN_APP_DATA_DIR=", 0) != 0 &&
                text.rfind("VORLAMEN_API_URL=", 0) != 0) {
                environment.push_back(text);
            }
        }
        environment.push_back("QT_QPA_PLATFORM=offscreen");
        environment.push_back("XDG_RUNTIME_DIR=" + (folder_ / "runtime").string());
        // Entries the program writes for the desktop (open at login, the link handler) stay here.
        environment.push_back("XDG_CONFIG_HOME=" + (folder_ / "config").string());
        environment.push_back("XDG_DATA_HOME=" + (folder_ / "data").string());
        // A data folder of its own, so that copies started by other tests are not "another copy".
        environment.push_back("VORLAMEN_APP_DATA_DIR=" + (folder_ / "app").string());
        for (const auto& text : extra_environment) {
            environment.push_back(text);
        }
        std::vector<char*> envp;
        for (auto& text : environment) {
            envp.push_back(text.data());
        }
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderr_path().c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::string program = VORLAMEN_PROGRAM;
        char* argv[] = {program.data(), nullptr};
        pid_t pid = 0;
        const int spawned =
            posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(spawned, 0);
        return pid;
    }

    fs::path stderr_path() const { return folder_ / "stderr.txt"; }

    std::vector<std::string> stderr_lines() const {
        std::ifstream in(stderr_path());
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    fs::path folder_;
};

TEST_F(ProgramTest, SigtermEndsItWithStatusZeroAndNoLogLine) {
    const pid_t pid = start();
    ASSERT_GT(pid, 0);
    // A bound for the start-up, never a measure of it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!catches(pid, SIGTERM) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(catches(pid, SIGTERM));
    ASSERT_EQ(::kill(pid, SIGTERM), 0);

    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    for (const auto& line : stderr_lines()) {
        // Without logind on the test machine the lock watch says so, offscreen there is no tray
        // for the icon, and the first window says when no Secret Service answers; nothing else
        // is logged.
        if (line.rfind("vorlamen: can't tell when the ", 0) == 0 ||
            line.rfind("vorlamen: could not show the menu bar icon: ", 0) == 0 ||
            line.rfind("vorlamen: this device can't keep its keys: ", 0) == 0) {
            continue;
        }
        EXPECT_NE(line.rfind("vorlamen: ", 0), 0u) << line;
    }
}

TEST_F(ProgramTest, ABadServerAddressStopsTheStartWithItsText) {
    struct Row {
        const char* address;
        const char* line;
    };
    for (const Row& row :
         {Row{"not a url", "vorlamen: the account store opens: VORLAMEN_API_URL is not a URL"},
          Row{"http://example.com/",
              "vorlamen: the account store opens: VORLAMEN_API_URL is not an https address"}}) {
        SCOPED_TRACE(row.address);
        const pid_t pid = start({std::string("VORLAMEN_API_URL=") + row.address});
        ASSERT_GT(pid, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // A start-up that cannot go on stops the program through its one fatal path.
        ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
        EXPECT_EQ(WTERMSIG(status), SIGABRT);
        const auto lines = stderr_lines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), row.line), lines.end());
    }
}

}  // namespace
