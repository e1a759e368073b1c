#pragma once

// The HTTPS client of the update check and download: its own libcurl handle, apart from the API
// transport, so that no bearer token can ever reach a feed or package host.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlamen::updates {

inline constexpr std::chrono::seconds feed_timeout{30};
inline constexpr std::chrono::seconds package_timeout{900};
inline constexpr long max_update_redirects = 10;

// Why a GET gave no body.
struct GetError {
    bool too_large = false;  // the announced or received length passed the cap
    std::string text;        // curl's text, or "the server answered status N"
};

class UpdateClient {
  public:
    UpdateClient(UpdateClient&&) noexcept;
    UpdateClient& operator=(UpdateClient&&) noexcept;
    ~UpdateClient();

    // The body of `url`, at most `max_bytes` of it. Only https, redirects only to https (at most
    // ten), the peer and host name verified. A status from 400 to 599 is an error; any other is
    // read on. An announced length above `max_bytes` is refused before any body byte, and a body
    // that grows past it is cut off; both as `too_large`. Blocks; one call at a time.
    [[nodiscard]] std::expected<std::vector<std::uint8_t>, GetError> get(const std::string& url,
                                                                         std::uint64_t max_bytes);

  private:
    friend std::expected<UpdateClient, std::string> build_update_client(
        std::chrono::seconds, const std::optional<std::filesystem::path>&);
    struct Handle;
    explicit UpdateClient(std::unique_ptr<Handle> handle) noexcept;
    std::unique_ptr<Handle> handle_;
};

// A client with the user agent "Vorlamen/" + the program's version and a whole-request time-out
// of `timeout`, trusting `ca_file` when given and the system's store otherwise. curl's text
// when the handle cannot be made.
[[nodiscard]] std::expected<UpdateClient, std::string> build_update_client(
    std::chrono::seconds timeout,
    const std::optional<std::filesystem::path>& ca_file = std::nullopt);

}  // namespace vorlamen::updates
