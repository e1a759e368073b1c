#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

namespace vorlamen::platform {

// Why a program gave no output.
enum class RunFailure : std::uint8_t {
    Start,     // it could not be started (no such file, not executable, no resources)
    Deadline,  // it did not end in time; it was killed
    TooLong,   // it wrote more than the cap; it was killed
    Exit,      // it ended with a non-zero status or by a signal
};

// The bounds of one run.
struct RunLimits {
    std::chrono::milliseconds deadline{5000};
    std::size_t max_output = 4096;
};

// Runs the program at `program` (an absolute path; no PATH search, no shell) with `arguments`
// after its name, stdin and stderr on /dev/null, and collects what it writes to stdout. No
// descriptor of ours reaches the child. A child that outlives `limits.deadline` or writes more
// than `limits.max_output` bytes is sent SIGKILL; every child is reaped before this returns, so
// none is left behind. The output when the program exits with status 0. Any thread; blocks.
[[nodiscard]] std::expected<std::string, RunFailure> run_for_output(
    const std::filesystem::path& program, std::span<const std::string> arguments,
    RunLimits limits = {});

}  // namespace vorlamen::platform
