#pragma once

#include <atomic>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "base/globals/app_version.h"

namespace vorlamen {

// Whether crash reports may leave the program: set from the settings at start and by the
// settings window's switch, read by the report filter on any thread. Relaxed: a report that
// races with the switch may be judged by the old value.
inline std::atomic<bool> crash_reports_allowed{true};

// Where reports go and what they are tagged with.
struct CrashReportConfig {
    std::string endpoint;  // the build's setting; empty: no service
    std::string release = std::string(app_version);
    std::string environment = "stable";
    std::optional<std::string> profile;  // the user's home text, for the filter
};

// The client that sends crash reports. It drops every report while `crash_reports_allowed` is
// off.
class CrashReporter {
  public:
    virtual ~CrashReporter() = default;
    // Whether a client runs.
    [[nodiscard]] virtual bool active() const noexcept = 0;
    // Reports a fatal internal failure tagged "panic.location" = `location` ("file:line").
    virtual void report_fatal(std::string_view location) noexcept = 0;
    // Sends what is pending, waiting at most the client's shutdown wait.
    virtual void flush() noexcept = 0;
    // Reports a background condition: `message` with `detail` under the extra key "detail".
    // Dropped while `crash_reports_allowed` is off; never a secret in either text.
    virtual void report_message(std::string_view message, std::string_view detail) noexcept {
        (void)message;
        (void)detail;
    }
};

// No client: reports go nowhere.
class NoCrashReporter final : public CrashReporter {
  public:
    explicit NoCrashReporter(CrashReportConfig config = {}) : config_(std::move(config)) {}
    [[nodiscard]] bool active() const noexcept override { return false; }
    void report_fatal(std::string_view) noexcept override {}
    void flush() noexcept override {}
    [[nodiscard]] const CrashReportConfig& config() const noexcept { return config_; }

  private:
    CrashReportConfig config_;
};

// The configuration of this build: its endpoint setting, release, environment and `profile`.
[[nodiscard]] CrashReportConfig crash_report_config(std::optional<std::string> profile);

// Chains a handler in front of the terminate handler installed before: on a fatal internal
// failure it reports through `reporter` (when active) with the location `fatal_error` recorded,
// then runs the previous handler. `reporter` must outlive the program's run.
void install_fatal_error_handler(CrashReporter& reporter);

// The reporter given to `install_fatal_error_handler`, or null before it ran.
[[nodiscard]] CrashReporter* installed_crash_reporter() noexcept;

// A broken invariant: logs "vorlamen: <what>: file:line", records the location for the report
// and ends the program through the terminate handlers. Never returns.
[[noreturn]] void fatal_error(std::string_view what,
                              std::source_location where = std::source_location::current());

}  // namespace vorlamen
