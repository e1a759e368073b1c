/*
 * Builds crash reports on the calling thread and posts them from one background thread. The
 * reporting methods end in `report`, which filters the event, turns it into an envelope and queues
 * it in `Shared`; `run_sender` takes envelopes off that queue one by one and posts them with the
 * mutex released, so a slow network does not hold up a reporter. `flush` waits a bounded time for
 * the queue to empty. The destructor does not wait, so a caller that wants its reports delivered
 * calls `flush` first.
 */
#include "base/crash/crash_client.h"

#include <curl/curl.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "base/crash/crash_filter.h"
#include "platform/crash_capture.h"
#include "platform/files.h"
#include "platform/named_thread.h"

namespace vorlamen::crash {

// Owned jointly by the client and the sender thread, so it lives until the later of the two is
// done. The mutex guards `queue`, `sending` and `stopping`; `send` is set before the thread starts
// and then only called, so it needs no lock.
struct CrashClient::Shared {
    std::mutex mutex;
    // Serves both the sender waiting for work and `flush` waiting for idleness, hence
    // `notify_all`: a single wake-up could reach the wrong waiter.
    std::condition_variable changed;
    std::deque<std::string> queue;
    // Covers the envelope that has left the queue but is still being posted; an empty queue alone
    // does not mean idle.
    bool sending = false;
    bool stopping = false;
    EnvelopeSender send;
};

namespace {

// libcurl treats a return value below the bytes offered as a write error, so the full amount is
// claimed although the answer's body is dropped.
std::size_t discard_body(char*, std::size_t size, std::size_t count, void*) {
    return size * count;
}

void run_sender(const std::shared_ptr<CrashClient::Shared>& shared) {
    std::unique_lock lock(shared->mutex);
    while (true) {
        shared->changed.wait(lock, [&] { return shared->stopping || !shared->queue.empty(); });
        // With `queue` empty the wait can only have ended because of `stopping`, so this is the
        // thread's one way out.
        if (shared->queue.empty()) {
            return;
        }
        std::string envelope = std::move(shared->queue.front());
        shared->queue.pop_front();
        // Set under the same lock as the pop, so `flush` cannot see an empty queue and no send in
        // progress between the two steps.
        shared->sending = true;
        lock.unlock();
        (void)shared->send(envelope);  // a report that does not arrive is not tried again
        lock.lock();
        shared->sending = false;
        shared->changed.notify_all();
    }
}

std::vector<CrashModule> modules_of(const std::vector<platform::ModuleSnapshot>& modules) {
    std::vector<CrashModule> out;
    for (const platform::ModuleSnapshot& module : modules) {
        out.push_back(CrashModule{module.path, module.base, module.size, module.build_id});
    }
    return out;
}

double seconds_now() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// The URL and header text are captured by value, so the sender does not depend on `endpoint`
// afterwards. Each call creates and frees its own handle and shares nothing with other calls.
EnvelopeSender curl_envelope_sender(const CrashEndpoint& endpoint) {
    return [url = endpoint.envelope_url(),
            auth = "X-Sentry-Auth: " + endpoint.auth_header()](const std::string& envelope) {
        CURL* easy = curl_easy_init();
        if (easy == nullptr) {
            return false;
        }
        // libcurl keeps only the pointer to this list, so it is freed after the transfer, not
        // before.
        curl_slist* headers =
            curl_slist_append(nullptr, "Content-Type: application/x-sentry-envelope");
        headers = curl_slist_append(headers, auth.c_str());
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        // Also makes the request a POST. The bytes are not copied, so `envelope` must outlive the
        // transfer; the explicit size below spares libcurl a search for a terminator.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, envelope.data());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(envelope.size()));
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS,
                         static_cast<long>(std::chrono::milliseconds(report_send_timeout).count()));
        // Keeps libcurl from using signals for its timeouts, which matters because this runs on a
        // secondary thread.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, discard_body);
        long status = 0;
        // A completed transfer is `CURLE_OK` even for status 500, so the status is checked apart:
        // 204 counts as sent, 301 and 429 do not.
        const bool sent = curl_easy_perform(easy) == CURLE_OK &&
                          curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK &&
                          status >= 200 && status < 300;
        curl_slist_free_all(headers);
        curl_easy_cleanup(easy);
        return sent;
    };
}

std::unique_ptr<CrashClient> start_crash_client(CrashReportConfig config,
                                                std::optional<std::string> os_version) {
    const auto endpoint = parse_crash_endpoint(config.endpoint);
    if (!endpoint) {
        return nullptr;
    }
    return CrashClient::start(std::move(config), std::move(os_version),
                              curl_envelope_sender(*endpoint));
}

std::unique_ptr<CrashClient> CrashClient::start(CrashReportConfig config,
                                                std::optional<std::string> os_version,
                                                EnvelopeSender send) {
    auto shared = std::make_shared<Shared>();
    shared->send = std::move(send);
    auto started = platform::start_named_thread("crash-reports", [shared] { run_sender(shared); });
    if (!started) {
        return nullptr;
    }
    // The constructor is private, which `std::make_unique` could not reach.
    return std::unique_ptr<CrashClient>(
        new CrashClient(std::move(config), std::move(os_version), std::move(shared)));
}

CrashClient::CrashClient(CrashReportConfig config, std::optional<std::string> os_version,
                         std::shared_ptr<Shared> shared)
    : config_(std::move(config)), os_version_(std::move(os_version)), shared_(std::move(shared)) {}

// Discards what still waits and returns without joining. A post already under way continues on the
// thread's own share of `Shared`; the thread then finds the queue empty and ends.
CrashClient::~CrashClient() {
    std::lock_guard lock(shared_->mutex);
    shared_->stopping = true;
    shared_->queue.clear();
    shared_->changed.notify_all();
}

void CrashClient::report(const CrashEventInput& input) noexcept {
    try {
        auto event = filter_crash_event(
            crash_event_object(input, config_, os_version_, new_event_id(), seconds_now()),
            config_.profile);
        if (!event) {
            return;
        }
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        std::string envelope = crash_envelope(
            *event, rfc3339_text(std::chrono::duration_cast<std::chrono::seconds>(now).count()));
        // The building and filtering above happen unlocked; the mutex is held only for the limit
        // check and the push. The envelope being posted is not in the queue, so up to eight can
        // wait behind it.
        std::lock_guard lock(shared_->mutex);
        if (shared_->stopping || shared_->queue.size() >= max_pending_reports) {
            return;
        }
        shared_->queue.push_back(std::move(envelope));
        shared_->changed.notify_all();
    } catch (...) {
        // A report that cannot be built is not sent; the program goes on.
    }
}

// Only queues the report; the process must stay alive, as through `flush`, for it to go out. The
// mark at the end is set even when building the report throws.
void CrashClient::report_fatal(std::string_view location) noexcept {
    try {
        CrashEventInput input;
        input.fatal = true;
        input.message = "fatal error";
        input.panic_location = std::string(location);
        for (platform::StackFrame& frame : platform::capture_stack()) {
            input.frames.push_back(CrashFrame{frame.address, std::move(frame.function)});
        }
        input.modules = modules_of(platform::loaded_modules());
        report(input);
    } catch (...) {
    }
    // The abort that follows is this failure, already reported.
    platform::mark_crash_reported();
}

void CrashClient::report_pending_crash(const std::filesystem::path& path) noexcept {
    try {
        // One byte more than `pending_crash_bytes()`, so that a longer file can show as such
        // instead of passing for one of exactly that size.
        std::vector<std::uint8_t> bytes(platform::pending_crash_bytes() + 1);
        auto read = platform::read_file_start(path, bytes);
        // Removed before the bytes are interpreted, so a damaged record is not met again at the
        // next start. The `error_code` overload keeps a failed removal from throwing.
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        if (!read) {
            return;
        }
        bytes.resize(*read);
        const auto crash = platform::read_pending_crash(bytes);
        if (!crash) {
            return;
        }
        CrashEventInput input;
        input.fatal = true;
        input.message = "crash signal " + std::to_string(crash->signal);
        input.signal = crash->signal;
        // These addresses belong to the earlier process, so they go with the modules stored in the
        // record, not with those loaded now. Function names stay empty.
        for (const std::uintptr_t address : crash->frames) {
            input.frames.push_back(CrashFrame{address, {}});
        }
        input.modules = modules_of(crash->modules);
        report(input);
    } catch (...) {
    }
}

void CrashClient::report_message(std::string_view message, std::string_view detail) noexcept {
    try {
        CrashEventInput input;
        input.message = std::string(message);
        input.detail = std::string(detail);
        report(input);
    } catch (...) {
    }
}

// Gives up after two seconds although one post may take thirty, so returning does not prove
// delivery. New reports are still accepted meanwhile.
void CrashClient::flush() noexcept {
    std::unique_lock lock(shared_->mutex);
    shared_->changed.wait_for(lock, report_shutdown_wait,
                              [&] { return shared_->queue.empty() && !shared_->sending; });
}

}  // namespace vorlamen::crash
