#pragma once

// Cases that need a file or folder the process may not read or write: permissions bind an
// ordinary user, but root reads and writes past them, and CI runs as root. So root runs such a
// case in a child process that has become an unprivileged user first:
//
//     fs::permissions(folder, fs::perms(0555));  // readable by the unprivileged user too
//     EXPECT_EQ(platform::testing::run_unprivileged([&] { return write_into(folder); }), false);
//
// The paths the case reaches must be open to others (a temporary folder is made 0700), or the
// child fails for that reason instead; a case that also checks the same call succeeds with the
// permissions granted shows that it does not.

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>

namespace vorlamen::platform::testing {

// The user and group root's child becomes (the usual "nobody").
inline constexpr uid_t unprivileged_id = 65534;

// The answer of `work`, run in this process for an ordinary user and, for root, in a child
// process that dropped to `unprivileged_id` first; nothing when that child could not run it.
// The child only runs `work` and leaves without running exit handlers, so `work` must not
// use gtest's assertions nor wait on other threads of the test.
[[nodiscard]] inline std::optional<bool> run_unprivileged(const std::function<bool()>& work) {
    if (::geteuid() != 0) {
        return work();
    }
    const pid_t child = ::fork();
    if (child < 0) {
        return std::nullopt;
    }
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(unprivileged_id) != 0 ||
            ::setuid(unprivileged_id) != 0) {
            ::_exit(2);
        }
        ::_exit(work() ? 1 : 0);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) > 1) {
        return std::nullopt;
    }
    return WEXITSTATUS(status) == 1;
}

}  // namespace vorlamen::platform::testing
