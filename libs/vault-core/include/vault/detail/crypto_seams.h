#pragma once

// Tests only: the two constructions with the inputs their published test vectors need. Production
// code never includes this header.

#include <expected>

#include "vault/base/bytes.h"
#include "vault/base/secret.h"
#include "vault/base/vault_error.h"
#include "vault/crypto/hpke.h"
#include "vault/crypto/password_hash.h"
#include "vault/crypto/public_key.h"

namespace vorlamen::vault::detail {

// Argon2id of raw password bytes (no normalisation) with a secret value and associated data;
// 32 bytes. Bounds and failures as derive_password_hash.
[[nodiscard]] std::expected<SecretBytes, VaultError> argon2id_with_secret(ByteView password,
                                                                          const KdfParams& params,
                                                                          ByteView secret,
                                                                          ByteView associated_data);

// hpke_seal with the ephemeral key's ikm given and AEAD associated data, returning the key
// schedule's secrets beside the ciphertext.
struct HpkeSealTrace {
    HpkeCiphertext sealed;
    SecretBytes shared_secret;
    SecretBytes key;
    SecretBytes base_nonce;
};
[[nodiscard]] std::expected<HpkeSealTrace, VaultError> hpke_seal_with_ikm(PublicKeyView recipient,
                                                                          ByteView info,
                                                                          ByteView associated_data,
                                                                          ByteView plaintext,
                                                                          ByteView ikm);

}  // namespace vorlamen::vault::detail
