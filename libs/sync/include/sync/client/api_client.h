#pragma once

// The client core of the service's HTTPS API: the client and its settings, request building, the
// answer rule and the error record. Calls are blocking and thread-safe; callers run them on their
// own worker threads and abandon one by requesting a stop on the `std::stop_token` they pass
// (the exchange is then cancelled and the call gives `Network`).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "sync/client/client_error.h"
#include "vault/base/bytes.h"
#include "vault/base/read_error.h"
#include "vault/base/secret.h"
#include "vault/base/transcript.h"
#include "vault/web/url.h"

namespace vorlamen::sync {

// Sent as User-Agent on every request: this literal, not the application's version.
inline constexpr std::string_view user_agent = "Vorlamen/0.0.0";

struct TransportSettings {
    // From the start of a request until its answer's body has been read: connecting, sending,
    // waiting and reading together.
    std::chrono::milliseconds total_timeout{30000};
    // A 2xx body above this aborts the transfer and the call gives InvalidResponse.
    std::size_t max_body_bytes = std::size_t{64} << 20;
    // A failed answer's body above this aborts the transfer; the code is then "unknown".
    std::size_t max_error_body_bytes = std::size_t{64} << 10;
    // The CA certificates (a PEM file) that server certificates must chain to; the system's
    // store when absent. Host names are checked either way.
    std::optional<std::filesystem::path> ca_file;
};

// The weakest key-derivation parameters that sign-in accepts from the server.
struct KdfMinimum {
    std::uint32_t memory_kib = 19456;
    std::uint32_t iterations = 2;
    std::uint32_t parallelism = 1;
};

enum class Method : std::uint8_t { Get, Post, Put, Patch, Delete };

class Transport;

// A request under construction: built by `ApiClient::request` or `authorized_request`, optionally
// given a JSON body, then consumed by exactly one send operation. A request that could not be
// formed (a token that cannot be a header value, a body that cannot be written) is marked failed;
// its send reports `Network` and sends nothing.
class Request {
  public:
    // Writes `body` as compact UTF-8 JSON (members in their insertion order) and sets
    // Content-Type "application/json" unless the request has a content type. A text in it that
    // is not valid UTF-8 marks the request failed.
    Request& json_body(const nlohmann::ordered_json& body);
    // Reads a 409 answer's body up to `max_body_bytes` rather than `max_error_body_bytes`: the
    // refusal of a push carries the server's whole item or record, which may be that large.
    Request& allow_large_conflict() noexcept {
        large_conflict_ = true;
        return *this;
    }

    Method method() const noexcept { return method_; }
    const std::string& url() const noexcept { return url_; }
    bool authorized() const noexcept { return !authorization_.empty(); }
    const std::string& body() const noexcept { return body_; }
    const std::optional<std::string>& content_type() const noexcept { return content_type_; }
    // Why the request cannot be sent, when it is marked failed.
    const std::optional<std::string>& failure() const noexcept { return failure_; }
    bool large_conflict() const noexcept { return large_conflict_; }

  private:
    friend class ApiClient;
    friend class Transport;
    Request(Method method, std::string url) : method_(method), url_(std::move(url)) {}

    Method method_;
    std::string url_;
    vault::SecretString authorization_;  // the whole header line
    std::string body_;
    std::optional<std::string> content_type_;
    std::optional<std::string> failure_;
    bool large_conflict_ = false;
};

// The API's client, built once at start-up and shared by every call and thread; nothing in it
// changes after construction. Copies share one connection pool.
class ApiClient {
  public:
    // `base_url` is a parsed absolute URL whose path ends in "/"; `os_version` is the platform's
    // version text, absent when unknown. Gives `Network` when the HTTPS client cannot be set up.
    [[nodiscard]] static std::expected<ApiClient, ClientError> create(
        vault::Url base_url, std::optional<std::string> os_version,
        TransportSettings settings = {});

    const vault::Url& base_url() const noexcept { return base_url_; }
    const std::optional<std::string>& os_version() const noexcept { return os_version_; }
    const KdfMinimum& kdf_minimum() const noexcept { return kdf_minimum_; }
    const TransportSettings& transport_settings() const noexcept;

