/*
 * Builds requests against a base URL, sends them through a shared Transport and turns the answers
 * into JSON values or a ClientError. A request starts in request or authorized_request, may get a
 * JSON body, and then passes through exchange, which makes an error of an unsuccessful status
 * before anything reads the body as a result. Problems with a token or body are stored in the
 * request itself rather than returned at once. The helpers at the end convert bytes and UUIDs to
 * and from JSON strings.
 */
#include "sync/client/api_client.h"

#include <vector>

#include "platform/utf8.h"
#include "sync/client/answer.h"
#include "sync/client/record_reader.h"
#include "sync/client/transport.h"
#include "vault/base/encoding.h"
#include "vault/base/item_id.h"
#include "vault/item_reader/uuid_text.h"

namespace vorlamen::sync {
namespace {

using Json = nlohmann::ordered_json;
using detail::field;
using detail::FieldSpec;
using detail::RecordSpec;

constexpr FieldSpec error_json_fields[] = {
    field<&ErrorJson::error>("error", detail::required),
};
constexpr RecordSpec error_json_spec{"struct ErrorJson", error_json_fields};

// Every key and text of `value`, without recursion.
bool texts_are_utf8(const Json& value) {
    // Holds pointers into the caller's value, which stays unchanged meanwhile. The explicit stack
    // means that deep nesting costs heap memory, not call stack.
    std::vector<const Json*> pending{&value};
    while (!pending.empty()) {
        const Json* current = pending.back();
        pending.pop_back();
        if (current->is_string()) {
            if (!platform::is_utf8(current->get_ref<const std::string&>())) {
                return false;
            }
        } else if (current->is_object()) {
            // Iterators are used because a member's key is needed as well as its value; numbers,
            // booleans and null hold no text and are passed over.
            for (auto member = current->cbegin(); member != current->cend(); ++member) {
                if (!platform::is_utf8(member.key())) {
                    return false;
                }
                pending.push_back(&*member);
            }
        } else if (current->is_array()) {
            for (const Json& element : *current) {
                pending.push_back(&element);
            }
        }
    }
    return true;
}

// A header value cannot hold a control character other than tab, nor DEL.
bool is_header_value(std::string_view text) {
    for (const char c : text) {
        const auto code = static_cast<unsigned char>(c);
        // A line feed would end the header line and let the rest of the text become a header of
        // its own; a zero byte would cut it short as a C string. Bytes from 0x80 up pass.
        if ((code < 0x20 && code != '\t') || code == 0x7F) {
            return false;
        }
    }
    return true;
}

vault::ReadError value_error(std::string_view detail) {
    return detail::record_error(vault::ReadErrorKind::WrongType, "a JSON value", detail);
}

}  // namespace

// --- requests ----------------------------------------------------------------------------------

Request& Request::json_body(const Json& body) {
    // On failure the body stays as it was and the reason goes into failure_. The call still
    // returns the request, so a chain of calls gives no sign of it.
    if (!texts_are_utf8(body)) {
        failure_ = "the request body is not valid UTF-8";
        return *this;
    }
    // Writes compact text and keeps non-ASCII characters as UTF-8. The replace handler keeps dump
    // from throwing on bad bytes, and the check above keeps it from silently altering a text.
    body_ = body.dump(-1, ' ', false, Json::error_handler_t::replace);
    // A content type that was set earlier is kept.
    if (!content_type_) {
        content_type_ = "application/json";
    }
    return *this;
}

ApiClient::ApiClient(vault::Url base_url, std::optional<std::string> os_version,
                     std::shared_ptr<Transport> transport)
    : base_url_(std::move(base_url)),
      os_version_(std::move(os_version)),
      transport_(std::move(transport)) {}

std::expected<ApiClient, ClientError> ApiClient::create(vault::Url base_url,
                                                        std::optional<std::string> os_version,
                                                        TransportSettings settings) {
    auto transport = Transport::create(settings);
    if (!transport) {
        return std::unexpected(std::move(transport.error()));
    }
    return ApiClient(std::move(base_url), std::move(os_version), std::move(*transport));
}

const TransportSettings& ApiClient::transport_settings() const noexcept {
    return transport_->settings();
}

std::expected<Request, ClientError> ApiClient::request(Method method, std::string_view path) const {
    auto joined = vault::parse_url(path, base_url_);
    if (!joined) {
        return std::unexpected(ClientError::InvalidResponse{});
    }
    // A fragment is meant for the client alone and is not part of an HTTP request.
    joined->fragment.reset();
    return Request(method, joined->href());
}

std::expected<Request, ClientError> ApiClient::authorized_request(Method method,
                                                                  std::string_view path,
                                                                  std::string_view token) const {
    auto built = request(method, path);
    if (!built) {
        return built;
    }
    // A refused token doesn't make this call fail: the caller gets a request with failure_ set and
    // no authorization. Only a URL that can't be built is returned as an error.
    if (!is_header_value(token)) {
        built->failure_ = "the session token cannot be sent in a header";
        return built;
    }
    built->authorization_.append("Authorization: Bearer ");
    built->authorization_.append(token);
    built->authorization_.push_back('\0');  // libcurl takes C strings
    return built;
}

// --- the answer rule ---------------------------------------------------------------------------

std::expected<std::string, vault::ReadError> read_error_body(std::string_view body) {
    // Fails when the body isn't the expected error record; failed_answer takes that as having no
    // code.
    auto record = detail::read_record<ErrorJson>(body, error_json_spec);
    if (!record) {
        return std::unexpected(std::move(record.error()));
    }
    return std::move(record->error);
}

namespace detail {

// Always yields an Api error with the status, even when the body is of no use. A 404 with
// {"error":"not_found"} gives that code, while a 502 with an HTML page, or a body over the cap,
// gives "unknown".
ClientError failed_answer(const RawAnswer& answer) {
    std::string code = "unknown";
    if (!answer.over_cap) {
        if (auto read = read_error_body(body_text(answer))) {
            code = std::move(*read);
        }
    }
    return ClientError::Api{answer.status, std::move(code)};
}

// A success is returned even if its body went over the cap, so a caller that reads the body must
// check over_cap first, as send_request does.
std::expected<RawAnswer, ClientError> exchange(const ApiClient& client, const Request& request,
                                               std::stop_token cancel) {
    auto answer = client.transport().perform(request, std::move(cancel));
    if (!answer) {
        return std::unexpected(std::move(answer.error()));
    }
    if (!is_success(answer->status)) {
        return std::unexpected(failed_answer(*answer));
    }
    return answer;
}

std::vector<std::expected<RawAnswer, ClientError>> exchange_all(const ApiClient& client,
                                                                std::span<const Request> requests,
                                                                std::size_t max_in_flight,
                                                                std::stop_token cancel,
                                                                bool in_order) {
    auto outcomes =
        client.transport().perform_all(requests, max_in_flight, std::move(cancel), in_order);
    for (auto& outcome : outcomes) {
        // Transport errors are left as they are, and each outcome is judged alone: one failed
        // request doesn't discard the answers of the others.
        if (outcome && !is_success(outcome->status)) {
            // The error is complete before the assignment replaces the answer it was made from.
            outcome = std::unexpected(failed_answer(*outcome));
        }
    }
    return outcomes;
}

}  // namespace detail

std::expected<Json, ClientError> send_request(const ApiClient& client, Request request,
                                              std::stop_token cancel) {
    auto answer = detail::exchange(client, request, std::move(cancel));
    if (!answer) {
        return std::unexpected(std::move(answer.error()));
    }
    // Tested before parsing, because a 204 has no body and empty text isn't valid JSON. A 200
    // whose body is the word null gives the same result, so callers can't tell the two apart.
    if (answer->status == 204) {
        return Json(nullptr);
    }
    if (answer->over_cap) {
        return std::unexpected(ClientError::InvalidResponse{});
    }
    auto value = detail::parse_generic_json(detail::body_text(*answer));
    if (!value) {
        return std::unexpected(ClientError::InvalidResponse{});
    }
    return std::move(*value);
}

std::expected<Json, ClientError> send_json(const ApiClient& client, Method method,
                                           std::string_view path, std::string_view token,
                                           const std::optional<Json>& body,
                                           std::stop_token cancel) {
    auto request = client.authorized_request(method, path, token);
    if (!request) {
        return std::unexpected(std::move(request.error()));
    }
    // No body and a null body differ: an empty optional sends nothing, while a JSON null is sent
    // as the text null with a content type.
    if (body) {
        request->json_body(*body);
    }
    return send_request(client, std::move(*request), std::move(cancel));
}

std::expected<Json, ClientError> post_json_unit(const ApiClient& client, std::string_view path,
                                                const Json& body, std::stop_token cancel) {
    // Goes out without an authorization header, unlike send_json.
    auto request = client.request(Method::Post, path);
    if (!request) {
        return std::unexpected(std::move(request.error()));
    }
    request->json_body(body);
    return send_request(client, std::move(*request), std::move(cancel));
}

std::expected<void, ClientError> send_for_nothing(const ApiClient& client, Request request,
                                                  std::stop_token cancel) {
    auto value = send_request(client, std::move(request), std::move(cancel));
    if (!value) {
        return std::unexpected(std::move(value.error()));
    }
    // Accepts a 204 or a JSON null. With any other value the status was still a success, so this
    // error doesn't mean that the server turned the request down.
    if (!value->is_null()) {
        return std::unexpected(ClientError::InvalidResponse{});
    }
    return {};
}

// --- values ------------------------------------------------------------------------------------

Json base64_json_value(vault::ByteView bytes) {
    return Json(vault::encode_base64url(bytes));
}

std::string uuid_text(const vault::IdBytes& id) {
    return vault::ItemId(id).to_string();
}

Json uuid_json_value(const vault::IdBytes& id) {
    return Json(uuid_text(id));
}

// The error kind tells two cases apart: WrongType for a value that isn't a string, BadTextForm for
// a string that doesn't decode.
std::expected<vault::Bytes, vault::ReadError> read_base64_bytes(const Json& value) {
    if (!value.is_string()) {
        return std::unexpected(value_error("expected a base64url string"));
    }
    auto bytes = vault::decode_base64url(value.get_ref<const std::string&>());
    if (!bytes) {
        return std::unexpected(detail::record_error(vault::ReadErrorKind::BadTextForm,
                                                    "a JSON value", "not base64url"));
    }
    return std::move(*bytes);
}

// Separates the same two cases for UUIDs. The usage counter reader also comes through here,
// wrapping each object key as a JSON string first.
std::expected<vault::IdBytes, vault::ReadError> read_uuid_value(const Json& value) {
    if (!value.is_string()) {
        return std::unexpected(value_error("expected a formatted UUID string"));
    }
    auto id = vault::parse_uuid_text(value.get_ref<const std::string&>());
    if (!id) {
        return std::unexpected(
            detail::record_error(vault::ReadErrorKind::BadTextForm, "a JSON value", "not a UUID"));
    }
    return id->bytes();
}

std::expected<Json, vault::ReadError> parse_api_json(std::string_view text) {
    return detail::parse_generic_json(text);
}

}  // namespace vorlamen::sync
