/*
 * Checks the text of log lines and that they reach standard error. One test compares
 * format_log_line's result directly, one redirects the process's standard error into a pipe, and
 * the last lets a child process abort and matches what it printed. The rule they share is that one
 * message gives one line, whatever control characters its parts contain.
 */
#include "platform/log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <string>

namespace vorlamen::platform {
namespace {

TEST(LogLine, ControlsBecomeSpaces) {
    struct Row {
        const char* name;
        std::string_view what;
        std::string_view text;
        std::string line;
    } rows[] = {
        {"plain", "could not save the settings", "disk full",
         "vorlamen: could not save the settings: disk full\n"},
        {"line feed and carriage return", "could not save the settings", "a\r\nb",
         "vorlamen: could not save the settings: a  b\n"},
        {"other controls", "x\ty", std::string_view("a\0b\x1f", 4), "vorlamen: x y: a b \n"},
        {"non-ASCII kept", "é", "€", "vorlamen: é: €\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each control byte becomes one space, so "\r\n" turns into two. The zero byte in the
        // third row counts too, which is why that text is given with its length of 4.
        EXPECT_EQ(format_log_line("vorlamen: ", row.what, row.text), row.line);
    }
}

// Captures what the process writes to standard error while `body` runs.
template <typename Body>
std::string capture_stderr(Body body) {
    int pipe_fds[2];
    EXPECT_EQ(::pipe(pipe_fds), 0);
    // Keeps the real standard error under another number so it can be put back after the body.
    int saved = ::dup(STDERR_FILENO);
    ::dup2(pipe_fds[1], STDERR_FILENO);
    // Nothing reads the pipe until the body has returned, so its output has to fit the pipe's
    // buffer; a longer one would block here for good.
    body();
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    ::close(pipe_fds[1]);
    std::string out;
    char buffer[256];
    ssize_t n;
    // The read reports the end only when no write end is open. That needs both the restored
    // standard error and the closed pipe_fds[1] above; with either one left, this loop would wait
    // forever.
    while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) {
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipe_fds[0]);
    return out;
}

TEST(LogLine, WritesOneLineToStandardError) {
    std::string out = capture_stderr([] {
        log_failure("could not save the settings", "No space left\non device");
        log_sync_failure("could not pull", "timeout");
    });
    EXPECT_EQ(out,
              "vorlamen: could not save the settings: No space left on device\n"
              "sync: could not pull: timeout\n");
}

// The child's whole standard error must be the one line: the texts made one line, then abort.
TEST(LogLineDeathTest, FatalWritesOneLineThenAborts) {
    // The macro runs the call in a child process, so the abort doesn't end the test program.
    EXPECT_EXIT(fatal("a codec was misused", "the output buffer\nis short"),
                testing::KilledBySignal(SIGABRT),
                "^vorlamen: a codec was misused: the output buffer is short\n$");
}

}  // namespace
}  // namespace vorlamen::platform
