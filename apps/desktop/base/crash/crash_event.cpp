/*
 * Builds the JSON of one event, wraps it in an envelope, and turns the endpoint text into the URL
 * and header used to post it. The functions keep no state between calls. An event passes through
 * `crash_event_object`, then the filter, then `crash_envelope`, whose length field depends on the
 * final filtered body.
 */
#include "base/crash/crash_event.h"

#include <array>
#include <chrono>
#include <cstdio>

#include "platform/random_bytes.h"
#include "vault/web/url.h"

namespace vorlamen::crash {
namespace {

using nlohmann::json;

// Text rather than a JSON number, since many readers lose precision above 2^53. 4096 gives
// "0x1000"; the longest result, 18 characters and a terminator, fits the buffer.
std::string hex_address(std::uint64_t value) {
    std::array<char, 24> text{};
    std::snprintf(text.data(), text.size(), "0x%llx", static_cast<unsigned long long>(value));
    return text.data();
}

bool is_loopback(const vault::Host& host) {
    if (host.kind == vault::HostKind::Ipv4) {
        return (host.ipv4 >> 24) == 127;
    }
    if (host.kind == vault::HostKind::Ipv6) {
        return host.ipv6 == std::array<std::uint16_t, 8>{0, 0, 0, 0, 0, 0, 0, 1};
    }
    return false;
}

// The text becomes one path segment of the envelope URL, so '/', '.', '%' and the like are
// refused.
bool is_project(std::string_view text) {
    if (text.empty() || text.size() > 64) {
        return false;
    }
    for (const char c : text) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                        (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
        if (!ok) {
            return false;
        }
    }
    return true;
}

}  // namespace

json crash_event_object(const CrashEventInput& input, const CrashReportConfig& config,
                        const std::optional<std::string>& os_version, std::string_view event_id,
                        double timestamp) {
    json event = {
        {"event_id", std::string(event_id)},
        {"timestamp", timestamp},
        {"platform", "native"},
        {"level", input.fatal ? "fatal" : "error"},
        {"release", config.release},
        {"environment", config.environment},
        {"message", {{"formatted", input.message}}},
        {"contexts", {{"os", {{"name", "Linux"}}}, {"device", {{"arch", "x86_64"}}}}},
    };
    if (os_version) {
        event["contexts"]["os"]["version"] = *os_version;
    }
    if (input.detail) {
        event["extra"] = {{"detail", *input.detail}};
    }
    if (input.panic_location) {
        event["tags"] = {{"panic.location", *input.panic_location}};
    }
    // A signal without frames still gets an exception, with an empty frame list, so the signal
    // number is not lost.
    if (!input.frames.empty() || input.signal) {
        json frames = json::array();
        // Input frames run innermost first and are walked backwards: 0x1, 0x2, 0x3 are written as
        // 0x3, 0x2, 0x1.
        for (auto frame = input.frames.rbegin(); frame != input.frames.rend(); ++frame) {
            json item = {{"instruction_addr", hex_address(frame->address)}};
            if (!frame->function.empty()) {
                item["function"] = frame->function;
            }
            frames.push_back(std::move(item));
        }
        json exception = {{"type", input.signal ? "signal" : "fatal"},
                          {"value", input.message},
                          {"stacktrace", {{"frames", std::move(frames)}}}};
        if (input.signal) {
            exception["mechanism"] = {{"type", "signalhandler"},
                                      {"handled", false},
                                      {"meta", {{"signal", {{"number", *input.signal}}}}}};
        }
        // `json::array` is spelled out because braces around a single `json` value may copy it
        // instead of making a one-element list.
        event["exception"] = {{"values", json::array({std::move(exception)})}};
    }
    // Gives the service the address range of each module, against which the bare frame addresses
    // can be resolved.
    if (!input.modules.empty()) {
        json images = json::array();
        for (const CrashModule& module : input.modules) {
            json image = {{"type", "elf"},
                          {"code_file", module.path},
                          {"image_addr", hex_address(module.base)},
                          {"image_size", module.size}};
            if (!module.build_id.empty()) {
                image["code_id"] = module.build_id;
            }
            images.push_back(std::move(image));
        }
        event["debug_meta"] = {{"images", std::move(images)}};
    }
    return event;
}

// Each byte becomes two digits, high half first, so 0xa7 adds "a7" and 16 bytes give 32 digits.
// When the random source fails the id is 32 zeros and the report still goes out.
std::string new_event_id() {
    std::array<std::uint8_t, 16> bytes{};
    if (!platform::random_bytes(bytes)) {
        bytes.fill(0);  // the id only tells reports apart at the service
    }
    std::string id;
    constexpr char digits[] = "0123456789abcdef";
    for (const std::uint8_t byte : bytes) {
        id += digits[byte >> 4];
        id += digits[byte & 0xf];
    }
    return id;
}

std::string CrashEndpoint::envelope_url() const {
    return scheme + "://" + host + "/api/" + project + "/envelope/";
}

std::string CrashEndpoint::auth_header() const {
    return "Sentry sentry_version=7, sentry_key=" + public_key + ", sentry_client=vorlamen/" +
           std::string(app_version);
}

// The user name of the URL is the public key. A password, query or fragment makes the text
// unusable instead of being ignored.
std::optional<CrashEndpoint> parse_crash_endpoint(std::string_view text) {
    const auto url = vault::parse_url(text);
    if (!url || !url->host || url->username.empty() || !url->password.empty() || url->query ||
        url->fragment) {
        return std::nullopt;
    }
    // Plain http passes only when the host is a literal loopback address.
    if (url->scheme != "https" && !(url->scheme == "http" && is_loopback(*url->host))) {
        return std::nullopt;
    }
    // Only one leading slash is removed: "/42" gives project "42", while "/42/" and "/a/42" still
    // hold a slash and fail `is_project`.
    std::string_view path = url->path;
    if (path.starts_with('/')) {
        path.remove_prefix(1);
    }
    if (!is_project(path)) {
        return std::nullopt;
    }
    // The key is pasted unescaped into a comma-separated header, so letters and digits alone are
    // allowed: no comma, space or line break can get in.
    for (const char c : url->username) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!ok) {
            return std::nullopt;
        }
    }
    return CrashEndpoint{url->scheme, url->username, url->host_and_port(), std::string(path)};
}

