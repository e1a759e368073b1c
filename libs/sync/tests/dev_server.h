#pragma once

// A dev server process for one test fixture: started with --test on a free loopback port, its
// base URL read from its first line, stopped when the object goes. Its controls are reached with
// cpp-httplib, apart from the client under test.

#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "vault/web/url.h"

namespace vorlamen::sync::testing {

class DevServer {
  public:
    // Nothing when the server could not be started (the reason goes to standard error).
    [[nodiscard]] static std::unique_ptr<DevServer> start();
    ~DevServer();
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    const std::string& base_url() const noexcept { return base_url_; }
    int port() const noexcept { return port_; }
    // The base URL with `path` ("base/") as its path.
    [[nodiscard]] vault::Url url(std::string_view path = "") const;

    // Queues the next answers of `method` and `path` ("/v1/account"); see the server's README.
    void script(std::string_view method, std::string_view path, nlohmann::json answers);
    // The API requests the server received, oldest first.
    [[nodiscard]] nlohmann::json requests();
    void clear_requests();
    [[nodiscard]] int connections();
    [[nodiscard]] std::string email_code(std::string_view email);
    void advance_clock(double seconds);

  private:
    DevServer(pid_t pid, std::string base_url, int port)
        : pid_(pid), base_url_(std::move(base_url)), port_(port) {}
    nlohmann::json control(std::string_view method, const std::string& path,
                           const nlohmann::json* body);

    pid_t pid_;
    std::string base_url_;
    int port_;
};

}  // namespace vorlamen::sync::testing
