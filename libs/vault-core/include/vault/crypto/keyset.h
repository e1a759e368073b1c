#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>

#include "platform/random_bytes.h"
#include "vault/base/bytes.h"
#include "vault/base/sealed_box.h"
#include "vault/base/secret.h"
#include "vault/base/transcript.h"
#include "vault/base/vault_error.h"
#include "vault/crypto/signing_key.h"

namespace vorlamen::vault {

// The plaintext: format version 1, the X25519 secret, the Ed25519 seed and the record key.
inline constexpr std::size_t keyset_plaintext_bytes = 97;
inline constexpr std::uint8_t keyset_format_version = 1;

// The account's long-term keys; wiped when dropped.
struct Keyset {
    SecretBytes encryption_secret;  // 32 bytes, X25519: receives wrapped keys
    SigningKey signing_key;         // Ed25519: signs the account's statements
    SecretBytes record_key;         // 32 bytes: named records, root of the local cache key
};

// A new keyset from three separate 32-byte draws of `random`; Random when it fails.
[[nodiscard]] std::expected<Keyset, VaultError> new_keyset(
    platform::RandomSource& random = platform::system_random());

// The 97-byte plaintext. A keyset whose secrets are not 32 bytes each is Corrupted.
[[nodiscard]] std::expected<SecretBytes, VaultError> keyset_to_bytes(const Keyset& keyset);

// The keyset of a 97-byte plaintext whose first byte is 1; Corrupted otherwise.
[[nodiscard]] std::expected<Keyset, VaultError> parse_keyset(ByteView plaintext);

// The keyset sealed under the account-unlock key, bound to the account id and keyset version
// ("vorlamen/keyset/v1" transcript). Random when the generator fails; Corrupted for a keyset
// whose secrets are not 32 bytes.
[[nodiscard]] std::expected<SealedBox, VaultError> seal_keyset(
    const Keyset& keyset, KeyView unlock_key, const IdBytes& account_id,
    std::uint64_t keyset_version, platform::RandomSource& random = platform::system_random());

// Opens a keyset copy. WrongPassword when it does not open under this key, id and version,
// whatever the cause (password, Secret Key, version or bytes); Corrupted when the plaintext is
// not a keyset. The plaintext is wiped on every path.
[[nodiscard]] std::expected<Keyset, VaultError> open_keyset(const SealedBox& sealed,
                                                            KeyView unlock_key,
                                                            const IdBytes& account_id,
                                                            std::uint64_t keyset_version);

// The same for the recovery copy under the recovery key ("vorlamen/keyset-recovery/v1"). The
// caller passes the version to bind: 1 at sign-up, the identity epoch during a recovery.
[[nodiscard]] std::expected<SealedBox, VaultError> seal_recovery_keyset(
    const Keyset& keyset, KeyView recovery_key, const IdBytes& account_id,
    std::uint64_t keyset_version, platform::RandomSource& random = platform::system_random());
[[nodiscard]] std::expected<Keyset, VaultError> open_recovery_keyset(const SealedBox& sealed,
                                                                     KeyView recovery_key,
                                                                     const IdBytes& account_id,
                                                                     std::uint64_t keyset_version);

// The associated data of the two copies: 54 and 63 bytes.
[[nodiscard]] Transcript keyset_transcript(const IdBytes& account_id, std::uint64_t keyset_version);
[[nodiscard]] Transcript recovery_keyset_transcript(const IdBytes& account_id,
                                                    std::uint64_t keyset_version);

}  // namespace vorlamen::vault
