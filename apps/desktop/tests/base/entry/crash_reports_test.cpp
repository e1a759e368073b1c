/*
 * Tests the settings for crash reports and how fatal_error ends the process: it prints the message
 * with its location, passes the location to the installed reporter if reports are allowed, and
 * dies. The deaths happen in child processes that are judged by what they write to standard error.
 * The reporter is installed by reference before the failure and has to outlive it, so the tests
 * make it static.
 */
#include "base/entry/crash_reports.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace vorlamen {
namespace {

// Writes what it was asked to report to standard error, so a death test can see it.
class PrintingReporter final : public CrashReporter {
  public:
    bool active() const noexcept override { return true; }
    void report_fatal(std::string_view location) noexcept override {
        // A single direct write leaves nothing in a buffer that the dying process might not flush.
        const std::string line = "report panic.location=" + std::string(location) + "\n";
        (void)!::write(STDERR_FILENO, line.data(), line.size());
    }
    void flush() noexcept override {}
};

TEST(CrashReports, Configuration) {
    const CrashReportConfig config = crash_report_config("/home/u");
    EXPECT_EQ(config.endpoint, "");
    EXPECT_EQ(config.release, "0.9.0");
    EXPECT_EQ(config.environment, "stable");
    EXPECT_EQ(config.profile, "/home/u");
    EXPECT_FALSE(NoCrashReporter(config).active());
}

TEST(CrashReportsDeathTest, FatalErrorReportsItsLocationThenEnds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto die = [] {
        static PrintingReporter reporter;
        install_fatal_error_handler(reporter);
        // `line` below is counted back from its own position, so no line may be added or removed
        // between this call and it.
        fatal_error("the test's invariant holds");
    };
    const int line = __LINE__ - 2;  // where `die` calls fatal_error
    EXPECT_DEATH(
        die(),
        "vorlamen: the test's invariant holds: .*crash_reports_test.cpp:" + std::to_string(line) +
            "\n.*report panic.location=.*crash_reports_test.cpp:" + std::to_string(line));
}

TEST(CrashReportsDeathTest, NothingIsReportedWhileNotAllowed) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The switch is turned off in the child, so this process keeps its own value. The pattern
    // wants "terminate called" on the line straight after the message, which leaves no room for a
    // report line between them.
    EXPECT_DEATH(
        {
            static PrintingReporter reporter;
            install_fatal_error_handler(reporter);
            crash_reports_allowed.store(false);
            fatal_error("no report");
            (void)!::write(STDERR_FILENO, "report", 6);
        },
        "vorlamen: no report: [^\n]*\nterminate called");
}

}  // namespace
}  // namespace vorlamen
