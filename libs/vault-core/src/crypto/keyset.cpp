/*
 * Creates an account's keyset, turns it into a fixed byte layout and back, and seals that layout
 * under an unlock key or a recovery key. Both kinds of sealed copy go through the same pair of
 * helpers and differ in the key and the transcript label. Opening runs the other way: decrypt,
 * check the layout, then rebuild the secrets. The account id and keyset version given on opening
 * must be the ones used for sealing.
 */
#include "vault/crypto/keyset.h"

#include <algorithm>

namespace vorlamen::vault {
namespace {

// Byte 0 is the format version, followed by three fields of 32 bytes: 1 + 32 = 33, 33 + 32 = 65,
// and the last one ends at 97. Stored copies depend on these offsets, so moving a field calls for
// a new keyset_format_version.
constexpr std::size_t encryption_offset = 1;
constexpr std::size_t seed_offset = 33;
constexpr std::size_t record_key_offset = 65;

using Seal = std::expected<SealedBox, VaultError>;

Seal seal_copy(const Keyset& keyset, KeyView key, const Transcript& transcript,
               platform::RandomSource& random) {
    // The keyset is serialised only for the sealing. It is held in SecretBytes, and a keyset with
    // a secret of the wrong size is refused before any encryption.
    auto plaintext = keyset_to_bytes(keyset);
    if (!plaintext) {
        return std::unexpected(plaintext.error());
    }
    return seal_with_random_nonce(key, transcript, *plaintext, random);
}

// Whatever stops a copy from opening is reported as WrongPassword; a copy that opens but is not a
// keyset is Corrupted.
std::expected<Keyset, VaultError> open_copy(const SealedBox& sealed, KeyView key,
                                            const Transcript& transcript) {
    auto plaintext = open_sealed(key, transcript, sealed);
    if (!plaintext) {
        // The original error is dropped on purpose at this point: a wrong account id, a wrong
        // version and damaged bytes all fail just as a wrong key does, and cannot be told apart
        // from it.
        return std::unexpected(VaultError(VaultErrorKind::WrongPassword));
    }
    return parse_keyset(*plaintext);
}

}  // namespace

Transcript keyset_transcript(const IdBytes& account_id, std::uint64_t keyset_version) {
    Transcript transcript("vorlamen/keyset/v1");
    transcript.push(account_id).push_u64(keyset_version);
    return transcript;
}

// The label differs from keyset_transcript, so a recovery copy does not open as an ordinary copy
// of the same account and version, even under the same key.
Transcript recovery_keyset_transcript(const IdBytes& account_id, std::uint64_t keyset_version) {
    Transcript transcript("vorlamen/keyset-recovery/v1");
    transcript.push(account_id).push_u64(keyset_version);
    return transcript;
}

// Fills the serialised form with random bytes and parses it, so a new keyset takes the same path
// as one read from storage and the signing key is derived from its seed in one place.
std::expected<Keyset, VaultError> new_keyset(platform::RandomSource& random) {
    SecretBytes plaintext(keyset_plaintext_bytes);
    plaintext[0] = keyset_format_version;
    for (std::size_t offset : {encryption_offset, seed_offset, record_key_offset}) {
        // Each pass fills one field of key_bytes and leaves the version byte alone. If any draw
        // fails, no keyset is returned.
        if (!platform::random_bytes(plaintext.span().subspan(offset, key_bytes), random)) {
            return std::unexpected(VaultError(VaultErrorKind::Random));
        }
    }
    return parse_keyset(plaintext);
}

std::expected<SecretBytes, VaultError> keyset_to_bytes(const Keyset& keyset) {
    // The copies below read key_bytes from each secret, so a shorter one would be read past its
    // end.
    if (keyset.encryption_secret.size() != key_bytes || keyset.record_key.size() != key_bytes) {
        return std::unexpected(VaultError(VaultErrorKind::Corrupted));
    }
    SecretBytes plaintext(keyset_plaintext_bytes);
    plaintext[0] = keyset_format_version;
    std::copy_n(keyset.encryption_secret.data(), key_bytes, plaintext.data() + encryption_offset);
    // Only the seed is stored; parse_keyset rebuilds the whole signing key from it.
    std::copy_n(keyset.signing_key.seed().data(), key_bytes, plaintext.data() + seed_offset);
    std::copy_n(keyset.record_key.data(), key_bytes, plaintext.data() + record_key_offset);
    return plaintext;
}

std::expected<Keyset, VaultError> parse_keyset(ByteView plaintext) {
    // The size is tested first, so an empty input never reaches plaintext[0]. It must match
    // exactly, which also keeps the fixed offsets below in range.
    if (plaintext.size() != keyset_plaintext_bytes || plaintext[0] != keyset_format_version) {
        return std::unexpected(VaultError(VaultErrorKind::Corrupted));
    }
    return Keyset{
        SecretBytes(plaintext.subspan(encryption_offset, key_bytes)),
        SigningKey::from_seed(plaintext.subspan<seed_offset, signing_seed_bytes>()),
        SecretBytes(plaintext.subspan(record_key_offset, key_bytes)),
    };
}

std::expected<SealedBox, VaultError> seal_keyset(const Keyset& keyset, KeyView unlock_key,
                                                 const IdBytes& account_id,
                                                 std::uint64_t keyset_version,
                                                 platform::RandomSource& random) {
    return seal_copy(keyset, unlock_key, keyset_transcript(account_id, keyset_version), random);
}

std::expected<Keyset, VaultError> open_keyset(const SealedBox& sealed, KeyView unlock_key,
                                              const IdBytes& account_id,
                                              std::uint64_t keyset_version) {
    // The version is not stored inside the keyset, so the caller has to keep it beside the sealed
    // copy. Passing the wrong one is reported as WrongPassword.
    return open_copy(sealed, unlock_key, keyset_transcript(account_id, keyset_version));
}

std::expected<SealedBox, VaultError> seal_recovery_keyset(const Keyset& keyset,
                                                          KeyView recovery_key,
                                                          const IdBytes& account_id,
                                                          std::uint64_t keyset_version,
                                                          platform::RandomSource& random) {
    return seal_copy(keyset, recovery_key, recovery_keyset_transcript(account_id, keyset_version),
                     random);
}

std::expected<Keyset, VaultError> open_recovery_keyset(const SealedBox& sealed,
                                                       KeyView recovery_key,
                                                       const IdBytes& account_id,
                                                       std::uint64_t keyset_version) {
    // Gives the same keyset as open_keyset would if both copies were sealed from it; the copies
    // are independent, so a changed keyset has to be sealed again for each.
    return open_copy(sealed, recovery_key, recovery_keyset_transcript(account_id, keyset_version));
}

}  // namespace vorlamen::vault
