/*
 * Writes one-line messages straight to standard error, without a buffer. Failure messages are put
 * together by format_log_line, plain messages by log_message, and both replace control characters
 * so that one call gives one line. The logging calls do not throw: if memory runs out the line is
 * dropped.
 */
#include "platform/log.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace vorlamen::platform {
namespace {

void append_one_line(std::string& out, std::string_view text) {
    for (char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and would pass as below 0x20,
        // turning UTF-8 text into spaces.
        auto byte = static_cast<unsigned char>(c);
        out.push_back(byte < 0x20 ? ' ' : c);
    }
}

void write_stderr(const std::string& line) noexcept {
    std::size_t done = 0;
    while (done < line.size()) {
        ssize_t n = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;  // nowhere left to report it
        }
        // write may take only part of the line, so the next round starts after the bytes already
        // written.
        done += static_cast<std::size_t>(n);
    }
}

void log_with_prefix(std::string_view prefix, std::string_view what_failed,
                     std::string_view error_text) noexcept {
    try {
        write_stderr(format_log_line(prefix, what_failed, error_text));
    } catch (...) {
        // Out of memory while logging: drop the line rather than fail the caller.
    }
}

}  // namespace

// "sync: ", "save" and "disk\nfull" give "sync: save: disk full" and a newline. The prefix is
// copied unchanged, so it must not contain line breaks itself.
std::string format_log_line(std::string_view prefix, std::string_view what_failed,
                            std::string_view error_text) {
    std::string line;
    // The 3 covers the colon, the space and the newline.
    line.reserve(prefix.size() + what_failed.size() + error_text.size() + 3);
    line.append(prefix);
    append_one_line(line, what_failed);
    line.append(": ");
    append_one_line(line, error_text);
    line.push_back('\n');
    return line;
}

void log_failure(std::string_view what_failed, std::string_view error_text) noexcept {
    log_with_prefix("vorlamen: ", what_failed, error_text);
}

void log_message(std::string_view line) noexcept {
    try {
        std::string out = "vorlamen: ";
        append_one_line(out, line);
        out.push_back('\n');
        write_stderr(out);
    } catch (...) {
        // Out of memory while logging: drop the line rather than fail the caller.
    }
}

void log_sync_failure(std::string_view what_failed, std::string_view error_text) noexcept {
    log_with_prefix("sync: ", what_failed, error_text);
}

// The line is written before abort, which does not return and runs no destructors.
void fatal(std::string_view what, std::string_view why) noexcept {
    log_failure(what, why);
    std::abort();
}

}  // namespace vorlamen::platform
