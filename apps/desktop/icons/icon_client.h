#pragma once

#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace vorlamen::icons {

// Decides, before a socket exists, whether a connection may be opened to one resolved address.
// Called from the transfer's thread, for every address libcurl is about to try.
using AddressPolicy = std::function<bool(const sockaddr* address, socklen_t length)>;

// The policy of every real run: public unicast addresses only (`is_public_address`).
[[nodiscard]] AddressPolicy public_addresses_only();

struct IconClientSettings {
    std::string user_agent = default_user_agent();
    std::chrono::milliseconds connect_timeout{3000};
    std::chrono::milliseconds request_timeout{3000};
    // The whole of one `fetch_url`, every redirect included.
    std::chrono::milliseconds fetch_deadline{3000};
    // Trusted certificates instead of the system's store.
    std::optional<std::filesystem::path> ca_file;
    // libcurl "HOST:PORT:CONNECT-TO-HOST:CONNECT-TO-PORT" entries; the address policy still
    // judges the address they lead to.
    std::vector<std::string> connect_to;

    [[nodiscard]] static std::string default_user_agent();
};

enum class IconClientError : std::uint8_t {
    Unavailable,  // libcurl could not be set up
};

// The headers of a final (non-1xx) response as they arrived. Values are the raw bytes after the
// name and its colon, without surrounding spaces and tabs; the first header of each name counts.
struct ResponseHead {
    long status = 0;
    std::optional<std::string> location;
    std::optional<std::string> content_type;
};

// What one request hands its caller, on the transfer's thread.
class ResponseSink {
  public:
    virtual ~ResponseSink() = default;
    // The final response's headers are complete; false stops before any body byte is read.
    virtual bool on_head(const ResponseHead& head) = 0;
    // A piece of the body; false stops the transfer.
    virtual bool on_body(std::span<const std::uint8_t> chunk) = 0;
};

enum class SendOutcome : std::uint8_t {
    Completed,  // the whole response arrived
    Stopped,    // the sink stopped it
    Failed,     // no connection, TLS, a refused address, a time-out or a broken transfer
};

// The HTTPS client of site icons: one libcurl share of DNS answers, TLS sessions and connections
// for every request, safe to use from many threads at once. It never follows redirects, speaks
// https only, ignores proxies from the environment and opens a socket only to an address its
// policy accepts.
class IconClient {
  public:
    // Fails only when libcurl cannot be set up.
    [[nodiscard]] static std::expected<std::shared_ptr<IconClient>, IconClientError> create(
        AddressPolicy policy, IconClientSettings settings = {});

    ~IconClient();
    IconClient(const IconClient&) = delete;
    IconClient& operator=(const IconClient&) = delete;

    [[nodiscard]] const IconClientSettings& settings() const noexcept { return settings_; }

    // One GET of `url` (its text), blocking, that ends no later than `deadline` or the
    // client's request time-out, whichever comes first, and soon after `stop` is asked to stop
    // (`Failed`; never started when it was already). Redirects are handed to the sink like any
    // other response.
    [[nodiscard]] SendOutcome get(std::string_view url,
                                  std::chrono::steady_clock::time_point deadline,
                                  ResponseSink& sink, std::stop_token stop = {}) const;

  private:
    struct Share;
    IconClient(AddressPolicy policy, IconClientSettings settings, std::unique_ptr<Share> share);

    AddressPolicy policy_;
    IconClientSettings settings_;
    std::unique_ptr<Share> share_;
};

}  // namespace vorlamen::icons
