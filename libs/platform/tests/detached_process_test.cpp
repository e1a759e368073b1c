/*
 * Checks what a detached program inherits, by letting a shell report on itself. Each script writes
 * to a ".part" file and renames it at the end, and the test polls for the final name, so it never
 * reads half a report. The tests wait on the file because they look at a program that runs on its
 * own. A program that cannot be started must come back as an error from the call itself.
 */
#include "platform/detached_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace vorlamen::platform {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, not an error.
std::string read_text(const fs::path& path) {
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), {}};
}

// Waits for `path` to appear, written whole by a rename; the deadline only bounds a failure.
bool appears(const fs::path& path) {
    // The steady clock keeps a change of the system time from stretching or cutting the wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(path)) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

TEST(StartDetached, RunsInASessionOfItsOwnWithNoSignalBlocked) {
    char pattern[] = "/tmp/vorlamen-detached-XXXXXX";
    const fs::path folder = ::mkdtemp(pattern);
    const fs::path out = folder / "out";
    // The child reports its arguments, whether it leads its session, and its blocked signals.
    const std::string script =
        "printf '%s\\n' \"$@\" > " + out.string() + ".part; cut -d' ' -f6 /proc/$$/stat >> " +
        out.string() + ".part; grep SigBlk /proc/self/status >> " + out.string() +
        ".part; echo $$ >> " + out.string() + ".part; mv " + out.string() + ".part " + out.string();
    // SIGTERM is blocked around the start so that a mask passed on unchanged would show up in the
    // child's report. The old mask is put back before any assertion can leave the test.
    sigset_t blocked;
    sigset_t before;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &blocked, &before), 0);
    // After -c and the script, the shell takes "sh" as $0, so "$@" holds just the last two.
    // Printing one per line shows that "two words" arrived as a single argument.
    const std::vector<std::string> arguments{"-c", script, "sh", "--takes-over", "two words"};
    const auto started = start_detached("/bin/sh", arguments, false);
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ASSERT_TRUE(started) << started.error().message();
    ASSERT_TRUE(appears(out));
    const std::string text = read_text(out);
    const std::string pid = std::to_string(*started);
    // Field 6 of /proc/<pid>/stat is the session id. It equals the returned pid only when the
    // program leads a session of its own.
    EXPECT_EQ(text.substr(0, text.find("SigBlk")), "--takes-over\ntwo words\n" + pid + "\n");
    // The line comes from grep, which inherits its mask from the shell; all zeros means no signal
    // is blocked, SIGTERM included.
    EXPECT_NE(text.find("SigBlk:\t0000000000000000\n"), std::string::npos) << text;
    fs::remove_all(folder);
}

TEST(StartDetached, AnInheritableDescriptorDoesNotReachIt) {
    char pattern[] = "/tmp/vorlamen-detached-XXXXXX";
    const fs::path folder = ::mkdtemp(pattern);
    const fs::path out = folder / "out";
    // No close-on-exec, as another program may leave one; numbered far above the shell's own.
    const int left_open = ::fcntl(STDERR_FILENO, F_DUPFD, 60);
    // F_DUPFD gives the lowest free number from 60 up, so the result may be higher than 60.
    ASSERT_GE(left_open, 60);
    const std::vector<std::string> arguments{
        "-c",
        "ls /proc/$$/fd > " + out.string() + ".part; mv " + out.string() + ".part " + out.string()};
    const auto started = start_detached("/bin/sh", arguments, false);
    ::close(left_open);
    ASSERT_TRUE(started) << started.error().message();
    ASSERT_TRUE(appears(out));
    // The added line feed lets the first line match like the others. Searching with a line feed on
    // both sides compares whole numbers, so 60 is not found inside 160.
    const std::string listed = "\n" + read_text(out);
    EXPECT_EQ(listed.find("\n" + std::to_string(left_open) + "\n"), std::string::npos) << listed;
    // Standard error must be listed, which proves that the listing worked and that the missing
    // number is no accident of empty output.
    EXPECT_NE(listed.find("\n2\n"), std::string::npos) << listed;
    fs::remove_all(folder);
}

TEST(StartDetached, AProgramThatCannotStartIsTheSystemsError) {
    const auto started = start_detached("/nonexistent/vorlamen", {}, true);
    ASSERT_FALSE(started);
    EXPECT_TRUE(started.error() == std::errc::no_such_file_or_directory)
        << started.error().message();
}

}  // namespace
}  // namespace vorlamen::platform
