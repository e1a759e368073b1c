/*
 * Checks what can be learned about a process from its id and from a connected socket. The stat
 * parser gets literal lines, while the lookups by process id are run on the test process itself,
 * whose executable and parent are known by other means. Ids that belong to no process, and a
 * descriptor that is no socket, must give an empty result.
 */
#include "platform/peer_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "platform/local_socket.h"

namespace vorlamen::platform {
namespace {

TEST(PeerProcess, ParentFromStatLines) {
    struct Row {
        const char* name;
        std::string_view stat;
        std::optional<pid_t> parent;
    };
    // The process name may itself hold spaces and parentheses, so the fields are counted from the
    // last closing one: in "42 (a) b (c) R 9 1 1" the state is R and the parent 9. Zero is a valid
    // parent, a negative number or "7x" is not.
    const Row rows[] = {
        {"plain", "42 (bash) S 7 42 42 0 -1", 7},
        {"name with spaces and parentheses", "42 (a) b (c) R 9 1 1", 9},
        {"parent zero", "1 (init) S 0 1 1", 0},
        {"ends after the parent", "3 (x) S 12", 12},
        {"no closing parenthesis", "42 (bash S 7", std::nullopt},
        {"no state", "42 (bash)", std::nullopt},
        {"parent not a number", "42 (bash) S x 1", std::nullopt},
        {"negative parent", "42 (bash) S -3 1", std::nullopt},
        {"parent glued to text", "42 (bash) S 7x 1", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto parent = parent_from_stat(row.stat);
        if (row.parent) {
            ASSERT_TRUE(parent.has_value());
            EXPECT_EQ(*parent, *row.parent);
        } else {
            EXPECT_FALSE(parent.has_value());
        }
    }
}

TEST(PeerProcess, ReadsThisProcess) {
    const auto exe = process_executable(::getpid());
    ASSERT_TRUE(exe.has_value());
    // /proc/self/exe is a symbolic link, so it is resolved before the comparison.
    EXPECT_EQ(*exe, std::filesystem::canonical("/proc/self/exe"));
    EXPECT_EQ(parent_process(::getpid()).value(), ::getppid());
    EXPECT_EQ(process_name(::getpid()).value(), exe->filename().native());
    EXPECT_EQ(system_processes().parent(::getpid()).value(), ::getppid());
}

TEST(PeerProcess, NoSuchProcess) {
    // Neither value can name a single process; to kill(2) they mean a group or everything.
    for (const pid_t pid : {pid_t{0}, pid_t{-1}}) {
        EXPECT_FALSE(process_executable(pid).has_value());
        EXPECT_FALSE(parent_process(pid).has_value());
        EXPECT_FALSE(process_name(pid).has_value());
    }
}

TEST(PeerProcess, CredentialsOfASocketPair) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    UniqueFd a(fds[0]);
    UniqueFd b(fds[1]);
    // This process made both ends, so the peer of one end is the process itself.
    const auto credentials = peer_credentials(a.get());
    ASSERT_TRUE(credentials.has_value());
    EXPECT_EQ(credentials->pid, ::getpid());
    EXPECT_EQ(credentials->uid, ::geteuid());

    // The descriptor is open and valid, so the refusal comes from its not being a socket.
    const int pipe_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    UniqueFd not_socket(pipe_fd);
    EXPECT_FALSE(peer_credentials(not_socket.get()).has_value());
}

}  // namespace
}  // namespace vorlamen::platform
