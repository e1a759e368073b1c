/*
 * Reduces the detailed errors of the client and the vault to the few kinds that account code
 * reports, and gives those kinds a debug text. The two converters log the details that the
 * resulting kind can't carry, so the log is where a general kind can be traced to its cause. Debug
 * texts are built by visiting the stored alternative, with texts from outside escaped first.
 */
#include "sync/account_error.h"

#include <cstdio>
#include <string_view>

#include "platform/log.h"

namespace vorlamen::sync {
namespace {

// A text in double quotes with quotes, backslashes and control characters escaped, as the
// client error's debug forms write it.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                // The cast keeps bytes from 0x80 up, such as those of UTF-8 letters, out of this
                // branch where char is signed; they are copied unchanged.
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u{%x}", static_cast<unsigned>(c));
                    out += escape;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
    return out;
}

// Joins several lambdas into one callable, so that std::visit picks the one that matches the
// stored alternative.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

const char* device_key_error_name(DeviceKeyError error) noexcept {
    switch (error) {
        case DeviceKeyError::Unavailable:
            return "Unavailable";
        case DeviceKeyError::Failed:
            return "Failed";
    }
    // Reached only by a value that is none of the enumerators.
    return "Failed";
}

std::string AccountErrorKind::debug() const {
    // std::visit needs one return type from all lambdas, hence the explicit std::string on those
    // that return a literal.
    return std::visit(Overloaded{
                          [](const Server& e) { return "Server(" + quoted(e.code) + ")"; },
                          [](const Offline&) -> std::string { return "Offline"; },
                          [](const DeviceKeys& e) {
                              return std::string("DeviceKeys(") + device_key_error_name(e.error) +
                                     ")";
                          },
                          [](const WeakPassword&) -> std::string { return "WeakPassword"; },
                          [](const WrongPassword&) -> std::string { return "WrongPassword"; },
                          [](const Internal&) -> std::string { return "Internal"; },
                      },
                      value_);
}

AccountErrorKind client_error_code(const ClientError& error) {
    // The server's own code passes through unlogged, since the result keeps it. A network failure
    // loses its description in Offline, so that is logged first.
    if (const auto* api = error.get_if<ClientError::Api>()) {
        return AccountErrorKind::Server{api->code};
    }
    if (const auto* network = error.get_if<ClientError::Network>()) {
        platform::log_failure("could not reach the server", network->description);
        return AccountErrorKind::Offline{};
    }
    // A key change is found by the client but travels as a Server code, so callers must not take
    // each Server value for something the server sent.
    if (error.is<ClientError::KeysChanged>()) {
        return AccountErrorKind::Server{"keys_changed"};
    }
    platform::log_failure("server error", error.message());
    return AccountErrorKind::Server{"invalid_response"};
}

AccountErrorKind vault_error_kind(const vault::VaultError& error) {
    // A wrong password is an expected outcome with a kind of its own and isn't logged; other vault
    // errors become Internal, and only the log keeps their message.
    if (error == vault::VaultErrorKind::WrongPassword) {
        return AccountErrorKind::WrongPassword{};
    }
    platform::log_failure("vault error", error.message());
    return AccountErrorKind::Internal{};
}

}  // namespace vorlamen::sync
