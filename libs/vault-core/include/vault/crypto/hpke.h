#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>

#include "platform/random_bytes.h"
#include "vault/base/bytes.h"
#include "vault/base/sealed_box.h"
#include "vault/base/secret.h"
#include "vault/base/vault_error.h"
#include "vault/crypto/public_key.h"

namespace vorlamen::vault {

// RFC 9180 in one configuration: mode base, DHKEM(X25519, HKDF-SHA256), HKDF-SHA256,
// ChaCha20-Poly1305; single-shot, caller's info, empty associated data.
inline constexpr std::size_t hpke_enc_bytes = 32;
inline constexpr std::size_t hpke_tag_bytes = 16;
// A wrapped 32-byte key: enc, ciphertext, tag.
inline constexpr std::size_t wrapped_key_blob_bytes = hpke_enc_bytes + 32 + hpke_tag_bytes;

struct HpkeCiphertext {
    PublicKey enc{};   // the sender's ephemeral X25519 public key
    Bytes ciphertext;  // AEAD ciphertext and its 16-byte tag: plaintext length + 16

    // The stored and sent form: enc, then the ciphertext.
    [[nodiscard]] Bytes to_blob() const;
    friend bool operator==(const HpkeCiphertext&, const HpkeCiphertext&) = default;
};

// Seals `plaintext` to `recipient` with a fresh ephemeral key. Random when the generator fails;
// Corrupted when the recipient key gives an all-zero X25519 result (a low-order point) or the
// plaintext is too long for the cipher.
[[nodiscard]] std::expected<HpkeCiphertext, VaultError> hpke_seal(
    PublicKeyView recipient, ByteView info, ByteView plaintext,
    platform::RandomSource& random = platform::system_random());

// Opens with the recipient's X25519 secret and the same info. Corrupted for any failure (a
// low-order enc, a ciphertext shorter than the tag, a wrong tag, info or key), never saying which.
[[nodiscard]] std::expected<SecretBytes, VaultError> hpke_open(KeyView recipient_secret,
                                                               ByteView info,
                                                               const HpkeCiphertext& sealed);

// The first 32 bytes of a blob as enc, a copy of the rest as the ciphertext; Corrupted when the
// blob is shorter than 33 bytes.
[[nodiscard]] std::expected<HpkeCiphertext, VaultError> split_wrapped_key(ByteView blob);

}  // namespace vorlamen::vault
