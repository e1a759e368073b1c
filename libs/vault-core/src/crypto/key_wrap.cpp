/*
 * Wraps item, team and organisation keys for the public key of whoever may use them, and unwraps
 * them with the matching secret. Each kind has its own transcript, naming the key, its epoch, the
 * holder and the holder's key epoch, which goes into HPKE as info. The wrap functions read the
 * epoch of the wrapped key from the key itself, while the unwrap functions get it from the caller.
 * If any of these values differs between the two calls, unwrapping fails.
 */
#include "vault/crypto/key_wrap.h"

#include "crypto_internal.h"

namespace vorlamen::vault {
namespace {

// All three kinds of key are sealed here as bare key bytes. Neither the epoch nor the holder is
// written into the result, so the caller has to store them next to it to be able to unwrap it.
std::expected<HpkeCiphertext, VaultError> wrap(const EpochKey& key, PublicKeyView public_key,
                                               const Transcript& info,
                                               platform::RandomSource& random) {
    auto bytes = crypto::key_of(key.key);
    if (!bytes) {
        return std::unexpected(bytes.error());
    }
    return hpke_seal(public_key, info, *bytes, random);
}

// The opened plaintext is a key only when it is exactly 32 bytes; it is wiped either way.
std::expected<EpochKey, VaultError> unwrap(KeyView secret, const Transcript& info,
                                           const HpkeCiphertext& wrapped, std::uint64_t epoch) {
    // A wrong secret and a wrong transcript look the same here: hpke_open reports Corrupted for
    // both.
    auto opened = hpke_open(secret, info, wrapped);
    if (!opened) {
        return std::unexpected(opened.error());
    }
    if (opened->size() != key_bytes) {
        return std::unexpected(VaultError(VaultErrorKind::Corrupted));
    }
    // The epoch is the caller's value, not something read from the plaintext. It can be relied on
    // because the same number went into the transcript, and opening would have failed had the
    // sealer used another.
    return EpochKey{std::move(*opened), epoch};
}

}  // namespace

// Both epochs are bound. A key of epoch 4 wrapped for a holder at epoch 2 opens with 4 and 2, but
// not with 4 and 3, even if the holder's secret is right. The order of the pushes is part of the
// format of stored wraps.
Transcript item_key_transcript(const ItemId& item_id, std::uint64_t item_key_epoch,
                               const OwnerRef& holder, std::uint64_t holder_key_epoch) {
    Transcript transcript("vorlamen/item-key/v1");
    transcript.push(item_id)
        .push_u64(item_key_epoch)
        .push_owner_ref(holder)
        .push_u64(holder_key_epoch);
    return transcript;
}

// The holder goes in through push_team_key_holder and not push_owner_ref, because the holders of a
// team key are a type of their own.
Transcript team_key_transcript(const IdBytes& team_id, std::uint64_t team_key_epoch,
                               const TeamKeyHolder& holder, std::uint64_t holder_key_epoch) {
    Transcript transcript("vorlamen/team-key/v1");
    transcript.push(team_id)
        .push_u64(team_key_epoch)
        .push_team_key_holder(holder)
        .push_u64(holder_key_epoch);
    return transcript;
}

// The holder of an organisation key is a member given by plain id, so no holder type goes into the
// transcript. The label keeps it apart from the other two kinds.
Transcript org_key_transcript(const IdBytes& org_id, std::uint64_t org_key_epoch,
                              const IdBytes& member_id, std::uint64_t member_key_epoch) {
    Transcript transcript("vorlamen/org-key/v1");
    transcript.push(org_id).push_u64(org_key_epoch).push(member_id).push_u64(member_key_epoch);
    return transcript;
}

std::expected<HpkeCiphertext, VaultError> wrap_item_key(const EpochKey& item_key,
                                                        const ItemId& item_id,
                                                        const OwnerRef& holder,
                                                        std::uint64_t holder_key_epoch,
                                                        PublicKeyView holder_public_key,
                                                        platform::RandomSource& random) {
    // holder and holder_public_key arrive separately and nothing here checks that they belong
    // together. The caller must look up the public key for exactly this holder and
    // holder_key_epoch.
    return wrap(item_key, holder_public_key,
                item_key_transcript(item_id, item_key.epoch, holder, holder_key_epoch), random);
}

std::expected<EpochKey, VaultError> unwrap_item_key(KeyView holder_secret, const ItemId& item_id,
                                                    std::uint64_t item_key_epoch,
                                                    const OwnerRef& holder,
                                                    std::uint64_t holder_key_epoch,
                                                    const HpkeCiphertext& wrapped) {
    // item_key_epoch is used twice, in the transcript and as the epoch of the returned key, and
    // both must be the same number for the result to be labelled correctly.
    return unwrap(holder_secret,
                  item_key_transcript(item_id, item_key_epoch, holder, holder_key_epoch), wrapped,
                  item_key_epoch);
}

std::expected<HpkeCiphertext, VaultError> wrap_team_key(const EpochKey& team_secret,
                                                        const IdBytes& team_id,
                                                        const TeamKeyHolder& holder,
                                                        std::uint64_t holder_key_epoch,
                                                        PublicKeyView holder_public_key,
                                                        platform::RandomSource& random) {
    // team_secret can in turn open what was wrapped for its public key, so unwrapping may go in
    // steps: the team secret first, then the keys wrapped for the team.
    return wrap(team_secret, holder_public_key,
                team_key_transcript(team_id, team_secret.epoch, holder, holder_key_epoch), random);
}

std::expected<EpochKey, VaultError> unwrap_team_key(KeyView holder_secret, const IdBytes& team_id,
                                                    std::uint64_t team_key_epoch,
                                                    const TeamKeyHolder& holder,
                                                    std::uint64_t holder_key_epoch,
                                                    const HpkeCiphertext& wrapped) {
    // holder_secret must be the secret of the holder's epoch named in holder_key_epoch, so after a
    // key rotation older wraps still need the older secret.
    return unwrap(holder_secret,
                  team_key_transcript(team_id, team_key_epoch, holder, holder_key_epoch), wrapped,
                  team_key_epoch);
}

std::expected<HpkeCiphertext, VaultError> wrap_org_key(const EpochKey& org_secret,
                                                       const IdBytes& org_id,
                                                       const IdBytes& member_id,
                                                       std::uint64_t member_key_epoch,
                                                       PublicKeyView member_public_key,
                                                       platform::RandomSource& random) {
    // Here the member's id and key epoch take the holder's place; member_public_key must be the
    // key of that epoch.
    return wrap(org_secret, member_public_key,
                org_key_transcript(org_id, org_secret.epoch, member_id, member_key_epoch), random);
}

std::expected<EpochKey, VaultError> unwrap_org_key(KeyView member_secret, const IdBytes& org_id,
                                                   std::uint64_t org_key_epoch,
                                                   const IdBytes& member_id,
                                                   std::uint64_t member_key_epoch,
                                                   const HpkeCiphertext& wrapped) {
    // The ids are given by the caller and not read from wrapped, so a wrap made for another member
    // or organisation is refused.
    return unwrap(member_secret,
                  org_key_transcript(org_id, org_key_epoch, member_id, member_key_epoch), wrapped,
                  org_key_epoch);
}

}  // namespace vorlamen::vault
