#pragma once

// The one Argon2id call of the crypto area, shared by derive_password_hash (and its tests, whose
// published vector needs a secret value and associated data).

#include <expected>

#include "vault/base/bytes.h"
#include "vault/base/secret.h"
#include "vault/base/vault_error.h"
#include "vault/crypto/password_hash.h"

namespace vorlamen::vault::crypto {

// Argon2id (RFC 9106, version 0x13) of the raw `password` bytes with the salt and costs of
// `params`, a secret value and associated data; 32 bytes. InvalidKdfParams when the parameters
// are out of bounds (nothing computed), when an input is longer than Argon2 takes, or when Argon2
// cannot run (memory not obtainable).
[[nodiscard]] std::expected<SecretBytes, VaultError> argon2id(ByteView password,
                                                              const KdfParams& params,
                                                              ByteView secret,
                                                              ByteView associated_data);

}  // namespace vorlamen::vault::crypto
