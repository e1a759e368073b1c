#pragma once

#include <curl/curl.h>

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <span>
#include <stop_token>
#include <vector>

#include "sync/client/api_client.h"
#include "sync/client/client_error.h"
#include "vault/base/secret.h"

namespace vorlamen::sync {

// What came back for one request: its final status and its body, or the fact that the body went
// over the cap for its status class (the transfer was then aborted and `body` is empty).
struct RawAnswer {
    std::uint16_t status = 0;
    vault::SecretBytes body;  // wiped when freed: some answers carry a session token
    bool over_cap = false;
};

// A pool of libcurl easy handles, each keeping its connections between calls, over one share of
// DNS answers and TLS sessions, so that calls from any number of threads reuse connections. Never
// follows redirects, speaks only http and https, verifies TLS peers and host names against the
// system's CA store, never prints verbose output (the Authorization header must not leak).
class Transport {
  public:
    [[nodiscard]] static std::expected<std::shared_ptr<Transport>, ClientError> create(
        TransportSettings settings);
    ~Transport();
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    const TransportSettings& settings() const noexcept { return settings_; }

    // Cancels every exchange in flight and every later one, as a stop on their own token does.
    void abandon() noexcept { abandoned_.request_stop(); }

    // Sends `request` and reads its answer. `Network` when no status arrived or the body could
    // not be read to its end; `InvalidResponse` when libcurl could not decode the answer.
    [[nodiscard]] std::expected<RawAnswer, ClientError> perform(const Request& request,
                                                                std::stop_token cancel);

    // Sends every request, at most `max_in_flight` attached at once on one libcurl multi handle
    // driven from the calling thread (whose connection cache serves the whole call), each transfer
    // under the same settings and `cancel` as `perform`. The outcomes stand at the requests'
    // positions, whatever order the answers came in; a stop ends every unfinished one as
    // cancelled (`Network`). With `in_order`, a request keeps its place among the `max_in_flight`
    // until every request before it has finished too, as when results are taken in order.
    [[nodiscard]] std::vector<std::expected<RawAnswer, ClientError>> perform_all(
        std::span<const Request> requests, std::size_t max_in_flight, std::stop_token cancel,
        bool in_order = false);

  private:
    explicit Transport(TransportSettings settings) : settings_(settings) {}
    static const char* authorization_of(const Request& request) noexcept;
    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self);
    static void unlock(CURL*, curl_lock_data data, void* self);

    // Easy handles are kept between calls (reset, so no option or header survives a call).
    CURL* take_handle();
    void give_back(CURL* handle);

    TransportSettings settings_;
    std::stop_source abandoned_;
    CURLSH* share_ = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks_;
    std::mutex idle_mutex_;
    std::vector<CURL*> idle_;
};

}  // namespace vorlamen::sync