    // A request without credentials for `path`, a relative reference without a leading "/"
    // ("v1/auth/prelogin", "v1/items/<id>", "v1/sync?cursor=7") resolved against the base
    // address (RFC 3986 section 5, characters a URL may not carry percent-encoded). A path that
    // does not resolve gives `InvalidResponse`; nothing is sent.
    [[nodiscard]] std::expected<Request, ClientError> request(Method method,
                                                              std::string_view path) const;
    // The same with the header Authorization "Bearer <token>", `token` being the current server
    // session's token. The header value is never logged or printed.
    [[nodiscard]] std::expected<Request, ClientError> authorized_request(
        Method method, std::string_view path, std::string_view token) const;

    Transport& transport() const noexcept { return *transport_; }

  private:
    ApiClient(vault::Url base_url, std::optional<std::string> os_version,
              std::shared_ptr<Transport> transport);

    vault::Url base_url_;
    std::optional<std::string> os_version_;
    std::shared_ptr<Transport> transport_;
    KdfMinimum kdf_minimum_;
};

// --- the answer rule ---------------------------------------------------------------------------
// Every send operation applies it with its own answer record:
// 1. no status (no connection, TLS failure, time-out, cancelled, request marked failed):
//    `Network` with the HTTPS client's description;
// 2. status 200 to 299: 204 reads as null (a record cannot be read from it: `InvalidResponse`);
//    any other body is read whole and must be the record (else `InvalidResponse`; an empty body
//    is never a record); a body that cannot be read to its end is `Network`;
// 3. any other status (redirects are never followed): `Api` with the status and the "error" of
//    the body's `ErrorJson`, or "unknown".

// The body of every failed answer.
struct ErrorJson {
    std::string error;
};

// The "error" text of a failed answer's body: an `ErrorJson` (unknown keys skipped, "error" a
// required text, no key twice, only white space after it). A reading error otherwise; callers
// then use "unknown".
[[nodiscard]] std::expected<std::string, vault::ReadError> read_error_body(std::string_view body);

// Sends a built request and gives the answer as a generic JSON value; a 204 answer gives null.
[[nodiscard]] std::expected<nlohmann::ordered_json, ClientError> send_request(
    const ApiClient& client, Request request, std::stop_token cancel = {});

// An authorized request of `method` and `path` with `body` when given, sent by `send_request`.
[[nodiscard]] std::expected<nlohmann::ordered_json, ClientError> send_json(
    const ApiClient& client, Method method, std::string_view path, std::string_view token,
    const std::optional<nlohmann::ordered_json>& body, std::stop_token cancel = {});

// An unauthenticated POST of `body` to `path`, sent by `send_request`; callers look only at
// whether it failed. An empty 200 answer is `InvalidResponse` here too.
[[nodiscard]] std::expected<nlohmann::ordered_json, ClientError> post_json_unit(
    const ApiClient& client, std::string_view path, const nlohmann::ordered_json& body,
    std::stop_token cancel = {});

// Sends a request whose answer carries nothing: 204, or a 2xx body that is exactly null (white
// space around it allowed), is success; any other 2xx body is `InvalidResponse`.
[[nodiscard]] std::expected<void, ClientError> send_for_nothing(const ApiClient& client,
                                                                Request request,
                                                                std::stop_token cancel = {});

// --- values of API records ---------------------------------------------------------------------

// The JSON string of `bytes` in base64url without padding.
[[nodiscard]] nlohmann::ordered_json base64_json_value(vault::ByteView bytes);
// The JSON string of an id: 36 lower-case hexadecimal characters with hyphens.
[[nodiscard]] nlohmann::ordered_json uuid_json_value(const vault::IdBytes& id);
[[nodiscard]] std::string uuid_text(const vault::IdBytes& id);

// Bytes of a generic value that is a base64url string: the URL-safe alphabet, no "=", zero
// trailing bits. No length is imposed.
[[nodiscard]] std::expected<vault::Bytes, vault::ReadError> read_base64_bytes(
    const nlohmann::ordered_json& value);
// The id of a generic value that is UUID text in one of its four forms (hyphenated, 32 digits,
// in braces, "urn:uuid:"), hexadecimal digits in either case.
[[nodiscard]] std::expected<vault::IdBytes, vault::ReadError> read_uuid_value(
    const nlohmann::ordered_json& value);
// The generic value of a whole JSON text, nested at most 127 levels, only white space after it;
// a repeated key keeps its earlier place and its later value.
[[nodiscard]] std::expected<nlohmann::ordered_json, vault::ReadError> parse_api_json(
    std::string_view text);

}  // namespace vorlamen::sync
