#pragma once

#include <cstdint>
#include <string>

#include "vault/base/sealed_box.h"
#include "vault/base/transcript.h"
#include "vault/crypto/password_hash.h"
#include "vault/crypto/public_key.h"

namespace vorlamen::vault {

// The one row of table `account`: who this device's vault belongs to and how its keyset is
// sealed. Nothing here is secret: the keyset is sealed under the account-unlock key.
struct AccountRow {
    IdBytes id{};                      // the account id; sealed cache rows bind it
    std::string email;                 // the account's e-mail address
    IdBytes device_id{};               // this device's id
    KdfParams kdf;                     // Argon2id salt and parameters of the master password
    std::uint64_t keyset_version = 0;  // stored in a signed column: at most INT64_MAX
    SealedBox keyset;  // the 97-byte keyset, sealed; stored as one blob, nonce first
    PublicKey encryption_public_key{};  // X25519
    PublicKey signing_public_key{};     // Ed25519

    friend bool operator==(const AccountRow&, const AccountRow&) = default;
};

}  // namespace vorlamen::vault
