/*
 * Turns the errors of the layers below into the one kind of error that account calls report, and
 * gives that kind a text for logs. Details that the kind has no room for are logged here, as
 * callers see no more than the kind or a short code.
 */
#include "sync/account/account_error.h"

#include <string_view>

#include "platform/log.h"
#include "sync/client/debug_text.h"
#include "vault/base/overloaded.h"

namespace vorlamen::sync {

const char* device_key_error_name(DeviceKeyError error) noexcept {
    switch (error) {
        case DeviceKeyError::Unavailable:
            return "Unavailable";
        case DeviceKeyError::Failed:
            return "Failed";
    }
    // Reached only by a value outside the enumeration.
    return "Failed";
}

// std::visit needs one return type for all alternatives, so the lambdas that give a bare literal
// name std::string as theirs. An alternative added without a lambda here does not compile.
std::string AccountErrorKind::debug() const {
    return std::visit(
        vault::Overloaded{
            [](const Server& e) { return "Server(" + quoted_debug_text(e.code) + ")"; },
            [](const Offline&) -> std::string { return "Offline"; },
            [](const DeviceKeys& e) {
                return std::string("DeviceKeys(") + device_key_error_name(e.error) + ")";
            },
            [](const WeakPassword&) -> std::string { return "WeakPassword"; },
            [](const WrongPassword&) -> std::string { return "WrongPassword"; },
            [](const Internal&) -> std::string { return "Internal"; },
        },
        value_);
}

AccountErrorKind client_error_code(const ClientError& error) {
    if (const auto* api = error.get_if<ClientError::Api>()) {
        return AccountErrorKind::Server{api->code};
    }
    if (const auto* network = error.get_if<ClientError::Network>()) {
        platform::log_failure("could not reach the server", network->description);
        return AccountErrorKind::Offline{};
    }
    if (error.is<ClientError::KeysChanged>()) {
        return AccountErrorKind::Server{"keys_changed"};
    }
    // Any other client error ends up here and is told apart in the log alone.
    platform::log_failure("server error", error.message());
    return AccountErrorKind::Server{"invalid_response"};
}

AccountErrorKind vault_error_kind(const vault::VaultError& error) {
    if (error == vault::VaultErrorKind::WrongPassword) {
        return AccountErrorKind::WrongPassword{};
    }
    platform::log_failure("vault error", error.message());
    return AccountErrorKind::Internal{};
}

}  // namespace vorlamen::sync
