#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>

namespace vorlamen::platform {

// Starts `program` (an absolute path; no PATH search, no shell) with `arguments` after its name,
// in a session of its own, with stdin and stdout on /dev/null and stderr ours when
// `keep_stderr` (else /dev/null), a clear signal mask and default signal actions. No descriptor
// of ours reaches it, and nothing waits for it. Its process id; the system's error when it
// cannot be started (an exec failure included). Any thread.
[[nodiscard]] std::expected<pid_t, std::error_code> start_detached(
    const std::filesystem::path& program, std::span<const std::string> arguments, bool keep_stderr);

}  // namespace vorlamen::platform
