#pragma once

#include <string>
#include <string_view>

namespace vorlamen::platform {

// One log line: prefix, what failed, ": ", the error's text, and a line feed; CR, LF and other
// C0 controls inside the texts become spaces so a line stays one line.
[[nodiscard]] std::string format_log_line(std::string_view prefix, std::string_view what_failed,
                                          std::string_view error_text);

// Writes "vorlamen: <what_failed>: <error_text>" to standard error in one write(2), so threads
// do not interleave. Pass an error's display text, never a secret.
void log_failure(std::string_view what_failed, std::string_view error_text) noexcept;
// Writes "vorlamen: <line>" to standard error in one write(2), for a line that has no error
// text ("another copy is running and didn't answer"). Controls inside become spaces.
void log_message(std::string_view line) noexcept;
// The sync engine's form: "sync: <what_failed>: <error_text>".
void log_sync_failure(std::string_view what_failed, std::string_view error_text) noexcept;

// The one way out for a broken invariant or a library call that cannot fail but did: writes
// "vorlamen: <what>: <why>" as `log_failure` does, then aborts. Never returns.
[[noreturn]] void fatal(std::string_view what, std::string_view why) noexcept;

}  // namespace vorlamen::platform
