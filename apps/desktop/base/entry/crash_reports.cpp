/*
 * Ties fatal failures to the crash reporter. `install_fatal_error_handler` stores the reporter and
 * puts `on_terminate` in front of the earlier handler. `fatal_error` writes its location to a
 * static buffer, logs it and terminates, which leads into `on_terminate`. A terminate from
 * elsewhere, such as an uncaught exception, takes the same path with an empty location.
 */
#include "base/entry/crash_reports.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "platform/log.h"

#ifndef VORLAMEN_CRASH_REPORT_ENDPOINT
#error "VORLAMEN_CRASH_REPORT_ENDPOINT names the crash-report service"
#endif

namespace vorlamen {
namespace {

CrashReporter* installed_reporter = nullptr;
std::terminate_handler previous_handler = nullptr;
// "file:line" of the last `fatal_error`; written once, just before terminating.
char fatal_location[512] = {};

[[noreturn]] void on_terminate() noexcept {
    if (installed_reporter != nullptr && installed_reporter->active() &&
        crash_reports_allowed.load(std::memory_order_relaxed)) {
        installed_reporter->report_fatal(fatal_location);
        installed_reporter->flush();
    }
    if (previous_handler != nullptr) {
        previous_handler();
    }
    // Reached when there was no earlier handler or it returned; a terminate handler must not
    // return.
    std::abort();
}

}  // namespace

CrashReportConfig crash_report_config(std::optional<std::string> profile) {
    CrashReportConfig config;
    config.endpoint = VORLAMEN_CRASH_REPORT_ENDPOINT;
    config.profile = std::move(profile);
    return config;
}

void install_fatal_error_handler(CrashReporter& reporter) {
    installed_reporter = &reporter;
    previous_handler = std::set_terminate(on_terminate);
}

CrashReporter* installed_crash_reporter() noexcept {
    return installed_reporter;
}

void fatal_error(std::string_view what, std::source_location where) {
    // The static buffer needs no allocation; a longer text is cut to 511 characters and still ends
    // in a zero byte.
    std::snprintf(fatal_location, sizeof fatal_location, "%s:%u", where.file_name(),
                  static_cast<unsigned>(where.line()));
    platform::log_failure(what, fatal_location);
    std::terminate();
}

}  // namespace vorlamen