std::string crash_envelope(const json& event, std::string_view sent_at) {
    // Compact output escapes line breaks inside strings, so the body stays on one line. Invalid
    // UTF-8 is replaced instead of throwing, since messages and paths may hold any bytes.
    const std::string body = event.dump(-1, ' ', false, json::error_handler_t::replace);
    json header = {{"event_id", event.value("event_id", std::string())},
                   {"sent_at", std::string(sent_at)}};
    // Counts the bytes of the dumped body, after any replacement and without the newline that
    // follows it, so the body has to be dumped first.
    json item = {{"type", "event"}, {"length", body.size()}};
    return header.dump() + "\n" + item.dump() + "\n" + body + "\n";
}

// 86461 gives "1970-01-02T00:01:01Z". Rounding down to the day, not towards zero, keeps times
// before 1970 right: -1 gives "1969-12-31T23:59:59Z".
std::string rfc3339_text(std::int64_t seconds) {
    const std::chrono::sys_seconds time{std::chrono::seconds(seconds)};
    const auto day = std::chrono::floor<std::chrono::days>(time);
    const std::chrono::year_month_day date(day);
    const std::chrono::hh_mm_ss clock(time - day);
    std::array<char, 64> text{};
    std::snprintf(text.data(), text.size(), "%04d-%02u-%02uT%02ld:%02ld:%02lldZ",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<long>(clock.hours().count()),
                  static_cast<long>(clock.minutes().count()),
                  static_cast<long long>(clock.seconds().count()));
    return text.data();
}

}  // namespace vorlamen::crash
