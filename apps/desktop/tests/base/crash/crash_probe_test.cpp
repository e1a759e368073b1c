// The crash-report client against a loopback stand-in of the service (crash_sink.py), through
// `crash_probe`: what arrives, and that nothing arrives while reports are off.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Goes both to the sink's command line and into the endpoint, so the two sides can't drift apart.
constexpr const char* key = "k3y";

// Gives each test its own folder and its own sink process. probe() runs the client against that
// sink to the end, and events() then reads the file the sink was told to use.
class CrashProbeTest : public ::testing::Test {
  protected:
    // The sink prints its port on standard output, which is piped back here. Reading that line
    // gives the address and also holds the test until the sink has started.
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/vorlamen-crash-probe-XXXXXX";
        root_ = ::mkdtemp(pattern);
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        sink_ = ::fork();
        ASSERT_GE(sink_, 0);
        if (sink_ == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            const std::string events = (root_ / "events").string();
            ::execl("/usr/bin/python3", "python3", VORLAMEN_CRASH_SINK, events.c_str(), key,
                    nullptr);
            ::_exit(127);
        }
        ::close(out[1]);
        // The parent has closed its own copy of the write end by now. If the sink dies early, the
        // read below therefore meets end of file instead of waiting for ever.
        FILE* port = ::fdopen(out[0], "r");
        ASSERT_NE(port, nullptr);
        char line[32] = {};
        const bool started = std::fgets(line, sizeof line, port) != nullptr;
        std::fclose(port);
        ASSERT_TRUE(started) << "the sink did not start";
        endpoint_ =
            "http://" + std::string(key) + "@127.0.0.1:" + std::to_string(std::atoi(line)) + "/7";
    }
    void TearDown() override {
        // gtest calls TearDown even when SetUp failed an assertion. `sink_` may then still be -1,
        // and kill(-1) would signal every process this user may signal.
        if (sink_ > 0) {
            ::kill(sink_, SIGTERM);
            ::waitpid(sink_, nullptr, 0);
        }
        fs::remove_all(root_);
    }

    // Runs the probe in `mode`; its wait status.
    int probe(const std::string& mode) const {
        // If exec fails, the child must leave through _exit; otherwise a second copy of the test
        // program would carry on with the tests.
        const pid_t child = ::fork();
        if (child == 0) {
            const std::string pending = (root_ / "crash.pending").string();
            ::execl(VORLAMEN_CRASH_PROBE, VORLAMEN_CRASH_PROBE, endpoint_.c_str(), pending.c_str(),
                    mode.c_str(), nullptr);
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // This is the raw wait status: 0 means a normal exit with code 0, while exit code 3 would
        // read as 768. Deaths by signal need the WIF macros.
        return status;
    }

    // Expects one JSON document on each line. A file that doesn't exist gives an empty list, and a
    // broken line throws.
    std::vector<json> events() const {
        std::vector<json> lines;
        std::ifstream file(root_ / "events");
        for (std::string line; std::getline(file, line);) {
            lines.push_back(json::parse(line));
        }
        return lines;
    }

    fs::path root_;
    pid_t sink_ = -1;
    std::string endpoint_;
};

TEST_F(CrashProbeTest, AMessageArrivesFilteredWithTheReleaseAndTheSwitchIsFollowed) {
    ASSERT_EQ(probe("message"), 0);
    ASSERT_EQ(probe("off"), 0);
    const std::vector<json> sent = events();
    // One event from the first run and one from the second, whose message sent while the switch
    // was off must not be among them. The probe flushes before it exits, so the file is read
    // without waiting.
    ASSERT_EQ(sent.size(), 2u) << json(sent).dump();
    EXPECT_EQ(sent[0]["message"]["formatted"], "probe message");
    EXPECT_EQ(sent[0]["extra"], (json{{"detail", "in ~/x for [email]"}}));
    EXPECT_EQ(sent[0]["release"], "0.9.0");
    EXPECT_EQ(sent[0]["environment"], "stable");
    EXPECT_EQ(sent[0]["contexts"]["os"], (json{{"name", "Linux"}, {"version", "debian 12"}}));
    EXPECT_EQ(sent[1]["message"]["formatted"], "on again");
}

TEST_F(CrashProbeTest, AFatalErrorArrivesOnceAndACrashOnTheNextStart) {
    const int fatal = probe("fatal");
    EXPECT_TRUE(WIFSIGNALED(fatal) && WTERMSIG(fatal) == SIGABRT) << fatal;
    // The capture was installed before fatal_error aborted, so the file exists. It must be empty,
    // because the failure was already reported directly and a record would report it again on the
    // next start.
    EXPECT_EQ(fs::file_size(root_ / "crash.pending"), 0u) << "no second record of the failure";

    const int crashed = probe("segv");
    EXPECT_TRUE(WIFSIGNALED(crashed) && WTERMSIG(crashed) == SIGSEGV) << crashed;
    EXPECT_GT(fs::file_size(root_ / "crash.pending"), 0u);
    // Needs the record that the segv run left in the same folder. This run reports it and then
    // removes the file, so one crash is reported once.
    ASSERT_EQ(probe("pending"), 0);
    EXPECT_FALSE(fs::exists(root_ / "crash.pending"));

    const std::vector<json> sent = events();
    ASSERT_EQ(sent.size(), 2u) << json(sent).dump();
    EXPECT_EQ(sent[0]["level"], "fatal");
    // Just the file name is checked, not the line after the colon, so edits to the probe don't
    // break this.
    EXPECT_TRUE(sent[0]["tags"]["panic.location"].get<std::string>().find("crash_probe.cpp:") !=
                std::string::npos);
    EXPECT_EQ(sent[1]["level"], "fatal");
    const json& exception = sent[1]["exception"]["values"][0];
    EXPECT_EQ(exception["mechanism"]["meta"]["signal"]["number"], SIGSEGV);
    EXPECT_FALSE(exception["stacktrace"]["frames"].empty());
    EXPECT_FALSE(sent[1]["debug_meta"]["images"].empty());
}

}  // namespace
