/*
 * Runs small shell scripts through run_for_output and checks the collected output or the kind of
 * failure. The table covers programs that end by themselves; the separate tests cover programs
 * that cannot start, outlive the deadline or write past the cap, and what a child inherits.
 * Scripts that have to be killed first write their process ids to files in the stub folder, which
 * read_pid and still_running then use to show that nothing is left behind.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/stub_programs.h"

namespace vorlamen::platform {
namespace {

using namespace std::chrono_literals;
using testing::StubFolder;

// Whether `pid` still runs: a zombie or a missing process does not. A killed process takes a
// moment to die, so this waits for it up to a bound.
bool still_running(pid_t pid) {
    // 500 tries with 2 ms of sleep give a killed process about one second to go.
    for (int tries = 0; tries < 500; ++tries) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) {
            return false;
        }
        // The state letter stands two places after the last closing parenthesis; searching from
        // the end skips any parenthesis inside the program's name. "42 (sh) Z 1" gives Z, a
        // process that is dead but not yet reaped.
        const std::size_t close = line.rfind(')');
        if (close == std::string::npos || close + 2 >= line.size() || line[close + 2] == 'Z') {
            return false;
        }
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// The process id a stub wrote to `file`; fails the test when it wrote none.
pid_t read_pid(const std::filesystem::path& file) {
    // Stays 0 when the file is missing or holds no number. The check below matters because /proc/0
    // does not exist: still_running(0) would return false and make the caller's test pass without
    // a process.
    pid_t pid = 0;
    std::ifstream(file) >> pid;
    EXPECT_GT(pid, 0) << file;
    return pid;
}

struct OutputCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    const char* body;
    std::vector<std::string> arguments;
    std::optional<std::string> output;  // none: fails with `failure`
    RunFailure failure = RunFailure::Start;
};

class RunForOutputTest : public ::testing::TestWithParam<OutputCase> {};

TEST_P(RunForOutputTest, GivesTheOutputOfAProgramThatSucceeds) {
    const StubFolder stubs;
    const OutputCase& c = GetParam();
    const auto program = stubs.script("program", c.body);
    // Five seconds are ample for these scripts; 4096 bytes is the cap that the two cap cases in
    // the table are built around.
    const auto result = run_for_output(program, c.arguments, RunLimits{5s, 4096});
    if (c.output) {
        ASSERT_TRUE(result.has_value()) << static_cast<int>(result.error());
        EXPECT_EQ(*result, *c.output);
    } else {
        ASSERT_FALSE(result.has_value()) << *result;
        EXPECT_EQ(result.error(), c.failure);
    }
}

// The cap is inclusive: 4096 bytes are returned whole, 10240 fail as TooLong. A program that fails
// yields no output at all, even when it printed something first, and death by a signal counts as
// Exit just like a nonzero status.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunForOutputTest,
    ::testing::Values(
        // Each argument arrives whole: no shell splits or expands them.
        OutputCase{"arguments",
                   R"(printf '[%s]\n' "$@")",
                   {"a b", "$HOME", "*", ";x"},
                   "[a b]\n[$HOME]\n[*]\n[;x]\n"},
        OutputCase{"stderr_not_collected", "echo oops >&2; echo out", {}, "out\n"},
        OutputCase{"stdin_is_empty", "cat; echo done", {}, "done\n"},
        OutputCase{"standard_streams",
                   "readlink /proc/$$/fd/0; readlink /proc/$$/fd/2",
                   {},
                   "/dev/null\n/dev/null\n"},
        OutputCase{
            "exactly_the_cap", "head -c 4096 /dev/zero | tr '\\0' a", {}, std::string(4096, 'a')},
        OutputCase{"over_the_cap",
                   "head -c 10240 /dev/zero | tr '\\0' a",
                   {},
                   std::nullopt,
                   RunFailure::TooLong},
        OutputCase{"exit_status", "echo partial; exit 1", {}, std::nullopt, RunFailure::Exit},
        OutputCase{"killed_by_a_signal", "kill -TERM $$", {}, std::nullopt, RunFailure::Exit}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunForOutput, StartFailures) {
    const StubFolder stubs;
    const auto not_executable = stubs.file("plain", "#!/bin/sh\necho hi\n", 0644);
    const auto folder = stubs.path() / "folder";
    std::filesystem::create_directories(folder);
    // The bare name "sh" is refused too, although a shell would find it: no search through PATH
    // takes place.
    for (const std::filesystem::path& program :
         {not_executable, folder, stubs.path() / "missing", std::filesystem::path("sh")}) {
        const auto result = run_for_output(program, {});
        ASSERT_FALSE(result.has_value()) << program;
        EXPECT_EQ(result.error(), RunFailure::Start) << program;
    }
}

TEST(RunForOutput, DeadlineKillsTheProgramAndWhatItStarted) {
    const StubFolder stubs;
    const auto pids = stubs.path() / "pids";
    // The script starts a child of its own and waits, silently, past the deadline.
    const auto program =
        stubs.script("slow", "sleep 30 & echo $$ > '" + stubs.path().string() +
                                 "/parent'; echo $! > '" + pids.string() + "'; wait");
    // The sleeping child inherits the script's output, so the pipe stays open for 30 s unless the
    // child is killed as well. The bound of 20 s lies between the 300 ms deadline and those 30 s,
    // so it tells a kill from a wait even on a slow machine.
    const auto started = std::chrono::steady_clock::now();
    const auto result = run_for_output(program, {}, RunLimits{300ms, 4096});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), RunFailure::Deadline);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
    EXPECT_FALSE(still_running(read_pid(stubs.path() / "parent")));
    EXPECT_FALSE(still_running(read_pid(pids)));
}

// `exec >&-` closes the script's output, so the reader sees end of file at once while the script
// sleeps on. End of output must not be taken for the end of the program: the deadline has to cover
// the wait for its exit too.
TEST(RunForOutput, DeadlineWhenTheProgramClosesItsOutputAndStays) {
    const StubFolder stubs;
    const auto program =
        stubs.script("closer", "echo $$ > '" + stubs.path().string() + "/pid'; exec >&-; sleep 30");
    const auto result = run_for_output(program, {}, RunLimits{300ms, 4096});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), RunFailure::Deadline);
    EXPECT_FALSE(still_running(read_pid(stubs.path() / "pid")));
}

TEST(RunForOutput, OverTheCapKillsAProgramThatKeepsWriting) {
    const StubFolder stubs;
    const auto program = stubs.script(
        "chatty", "echo $$ > '" + stubs.path().string() + "/pid'; while :; do echo aaaa; done");
    // The endless loop never ends by itself, and the deadline is set far off so that the cap is
    // what stops it.
    const auto result = run_for_output(program, {}, RunLimits{20s, 4096});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), RunFailure::TooLong);
    EXPECT_FALSE(still_running(read_pid(stubs.path() / "pid")));
}

TEST(RunForOutput, NoDescriptorOfOursReachesTheChild) {
    const StubFolder stubs;
    // One descriptor opened without close-on-exec, at a number the shell leaves alone.
    const int plain = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(plain, 0);
    // F_DUPFD picks the lowest free number from 40 up, and the copy it makes has close-on-exec
    // cleared, so a plain exec would hand it on.
    const int high = ::fcntl(plain, F_DUPFD, 40);
    ::close(plain);
    ASSERT_GE(high, 40);
    // The script looks in its own /proc entry, so it reports what really arrived after exec.
    const auto program = stubs.script("fds", "if [ -e /proc/$$/fd/" + std::to_string(high) +
                                                 " ]; then echo leaked; else echo clean; fi");
    const auto result = run_for_output(program, {});
    ::close(high);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, "clean\n");
}

TEST(RunForOutput, IgnoredSignalsAreNotInherited) {
    // A program that ignores SIGTERM in the parent would pass that on through exec.
    const StubFolder stubs;
    struct sigaction ignore {};
    struct sigaction before {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGTERM, &ignore, &before);
    // With SIGTERM at its default action the script dies before the echo. Had it inherited the
    // ignored signal, it would print "survived" and exit with 0, which counts as success.
    const auto program = stubs.script("term", "kill -TERM $$; echo survived");
    const auto result = run_for_output(program, {});
    ::sigaction(SIGTERM, &before, nullptr);
    // Checked only after the old action is back, since a failed assertion leaves the function at
    // once and would keep SIGTERM ignored for later tests.
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), RunFailure::Exit);
}

}  // namespace
}  // namespace vorlamen::platform
