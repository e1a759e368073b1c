/*
 * Turns a vault error into text and ties each payload to its kind. The converting constructors and
 * item_not_found set kind and payload together, and message and debug then switch on the kind to
 * decide which payload to read. Those reads dereference the payload pointer without a check, so a
 * kind that is printed with details must carry its payload. message gives a sentence, while debug
 * gives the kind's name with any details in brackets.
 */
#include "vault/base/vault_error.h"

namespace vorlamen::vault {

const char* vault_error_kind_name(VaultErrorKind kind) noexcept {
    // Without a default case, compilers can warn about an enumerator that has no name here; the
    // return after the switch serves values that match no case.
    switch (kind) {
        case VaultErrorKind::WrongPassword:
            return "WrongPassword";
        case VaultErrorKind::WrongKey:
            return "WrongKey";
        case VaultErrorKind::Locked:
            return "Locked";
        case VaultErrorKind::AlreadyExists:
            return "AlreadyExists";
        case VaultErrorKind::NotAVault:
            return "NotAVault";
        case VaultErrorKind::ItemNotFound:
            return "ItemNotFound";
        case VaultErrorKind::Corrupted:
            return "Corrupted";
        case VaultErrorKind::BadSignature:
            return "BadSignature";
        case VaultErrorKind::InvalidSecretKey:
            return "InvalidSecretKey";
        case VaultErrorKind::InvalidRecoveryCode:
            return "InvalidRecoveryCode";
        case VaultErrorKind::StaleVersion:
            return "StaleVersion";
        case VaultErrorKind::InvalidKdfParams:
            return "InvalidKdfParams";
        case VaultErrorKind::Random:
            return "Random";
        case VaultErrorKind::Serialization:
            return "Serialization";
        case VaultErrorKind::Database:
            return "Database";
        case VaultErrorKind::Io:
            return "Io";
    }
    return "VaultError";
}

// The argument is taken by value and moved into the payload, so any copy is made on the caller's
// side, before this noexcept constructor begins.
VaultError::VaultError(ReadError error) noexcept
    : kind_(VaultErrorKind::Serialization), payload_(std::move(error)) {}

VaultError::VaultError(DatabaseError error) noexcept
    : kind_(VaultErrorKind::Database), payload_(std::move(error)) {}

VaultError::VaultError(std::error_code error) noexcept
    : kind_(VaultErrorKind::Io), payload_(error) {}

VaultError VaultError::item_not_found(const ItemId& id) noexcept {
    return VaultError(VaultErrorKind::ItemNotFound, id);
}

std::string VaultError::message() const {
    switch (kind_) {
        case VaultErrorKind::WrongPassword:
            return "wrong master password";
        case VaultErrorKind::WrongKey:
            return "this key does not belong to the vault";
        case VaultErrorKind::Locked:
            return "the vault is locked";
        case VaultErrorKind::AlreadyExists:
            return "a file already exists at the vault path";
        case VaultErrorKind::NotAVault:
            return "the file is not a Vorlamen vault";
        case VaultErrorKind::ItemNotFound:
            // Needs the id in the payload, which item_not_found stores along with the kind.
            return "item " + item_id()->to_string() + " not found";
        case VaultErrorKind::Corrupted:
            return "the vault data is corrupted or was modified";
        case VaultErrorKind::BadSignature:
            return "a signature did not verify";
        case VaultErrorKind::InvalidSecretKey:
            return "not a valid Secret Key";
        case VaultErrorKind::InvalidRecoveryCode:
            return "not a valid recovery code";
        case VaultErrorKind::StaleVersion:
            return "the server sent an older version than this device has seen";
        case VaultErrorKind::InvalidKdfParams:
            return "invalid key derivation parameters";
        case VaultErrorKind::Random:
            return "the system random number generator failed";
        case VaultErrorKind::Serialization:
            // The ReadError is left out of this sentence; debug and cause give access to it.
            return "could not serialize the item";
        case VaultErrorKind::Database:
            // The wording comes wholly from the payload here, as it does for Io below.
            return database_error()->text();
        case VaultErrorKind::Io:
            return io_error()->message();
    }
    return {};
}

std::string VaultError::debug() const {
    std::string name = vault_error_kind_name(kind_);
    switch (kind_) {
        case VaultErrorKind::ItemNotFound:
            return name + "(" + item_id()->to_string() + ")";
        case VaultErrorKind::Serialization:
            return name + "(" + read_error()->debug() + ")";
        case VaultErrorKind::Database:
            return name + "(" + database_error()->debug() + ")";
        case VaultErrorKind::Io: {
            const std::error_code& e = *io_error();
            // A system error with value 2 and the message "No such file or directory" prints as
            // Io(Os { code: 2, message: "No such file or directory" }).
            return name + "(Os { code: " + std::to_string(e.value()) + ", message: \"" +
                   e.message() + "\" })";
        }
        // Kinds without details print as their bare name. A new kind with a payload also lands
        // here until it gets its own case.
        default:
            return name;
    }
}

// Only a ReadError is offered as a cause; database and system errors show their details through
// message and debug.
const ReadError* VaultError::cause() const noexcept {
    return read_error();
}

}  // namespace vorlamen::vault
