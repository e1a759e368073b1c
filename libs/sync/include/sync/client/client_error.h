#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "vault/base/transcript.h"
#include "vault/base/vault_error.h"

namespace vorlamen::sync {

// The error of every API call and of the sync engine. Never reorder the alternatives: callers
// and logs rely on their indexes.
class ClientError {
  public:
    // The server answered with a status outside 200 to 299; `code` is its "error" text, or
    // "unknown" when the body held none.
    struct Api {
        std::uint16_t status = 0;
        std::string code;
        friend bool operator==(const Api&, const Api&) = default;
    };
    // No answer: no connection, TLS failure, time-out, a body cut off, a request that could not
    // be formed. The description is the HTTPS client's and never holds a token, body or proof.
    struct Network {
        std::string description;
        friend bool operator==(const Network&, const Network&) = default;
    };
    // The answer was not the expected record, or failed a consistency check.
    struct InvalidResponse {
        friend bool operator==(const InvalidResponse&, const InvalidResponse&) = default;
    };
    // The server's key-derivation parameters are below the client's minimum.
    struct WeakKdf {
        friend bool operator==(const WeakKdf&, const WeakKdf&) = default;
    };
    // A person's identity keys changed since they were trusted.
    struct KeysChanged {
        vault::IdBytes person{};
        friend bool operator==(const KeysChanged&, const KeysChanged&) = default;
    };
    // A person's safety code was not compared.
    struct Unverified {
        vault::IdBytes person{};
        friend bool operator==(const Unverified&, const Unverified&) = default;
    };
    // The shared vault no longer holds an open store: it was closed (signed out or forgotten)
    // while the work ran. A store that is only locked is not closed.
    struct Closed {
        friend bool operator==(const Closed&, const Closed&) = default;
    };

    using Variant = std::variant<Api, Network, InvalidResponse, WeakKdf, KeysChanged, Unverified,
                                 Closed, vault::VaultError>;

    // Implicit, so that `std::unexpected(ClientError::InvalidResponse{})` converts.
    ClientError(Api error) : value_(std::move(error)) {}
    ClientError(Network error) : value_(std::move(error)) {}
    ClientError(InvalidResponse error) : value_(error) {}
    ClientError(WeakKdf error) : value_(error) {}
    ClientError(KeysChanged error) : value_(error) {}
    ClientError(Unverified error) : value_(error) {}
    ClientError(Closed error) : value_(error) {}
    // The one conversion from the vault's error: into `Vault`, its text unchanged.
    ClientError(vault::VaultError error) : value_(std::move(error)) {}

    const Variant& value() const noexcept { return value_; }
    template <class T>
    const T* get_if() const noexcept {
        return std::get_if<T>(&value_);
    }
    template <class T>
    bool is() const noexcept {
        return std::holds_alternative<T>(value_);
    }

    // The display text: "the server answered 404: not_found", "could not reach the server: …",
    // "the server sent an invalid answer", "the server's key derivation parameters are too weak",
    // "the keys of <id> changed", "the safety code of <id> wasn't compared", "the vault was
    // closed", or the vault error's own text. Ids print as 36 lower-case hyphenated characters.
    [[nodiscard]] std::string message() const;
    // The developer form: `Api { status: 404, code: "not_found" }`, `Network("…")`,
    // `InvalidResponse`, `KeysChanged(<id>)`, `Vault(WrongPassword)`.
    [[nodiscard]] std::string debug() const;

    friend bool operator==(const ClientError&, const ClientError&) = default;

  private:
    Variant value_;
};

}  // namespace vorlamen::sync
