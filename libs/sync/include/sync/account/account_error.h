#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "sync/client/client_error.h"
#include "vault/base/vault_error.h"

namespace vorlamen::sync {

// The error of the device key store. Never renumber.
enum class DeviceKeyError : std::uint8_t {
    // No Secret Service answers: no session bus, nothing owns or can start it, or its default
    // collection is missing or locked.
    Unavailable = 0,
    // Anything else: a random failure, a key that is not ours or is gone, a damaged value.
    Failed = 1,
};

// "Unavailable" or "Failed".
[[nodiscard]] const char* device_key_error_name(DeviceKeyError error) noexcept;

// The error of every account operation. It carries codes only, never a secret or an answer's
// body. Never reorder the alternatives.
class AccountErrorKind {
  public:
    // The server refused with `code` ("not_found", "device_revoked" …), or the device made the
    // code itself ("invalid_response", "keys_changed").
    struct Server {
        std::string code;
        friend bool operator==(const Server&, const Server&) = default;
    };
    // The server could not be reached.
    struct Offline {
        friend bool operator==(const Offline&, const Offline&) = default;
    };
    // The device key store failed.
    struct DeviceKeys {
        DeviceKeyError error = DeviceKeyError::Failed;
        friend bool operator==(const DeviceKeys&, const DeviceKeys&) = default;
    };
    // A new master password was refused as too weak.
    struct WeakPassword {
        friend bool operator==(const WeakPassword&, const WeakPassword&) = default;
    };
    // The master password did not open the account.
    struct WrongPassword {
        friend bool operator==(const WrongPassword&, const WrongPassword&) = default;
    };
    // A local failure: a vault error other than a wrong password, or work that ended without a
    // result.
    struct Internal {
        friend bool operator==(const Internal&, const Internal&) = default;
    };

    using Variant =
        std::variant<Server, Offline, DeviceKeys, WeakPassword, WrongPassword, Internal>;

    // Implicit, so that `std::unexpected(AccountErrorKind::Offline{})` converts.
    AccountErrorKind(Server error) : value_(std::move(error)) {}
    AccountErrorKind(Offline error) : value_(error) {}
    AccountErrorKind(DeviceKeys error) : value_(error) {}
    AccountErrorKind(DeviceKeyError error) : value_(DeviceKeys{error}) {}
    AccountErrorKind(WeakPassword error) : value_(error) {}
    AccountErrorKind(WrongPassword error) : value_(error) {}
    AccountErrorKind(Internal error) : value_(error) {}

    const Variant& value() const noexcept { return value_; }
    template <class T>
    const T* get_if() const noexcept {
        return std::get_if<T>(&value_);
    }
    template <class T>
    bool is() const noexcept {
        return std::holds_alternative<T>(value_);
    }
    // The server code of `Server`, or nullptr for every other kind.
    const std::string* server_code() const noexcept {
        const Server* server = get_if<Server>();
        return server == nullptr ? nullptr : &server->code;
    }

    // The developer form: the variant's name, `Server("device_revoked")` with the code quoted
    // and escaped, `DeviceKeys(Unavailable)`.
    [[nodiscard]] std::string debug() const;

    friend bool operator==(const AccountErrorKind&, const AccountErrorKind&) = default;

  private:
    Variant value_;
};

// Maps an API client error into the account error, writing at most one log line:
// Api{status, code} -> Server(code), quietly (the status is dropped);
// Network -> Offline, logging "vorlamen: could not reach the server: <description>";
// KeysChanged -> Server("keys_changed"), quietly;
// InvalidResponse, WeakKdf, Unverified, Closed, Vault -> Server("invalid_response"), logging
// "vorlamen: server error: <the client error's display text>".
[[nodiscard]] AccountErrorKind client_error_code(const ClientError& error);

// Maps a vault error into the account error: WrongPassword -> WrongPassword, quietly; any other
// -> Internal, logging "vorlamen: vault error: <the vault error's display text>".
[[nodiscard]] AccountErrorKind vault_error_kind(const vault::VaultError& error);

}  // namespace vorlamen::sync
