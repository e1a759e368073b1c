#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string_view>

#include "platform/random_bytes.h"
#include "vault/base/bytes.h"
#include "vault/base/item_id.h"
#include "vault/base/transcript.h"
#include "vault/base/vault_error.h"
#include "vault/crypto/epoch_key.h"
#include "vault/crypto/hpke.h"
#include "vault/crypto/keyset.h"
#include "vault/crypto/permissions.h"
#include "vault/crypto/public_key.h"
#include "vault/crypto/signing_key.h"

namespace vorlamen::vault {

// Statements are transcripts that both sides build from values they already hold; only the
// 64-byte Ed25519 signature travels.

// Signs with Ed25519 (RFC 8032, pure). A signer error is a broken library and stops the program
// with "signature operation failed".
[[nodiscard]] Signature sign_statement(const SigningKey& key, ByteView transcript) noexcept;

// Strict verification: a public key that is not 32 bytes is Corrupted; a signature that is not
// 64 bytes, a small-order or non-canonical key or R, a non-canonical S or a failed (cofactorless)
// equation is BadSignature.
[[nodiscard]] std::expected<void, VaultError> verify_statement(ByteView public_key,
                                                               ByteView transcript,
                                                               ByteView signature) noexcept;

inline constexpr std::size_t digest_bytes = 32;
using Digest = std::array<std::uint8_t, digest_bytes>;

// SHA-256 of a wrapped key's blob (enc, then ciphertext): what grant statements sign.
[[nodiscard]] Digest wrapped_key_digest(const HpkeCiphertext& wrapped) noexcept;

// --- the statements ----------------------------------------------------------------------------

// 128 bytes.
[[nodiscard]] Transcript identity_transcript(const IdBytes& account_id,
                                             std::uint64_t identity_epoch,
                                             PublicKeyView encryption_public_key,
                                             PublicKeyView signing_public_key);
// 93 bytes; the version is the keyset version.
[[nodiscard]] Transcript login_key_transcript(const IdBytes& account_id,
                                              std::uint64_t login_key_version,
                                              PublicKeyView login_public_key);
// 102 bytes.
[[nodiscard]] Transcript recovery_login_key_transcript(const IdBytes& account_id,
                                                       std::uint64_t recovery_key_version,
                                                       PublicKeyView recovery_login_public_key);
// A server challenge of any length (the empty one too) is one field.
[[nodiscard]] Transcript login_proof_transcript(ByteView challenge, const IdBytes& account_id,
                                                const IdBytes& device_id,
                                                PublicKeyView device_public_key);
[[nodiscard]] Transcript reauth_transcript(ByteView challenge, const IdBytes& account_id,
                                           const IdBytes& device_id);
[[nodiscard]] Transcript device_session_transcript(ByteView challenge, const IdBytes& account_id,
                                                   const IdBytes& device_id);

// The steps of an account recovery; only "complete" carries the new device.
enum class RecoveryStep : std::uint8_t { Start, Keyset };
struct RecoveryCompletion {
    IdBytes device_id{};
    PublicKey device_public_key{};
};
[[nodiscard]] Transcript recovery_proof_transcript(ByteView challenge, const IdBytes& account_id,
                                                   RecoveryStep step);
[[nodiscard]] Transcript recovery_proof_transcript(ByteView challenge, const IdBytes& account_id,
                                                   const RecoveryCompletion& completion);

// One version of an item as signed: the body blob is hashed by the builder, so signer and
// verifier hash the same bytes. Borrows the blob.
struct ItemVersionRecord {
    ByteView body_blob;
    ItemId item_id;
    std::uint64_t version = 0;
    std::uint64_t key_epoch = 0;
    IdBytes author_id{};
    OwnerRef owner;  // written "org" for a space, "user" otherwise
};
[[nodiscard]] Transcript item_version_transcript(const ItemVersionRecord& record);
// The same fields under the conflict-version label.
[[nodiscard]] Transcript item_conflict_version_transcript(const ItemVersionRecord& record);

// Who may open an item, with which permission, through which wrapped key.
struct ItemAccessRecord {
    ItemId item_id;
    IdBytes granted_by{};
    std::uint64_t item_key_epoch = 0;
    std::uint64_t grantee_key_epoch = 0;
    HpkeCiphertext wrapped_key;
    OwnerRef grantee;
    ItemPermission permission = ItemPermission::View;
};
[[nodiscard]] Transcript item_access_transcript(const ItemAccessRecord& record);

[[nodiscard]] Transcript team_key_grant_transcript(
    const IdBytes& team_id, std::uint64_t team_key_epoch, const TeamKeyHolder& holder,
    std::uint64_t holder_key_epoch, const HpkeCiphertext& wrapped_key, const IdBytes& granted_by);
[[nodiscard]] Transcript org_key_grant_transcript(
    const IdBytes& org_id, std::uint64_t org_key_epoch, const IdBytes& member_id,
    std::uint64_t member_key_epoch, const HpkeCiphertext& wrapped_key, const IdBytes& granted_by);
// 99 bytes.
[[nodiscard]] Transcript team_public_key_transcript(const IdBytes& team_id, std::uint64_t key_epoch,
                                                    PublicKeyView team_public_key);
// 98 bytes.
[[nodiscard]] Transcript org_public_key_transcript(const IdBytes& org_id, std::uint64_t key_epoch,
                                                   PublicKeyView org_public_key);
[[nodiscard]] Transcript org_invitation_transcript(const IdBytes& invitation_id,
                                                   const IdBytes& org_id,
                                                   std::uint64_t org_key_epoch,
                                                   PublicKeyView org_public_key,
                                                   std::string_view invitee_email, SpaceRole role,
                                                   const IdBytes& inviting_account_id);
[[nodiscard]] Transcript backup_invitation_transcript(const IdBytes& invitation_id,
                                                      const ItemId& item_id,
                                                      std::string_view invitee_email,
                                                      const IdBytes& inviting_account_id);

// --- signing and checking ----------------------------------------------------------------------

// The identity statement of a new account (epoch 1) with the keyset's two public keys, signed
// with its signing key.
[[nodiscard]] Signature sign_identity(const Keyset& keyset, const IdBytes& account_id);

[[nodiscard]] Signature sign_item_version(const ItemVersionRecord& record, const SigningKey& key);
[[nodiscard]] std::expected<void, VaultError> verify_item_version(const ItemVersionRecord& record,
                                                                  ByteView public_key,
                                                                  ByteView signature);
[[nodiscard]] Signature sign_item_conflict_version(const ItemVersionRecord& record,
                                                   const SigningKey& key);
[[nodiscard]] std::expected<void, VaultError> verify_item_conflict_version(
    const ItemVersionRecord& record, ByteView public_key, ByteView signature);

[[nodiscard]] Signature sign_item_access(const ItemAccessRecord& record, const SigningKey& granter);
// A "view" grant also verifies when it was signed over the older name "fill".
[[nodiscard]] std::expected<void, VaultError> verify_item_access(const ItemAccessRecord& record,
                                                                 ByteView granter_public_key,
                                                                 ByteView signature);

// What a new item's first push sends for one grantee.
struct ItemGrant {
    Bytes wrapped_key;  // blob: enc, then ciphertext
    std::uint64_t grantee_key_epoch = 0;
    Signature signature{};
};

// Wraps the item key for the grantee and signs the "manage" access statement with the
// granter's keyset. The statement carries the key's own epoch, the one it is wrapped under (1
// for a new item). Errors of wrap_item_key.
[[nodiscard]] std::expected<ItemGrant, VaultError> initial_item_grant(
    const EpochKey& item_key, const ItemId& item_id, const IdBytes& granted_by,
    const OwnerRef& grantee, std::uint64_t grantee_key_epoch, PublicKeyView grantee_public_key,
    const Keyset& granter, platform::RandomSource& random = platform::system_random());

}  // namespace vorlamen::vault
