/*
 * Hands over from the running program to a freshly started copy of it. The checks and the start
 * come first and the quit last, so each failure leaves this copy running. For a while both
 * processes exist, until this one has left its event loop.
 */
#include "updates/restart.h"

#include <QCoreApplication>

#include <system_error>

#include "base/update_phase.h"
#include "platform/detached_process.h"
#include "platform/executable_path.h"
#include "platform/log.h"

namespace vorlamen {

namespace {

constexpr std::string_view restart_failure = "could not restart into the update";

}  // namespace

std::vector<std::string> restart_arguments(bool start_hidden) {
    std::vector<std::string> arguments{"--takes-over"};
    if (start_hidden) {
        arguments.emplace_back("--start-hidden");
    }
    return arguments;
}

std::optional<pid_t> restart_into(framework::AppContext& context,
                                  const std::optional<std::filesystem::path>& program,
                                  bool start_hidden) {
    const Updates* updates = context.globals().find<Updates>();
    if (updates == nullptr || !updates->app_folder) {
        return std::nullopt;
    }
    if (!program) {
        platform::log_failure(restart_failure,
                              std::make_error_code(std::errc::no_such_file_or_directory).message());
        return std::nullopt;
    }
    // Our descriptors are all close-on-exec, so the new copy does not inherit the instance lock:
    // it takes the lock, with its retries, once this copy has quit.
    const auto started = platform::start_detached(*program, restart_arguments(start_hidden), true);
    if (!started) {
        platform::log_failure(restart_failure, started.error().message());
        return std::nullopt;
    }
    // Quitting only asks the event loop to end, so control comes back and the caller still gets
    // the process id.
    QCoreApplication::quit();
    return *started;
}

// The process id is dropped and nothing is reported back; a missing path or failed start has
// already been logged. In this form the function fits the restart setting and the hook in
// update_loop.cpp.
void restart_into_update(framework::AppContext& context, bool start_hidden) {
    (void)restart_into(context, platform::executable_path(), start_hidden);
}

}  // namespace vorlamen
