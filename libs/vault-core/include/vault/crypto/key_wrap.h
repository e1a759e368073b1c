#pragma once

#include <cstdint>
#include <expected>

#include "platform/random_bytes.h"
#include "vault/base/item_id.h"
#include "vault/base/sealed_box.h"
#include "vault/base/transcript.h"
#include "vault/base/vault_error.h"
#include "vault/crypto/epoch_key.h"
#include "vault/crypto/hpke.h"
#include "vault/crypto/public_key.h"

namespace vorlamen::vault {

// HPKE infos of the three key wraps: 96 bytes (95 when the holder is an "org") for item and team
// keys, 87 bytes for org keys. A team is a group of a space, an org is a space (the words of the
// signed texts).
[[nodiscard]] Transcript item_key_transcript(const ItemId& item_id, std::uint64_t item_key_epoch,
                                             const OwnerRef& holder,
                                             std::uint64_t holder_key_epoch);
[[nodiscard]] Transcript team_key_transcript(const IdBytes& team_id, std::uint64_t team_key_epoch,
                                             const TeamKeyHolder& holder,
                                             std::uint64_t holder_key_epoch);
[[nodiscard]] Transcript org_key_transcript(const IdBytes& org_id, std::uint64_t org_key_epoch,
                                            const IdBytes& member_id,
                                            std::uint64_t member_key_epoch);

// Wraps the 32 key bytes to the holder's X25519 public key (a fresh ephemeral key every time),
// bound to the key's own epoch and the holder. Random when the generator fails; Corrupted for a
// key that is not 32 bytes or a low-order holder key.
[[nodiscard]] std::expected<HpkeCiphertext, VaultError> wrap_item_key(
    const EpochKey& item_key, const ItemId& item_id, const OwnerRef& holder,
    std::uint64_t holder_key_epoch, PublicKeyView holder_public_key,
    platform::RandomSource& random = platform::system_random());

// The key with `item_key_epoch`, opened with the holder's X25519 secret. Corrupted when it does
// not open under exactly these values, or opens to anything but 32 bytes (wiped).
[[nodiscard]] std::expected<EpochKey, VaultError> unwrap_item_key(
    KeyView holder_secret, const ItemId& item_id, std::uint64_t item_key_epoch,
    const OwnerRef& holder, std::uint64_t holder_key_epoch, const HpkeCiphertext& wrapped);

// A team's X25519 secret for a user or the org; errors as for item keys.
[[nodiscard]] std::expected<HpkeCiphertext, VaultError> wrap_team_key(
    const EpochKey& team_secret, const IdBytes& team_id, const TeamKeyHolder& holder,
    std::uint64_t holder_key_epoch, PublicKeyView holder_public_key,
    platform::RandomSource& random = platform::system_random());
[[nodiscard]] std::expected<EpochKey, VaultError> unwrap_team_key(
    KeyView holder_secret, const IdBytes& team_id, std::uint64_t team_key_epoch,
    const TeamKeyHolder& holder, std::uint64_t holder_key_epoch, const HpkeCiphertext& wrapped);

// An org's X25519 secret for a member; errors as for item keys.
[[nodiscard]] std::expected<HpkeCiphertext, VaultError> wrap_org_key(
    const EpochKey& org_secret, const IdBytes& org_id, const IdBytes& member_id,
    std::uint64_t member_key_epoch, PublicKeyView member_public_key,
    platform::RandomSource& random = platform::system_random());
[[nodiscard]] std::expected<EpochKey, VaultError> unwrap_org_key(
    KeyView member_secret, const IdBytes& org_id, std::uint64_t org_key_epoch,
    const IdBytes& member_id, std::uint64_t member_key_epoch, const HpkeCiphertext& wrapped);

}  // namespace vorlamen::vault
