#pragma once

#include <sys/socket.h>

#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "icons/icon_client.h"

namespace httplib {
class SSLServer;
}

namespace vorlamen::icons::testing {

// Loopback addresses (127/8 and ::1) only: every other address is refused before a socket
// exists, so no test ever reaches out of the machine.
[[nodiscard]] AddressPolicy loopback_addresses_only();

// An address policy that asks `inner` and counts its answers.
struct PolicyCounts {
    std::mutex mutex;
    std::size_t allowed = 0;
    std::size_t refused = 0;
};
[[nodiscard]] AddressPolicy counting(AddressPolicy inner, std::shared_ptr<PolicyCounts> counts);

// A throwaway CA and a leaf certificate for "example.test" and "*.example.test" (P-256, valid two
// days), made with the openssl command under `folder` once per process.
struct TestCertificates {
    std::filesystem::path ca_file;
    std::filesystem::path cert_file;
    std::filesystem::path key_file;
};
[[nodiscard]] std::optional<TestCertificates> make_test_certificates(
    const std::filesystem::path& folder);

// One answer of the site.
struct TestResponse {
    TestResponse() = default;
    TestResponse(int answer_status, std::optional<std::string> type, std::string answer_body,
                 std::vector<std::pair<std::string, std::string>> answer_headers = {})
        : status(answer_status),
          content_type(std::move(type)),
          body(std::move(answer_body)),
          headers(std::move(answer_headers)) {}

    int status = 200;
    std::optional<std::string> content_type = "text/html";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // Location and the like
    bool held = false;                                         // answered only after `release()`
};

// An HTTPS server on 127.0.0.1 with a port chosen at start, answering by host (from the Host
// header) and path; unknown ones get 404. Counts requests and how many were answered at once.
class TestSite {
  public:
    // Nothing when the certificates cannot be made or the server cannot listen.
    [[nodiscard]] static std::unique_ptr<TestSite> start(const std::filesystem::path& folder);
    ~TestSite();

    [[nodiscard]] int port() const noexcept { return port_; }
    [[nodiscard]] const TestCertificates& certificates() const noexcept { return certificates_; }

    void serve(const std::string& host, const std::string& path, TestResponse response);
    // Lets every held answer (present and future) go.
    void release();

    [[nodiscard]] std::size_t requests() const;
    [[nodiscard]] std::size_t most_at_once() const;
    // "host/path" of every request, in arrival order.
    [[nodiscard]] std::vector<std::string> requested() const;
    // How many requests wait in held answers now.
    [[nodiscard]] std::size_t held() const;
    // Blocks until `count` requests are waiting in held answers.
    void wait_for_held(std::size_t count) const;

    // Client settings that trust the test CA and send `hosts` (each on port 443, or "host:port")
    // to this server.
    [[nodiscard]] IconClientSettings client_settings(const std::vector<std::string>& hosts) const;

  private:
    TestSite() = default;

    TestCertificates certificates_;
    std::unique_ptr<httplib::SSLServer> server_;
    std::thread serving_;
    int port_ = 0;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::map<std::string, TestResponse> routes_;
    std::vector<std::string> requested_;
    std::size_t at_once_ = 0;
    std::size_t most_at_once_ = 0;
    std::size_t held_now_ = 0;
    bool released_ = false;
};

}  // namespace vorlamen::icons::testing
