#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>

namespace vorlamen::platform {

// Starts the program at `program` (an absolute path; no PATH search, no shell) with `arguments`
// after its name, in a session and process group of its own with no controlling terminal, so
// that it outlives the caller and the caller's terminal. Its standard input and output are on
// /dev/null, and its standard error too unless `keep_stderr`; no other descriptor of ours
// reaches it. It runs in the caller's folder and environment. The caller never waits for it: the
// new process's id, or the error of the start (one attempt).
[[nodiscard]] std::expected<pid_t, std::error_code> start_detached(
    const std::filesystem::path& program, std::span<const std::string> arguments, bool keep_stderr);

}  // namespace vorlamen::platform
