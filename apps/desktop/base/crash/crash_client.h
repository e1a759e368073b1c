#pragma once

// The crash-report client: events go through the report filter, then one sender thread posts
// them to the service. Nothing is retried or kept, apart from the record a crash signal leaves
// for the next start.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/crash/crash_event.h"
#include "base/entry/crash_reports.h"

namespace vorlamen::crash {

inline constexpr std::size_t max_pending_reports = 8;
inline constexpr std::chrono::seconds report_shutdown_wait{2};
inline constexpr std::chrono::seconds report_send_timeout{30};

// Takes one envelope to the service; true when it answered with a 2xx status.
using EnvelopeSender = std::function<bool(const std::string& envelope)>;

// The libcurl sender to `endpoint` (its own easy handle, no redirects, `report_send_timeout`).
[[nodiscard]] EnvelopeSender curl_envelope_sender(const CrashEndpoint& endpoint);

class CrashClient;

// The client of this build's endpoint setting (`config.endpoint`), or none when it is empty or
// not a usable endpoint, or the sender cannot start.
[[nodiscard]] std::unique_ptr<CrashClient> start_crash_client(
    CrashReportConfig config, std::optional<std::string> os_version);

class CrashClient final : public CrashReporter {
  public:
    // Starts the sender thread "crash-reports"; none when it cannot start. `os_version` is the
    // operating system's text for the events' "os" context.
    [[nodiscard]] static std::unique_ptr<CrashClient> start(CrashReportConfig config,
                                                            std::optional<std::string> os_version,
                                                            EnvelopeSender send);
    ~CrashClient() override;

    [[nodiscard]] bool active() const noexcept override { return true; }
    void report_fatal(std::string_view location) noexcept override;
    void flush() noexcept override;
    void report_message(std::string_view message, std::string_view detail) noexcept override;

    // Builds, filters and queues one event; dropped when the filter drops it or
    // `max_pending_reports` wait already.
    void report(const CrashEventInput& input) noexcept;

    // Reports the record a crash of an earlier run left at `path` (its frames and modules) and
    // removes the file, also when it does not read or the report is dropped.
    void report_pending_crash(const std::filesystem::path& path) noexcept;

    struct Shared;

  private:
    CrashClient(CrashReportConfig config, std::optional<std::string> os_version,
                std::shared_ptr<Shared> shared);

    CrashReportConfig config_;
    std::optional<std::string> os_version_;
    std::shared_ptr<Shared> shared_;
};

}  // namespace vorlamen::crash
