#pragma once

// The application as a page's WebAuthn authenticator making a new credential: a P-256 key pair
// with its encodings, and the authenticator data of the registration.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string_view>

#include "platform/random_bytes.h"
#include "vault/base/bytes.h"
#include "vault/base/secret.h"
#include "vault/passkey/passkey_response.h"

namespace vorlamen::bridge {

inline constexpr std::size_t new_credential_id_bytes = 32;
inline constexpr std::size_t p256_coordinate_bytes = 32;
inline constexpr std::size_t cose_p256_key_bytes = 77;
inline constexpr std::size_t new_credential_authenticator_data_bytes = 164;

// A new key and credential id. The private key is wiped when it goes.
struct NewCredential {
    std::array<std::uint8_t, new_credential_id_bytes> credential_id{};
    vault::SecretBytes private_key;  // PKCS#8 DER: id-ecPublicKey, prime256v1
    vault::Bytes public_key;         // SubjectPublicKeyInfo DER, 91 bytes
    std::array<std::uint8_t, p256_coordinate_bytes> x{};
    std::array<std::uint8_t, p256_coordinate_bytes> y{};
};

// Draws the scalar from `random` until 1 <= d < n, then 32 bytes of credential id. `Random` when
// the source fails; nothing of the key is left behind then.
[[nodiscard]] std::expected<NewCredential, vault::PasskeyError> make_p256_credential(
    platform::RandomSource& random = platform::system_random());

// SHA-256(rp_id), the flags (user present, backup eligible, backed up, attested credential
// data, and user verified only when `verification` says so: 0x5D or 0x59), a zero counter, an
// all-zero AAGUID, the id's length and the id, and the COSE_Key of the public key (EC2, ES256,
// P-256).
[[nodiscard]] std::array<std::uint8_t, new_credential_authenticator_data_bytes>
new_credential_authenticator_data(std::string_view rp_id, const NewCredential& credential,
                                  vault::UserVerification verification);

}  // namespace vorlamen::bridge
