#pragma once

// The events and envelopes the crash-report client sends, in the error-reporting service's
// event protocol.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/entry/crash_reports.h"

namespace vorlamen::crash {

// One frame of a stack: its address, and its function when known.
struct CrashFrame {
    std::uintptr_t address = 0;
    std::string function;
};

// One module mapped into the process when the stack was taken.
struct CrashModule {
    std::string path;
    std::uintptr_t base = 0;
    std::uint64_t size = 0;
    std::string build_id;  // lower-case hex of the GNU build id; empty when it has none
};

struct CrashEventInput {
    bool fatal = false;
    std::string message;
    std::optional<std::string> detail;          // extra "detail"
    std::optional<std::string> panic_location;  // tag "panic.location", "file:line"
    std::optional<int> signal;                  // the signal that ended the process
    std::vector<CrashFrame> frames;             // innermost first
    std::vector<CrashModule> modules;
};

// The event: a new id, the time, the release and environment of `config`, level "fatal" or
// "error", the message, an exception with the frames (outermost first, as the protocol wants),
// "contexts" {"os": {"name": "Linux", "version": `os_version`}, "device": {"arch": "x86_64"}}
// and the modules as debug images. Nothing else: no host, user, request or environment.
[[nodiscard]] nlohmann::json crash_event_object(const CrashEventInput& input,
                                                const CrashReportConfig& config,
                                                const std::optional<std::string>& os_version,
                                                std::string_view event_id, double timestamp);

// 32 lower-case hex digits from the system's random source.
[[nodiscard]] std::string new_event_id();

// Where reports go, from a text "scheme://public_key@host/project": https, or http only to the
// loopback (127.0.0.0/8 or [::1]).
struct CrashEndpoint {
    std::string scheme;
    std::string public_key;
    std::string host;  // with ":port" when the text names one
    std::string project;

    // "scheme://host/api/<project>/envelope/"
    [[nodiscard]] std::string envelope_url() const;
    // "Sentry sentry_version=7, sentry_key=<key>, sentry_client=vorlamen/<version>"
    [[nodiscard]] std::string auth_header() const;
};
[[nodiscard]] std::optional<CrashEndpoint> parse_crash_endpoint(std::string_view text);

// The envelope of one event: its header {"event_id", "sent_at"}, the item header {"type":
// "event", "length"} and the event, each on a line of its own.
[[nodiscard]] std::string crash_envelope(const nlohmann::json& event, std::string_view sent_at);

// "2026-12-28T18:40:00Z" for seconds since 1970.
[[nodiscard]] std::string rfc3339_text(std::int64_t seconds);

}  // namespace vorlamen::crash
