/*
 * Starts a program in a session of its own, with standard input and output on /dev/null, and
 * returns its process ID without waiting for it to end.
 */
#include "platform/detached_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>

#include <vector>

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace vorlamen::platform {

std::expected<pid_t, std::error_code> start_detached(const std::filesystem::path& program,
                                                     std::span<const std::string> arguments,
                                                     bool keep_stderr) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (const int error = posix_spawn_file_actions_init(&actions); error != 0) {
        return std::unexpected(std::error_code(error, std::system_category()));
    }
    if (const int error = posix_spawnattr_init(&attributes); error != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return std::unexpected(std::error_code(error, std::system_category()));
    }
    // These calls return the error number instead of setting errno. Each later step runs only
    // while it is 0, so the first failure is the one reported and the cleanup below is shared.
    int error = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (error == 0) {
        error = posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    if (error == 0 && !keep_stderr) {
        error = posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    // A descriptor someone else left inheritable (a browser starting the native host, say)
    // stays out too.
    if (error == 0) {
        error = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    }
    // A mask or handler of ours (a signal read through a descriptor, say) must not leave the new
    // program deaf to SIGTERM.
    sigset_t none;
    sigset_t defaults;
    sigemptyset(&none);
    sigfillset(&defaults);
    if (error == 0) {
        error = posix_spawnattr_setsigmask(&attributes, &none);
    }
    if (error == 0) {
        error = posix_spawnattr_setsigdefault(&attributes, &defaults);
    }
    if (error == 0) {
        // The mask and the default signals set above are ignored without their flags. SETSID takes
        // the program out of our session, so it is not tied to our terminal.
        error = posix_spawnattr_setflags(
            &attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    }
    pid_t pid = -1;
    if (error == 0) {
        std::vector<char*> argv;
        std::string name = program.string();
        argv.push_back(name.data());
        // argv points into name and copies, so both must live until posix_spawn returns. The
        // copies are complete before any pointer is taken, so none of them moves afterwards.
        std::vector<std::string> copies(arguments.begin(), arguments.end());
        for (std::string& argument : copies) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        error = posix_spawn(&pid, name.c_str(), &actions, &attributes, argv.data(), environ);
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        return std::unexpected(std::error_code(error, std::system_category()));
    }
    // The program is still a child of this process, so its exit status is kept until someone waits
    // for this ID.
    return pid;
}

}  // namespace vorlamen::platform
