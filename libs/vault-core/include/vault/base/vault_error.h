#pragma once

#include <cstdint>
#include <string>
#include <system_error>
#include <variant>

#include "vault/base/database_error.h"
#include "vault/base/item_id.h"
#include "vault/base/read_error.h"

namespace vorlamen::vault {

// Never renumber: callers store and compare these numbers, and the debug forms name them.
enum class VaultErrorKind : std::uint8_t {
    WrongPassword = 0,
    WrongKey = 1,
    Locked = 2,
    AlreadyExists = 3,
    NotAVault = 4,
    ItemNotFound = 5,
    Corrupted = 6,
    BadSignature = 7,
    InvalidSecretKey = 8,
    InvalidRecoveryCode = 9,
    StaleVersion = 10,
    InvalidKdfParams = 11,
    Random = 12,
    Serialization = 13,
    Database = 14,
    Io = 15,
};

// The single error type of the vault library: a kind, and for four kinds their payload.
class VaultError {
  public:
    // A kind without payload, written as a constant: `VaultError error = VaultErrorKind::Locked;`,
    // `std::unexpected(VaultError(VaultErrorKind::Corrupted))`. ItemNotFound, Serialization,
    // Database and Io do not compile here (they are built from their payloads below), nor does a
    // kind known only at run time.
    consteval VaultError(VaultErrorKind kind) noexcept : kind_(kind) {  // NOLINT: implicit
        if (needs_payload(kind)) {
            kind_needs_its_payload();
        }
    }
    VaultError(ReadError error) noexcept;        // Serialization
    VaultError(DatabaseError error) noexcept;    // Database
    VaultError(std::error_code error) noexcept;  // Io
    static VaultError item_not_found(const ItemId& id) noexcept;

    VaultErrorKind kind() const noexcept { return kind_; }

    // The display text, e.g. "wrong master password", "item <id> not found"; Database and Io show
    // exactly the inner error's text, Serialization always its fixed text.
    std::string message() const;
    // The variant name, with the payload's debug form in parentheses for the four with a payload.
    std::string debug() const;
    // The error's cause: the ReadError of Serialization; nothing for every other kind (the inner
    // database and I/O errors are transparent and have no cause of their own).
    const ReadError* cause() const noexcept;

    // The payloads; nullptr for other kinds.
    const ItemId* item_id() const noexcept { return std::get_if<ItemId>(&payload_); }
    const ReadError* read_error() const noexcept { return std::get_if<ReadError>(&payload_); }
    const DatabaseError* database_error() const noexcept {
        return std::get_if<DatabaseError>(&payload_);
    }
    const std::error_code* io_error() const noexcept {
        return std::get_if<std::error_code>(&payload_);
    }

    friend bool operator==(const VaultError&, const VaultError&) = default;
    friend bool operator==(const VaultError& e, VaultErrorKind k) noexcept { return e.kind_ == k; }

  private:
    VaultError(VaultErrorKind kind, ItemId id) noexcept : kind_(kind), payload_(id) {}

    static constexpr bool needs_payload(VaultErrorKind kind) noexcept {
        return kind == VaultErrorKind::ItemNotFound || kind == VaultErrorKind::Serialization ||
               kind == VaultErrorKind::Database || kind == VaultErrorKind::Io;
    }
    // Not constexpr: reaching it while the kind constructor is evaluated is the compile error.
    static void kind_needs_its_payload() noexcept {}

    VaultErrorKind kind_;
    std::variant<std::monostate, ItemId, ReadError, DatabaseError, std::error_code> payload_;
};

const char* vault_error_kind_name(VaultErrorKind kind) noexcept;

}  // namespace vorlamen::vault
