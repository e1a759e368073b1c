/*
 * Checks which process is at the other end of a connection: whether a browser started it, and
 * whether it runs the expected host program. The browser lookup works on an invented process
 * table, so it needs no real browser. The trust checks use a real socket pair whose two ends both
 * belong to this test process, so the peer's program is the test binary and a row only varies the
 * host path it is compared with.
 */
#include "bridge/peer_check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "bridge/testing/socket_pair.h"
#include "platform/testing/fake_processes.h"

namespace vorlamen::bridge {
namespace {

namespace fs = std::filesystem;
using platform::testing::FakeProcesses;

TEST(FindBrowserProcess, ParentOrGrandparent) {
    FakeProcesses processes;
    // Peer 10's parent is 20, which is chrome, so its row expects 20. Peer 11 reaches msedge only
    // at its grandparent, 11 to 21 to 22, and expects 22.
    processes.add(10, {"/usr/lib/host", 20, "vorlamen-native-host"});
    processes.add(20, {"/opt/google/chrome/chrome", 1, "chrome"});
    processes.add(11, {"/usr/lib/host", 21, "vorlamen-native-host"});
    processes.add(21, {"/bin/sh", 22, "sh"});
    processes.add(22, {"/usr/bin/msedge", 1, "MSEDGE"});
    processes.add(12, {"/usr/lib/host", 23, "vorlamen-native-host"});
    processes.add(23, {"/bin/bash", 24, "bash"});
    processes.add(24, {"/usr/bin/gnome-terminal", 1, "gnome-terminal"});
    processes.add(13, {"/usr/lib/host", 25, "vorlamen-native-host"});
    // Linux keeps at most 15 characters of a process name, which cuts chromium-browser to this.
    // With the path empty, the name alone has to match.
    processes.add(25, {"", 1, "chromium-browse"});
    processes.add(14, {"/usr/lib/host", 99, "vorlamen-native-host"});
    struct Row {
        const char* name;
        pid_t peer;
        BrowserProcess expected;
    };
    const Row rows[] = {
        {"started by chrome", 10, {true, 20}},
        {"by a shell started by msedge", 11, {true, 22}},
        {"from a terminal", 12, {}},
        {"comm's cut name", 13, {true, 25}},
        {"parent gone", 14, {}},
        {"peer unknown", 77, {}},
        {"no peer id", 0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(find_browser_process(row.peer, processes), row.expected);
    }
}

class PeerCheckTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the new name over the X's, so the pattern has to be a writable array.
        char pattern[] = "/tmp/vorlamen-peer-XXXXXX";
        dir_ = ::mkdtemp(pattern);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Whether this process, at the other end of a socket pair, is trusted as `host`.
    bool trusted_as(const std::optional<fs::path>& host, std::string& logged) {
        // b stays open until the function returns, so the peer is still connected while a is
        // checked.
        auto [a, b] = testing::socket_pair();
        ::testing::internal::CaptureStderr();
        const bool trusted = is_trusted(a, host);
        logged = ::testing::internal::GetCapturedStderr();
        return trusted;
    }

    fs::path dir_;
};

TEST_F(PeerCheckTest, OnlyTheResolvedProgramItself) {
    const fs::path self = fs::canonical("/proc/self/exe");
    fs::create_symlink(self, dir_ / "vorlamen-native-host");
    fs::create_directory(dir_ / "elsewhere");
    // Same file name but other content, so a match on the name alone would show up as a failure.
    std::ofstream(dir_ / "elsewhere" / "vorlamen-native-host") << "a copy";
    const std::string refusal =
        "vorlamen: refused a connection from a program that isn't the native host\n";
    struct Row {
        const char* name;
        std::optional<fs::path> host;
        bool trusted;
    };
    const Row rows[] = {
        {"the program", self, true},
        {"a link to it", dir_ / "vorlamen-native-host", true},
        {"a file of that name elsewhere", dir_ / "elsewhere" / "vorlamen-native-host", false},
        {"no host", std::nullopt, false},
        {"a host that is gone", dir_ / "gone", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string logged;
        EXPECT_EQ(trusted_as(row.host, logged), row.trusted);
        EXPECT_EQ(logged, row.trusted ? "" : refusal);
    }
}

TEST_F(PeerCheckTest, ExpectedHostPathNeedsAFile) {
    EXPECT_FALSE(expected_host_path(dir_).has_value());
    fs::create_directory(dir_ / "vorlamen-native-host");
    EXPECT_FALSE(expected_host_path(dir_).has_value()) << "a folder";
    // The folder has to go first: a file can't be opened for writing at a path that is a
    // directory.
    fs::remove(dir_ / "vorlamen-native-host");
    std::ofstream(dir_ / "vorlamen-native-host") << "host";
    EXPECT_EQ(expected_host_path(dir_).value(), dir_ / "vorlamen-native-host");
}

TEST_F(PeerCheckTest, AProgramThatCannotBeReadIsRefused) {
    // An empty table: the path given below is the right one, so the refusal comes from not finding
    // the peer's program.
    FakeProcesses nobody;
    auto [a, b] = testing::socket_pair();
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(is_trusted(a, fs::canonical("/proc/self/exe"), nobody));
    EXPECT_NE(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace vorlamen::bridge
