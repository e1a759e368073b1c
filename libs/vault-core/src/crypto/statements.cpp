/*
 * Builds the byte transcripts that are signed as statements, and signs and checks them with
 * detached Ed25519 signatures. A transcript starts from a label and then takes its fields in a
 * fixed order; signer and verifier go through the same builder, so a changed label, field or order
 * makes signatures already made fail. Item bodies and wrapped keys enter as SHA-256 digests, not
 * in full. The sign and verify pairs near the end join a builder to sign_statement or
 * verify_statement, and initial_item_grant wraps an item key and signs the access record in one
 * step.
 */
#include "vault/crypto/statements.h"

#include <openssl/sha.h>
#include <sodium.h>

#include "crypto_internal.h"
#include "platform/log.h"
#include "vault/crypto/key_wrap.h"

namespace vorlamen::vault {
namespace {

// An item's owner is written "org" for a space and "user" for everything else.
std::string_view item_owner_kind_name(OwnerRef::Kind kind) noexcept {
    return kind == OwnerRef::Kind::Org ? "org" : "user";
}

// A body is kilobytes long and hashed once per statement signed or checked: libcrypto's SHA-256
// uses the processor's SHA instructions where there are some, libsodium's never does.
Digest body_digest(ByteView body_blob) noexcept {
    Digest digest{};
    // This is libcrypto's one-shot call, so unlike wrapped_key_digest it has no need of
    // ensure_sodium.
    SHA256(body_blob.data(), body_blob.size(), digest.data());
    return digest;
}

// Shared by ordinary and conflict versions of an item. The label is the only difference between
// the two, so it alone keeps a signature over one from verifying as the other.
Transcript version_transcript(std::string_view label, const ItemVersionRecord& record) {
    Transcript transcript(label);
    transcript.push(record.item_id)
        .push(item_owner_kind_name(record.owner.kind))
        .push(record.owner.id)
        .push_u64(record.version)
        .push_u64(record.key_epoch)
        .push(record.author_id)
        .push(body_digest(record.body_blob));
    return transcript;
}

// The permission is passed as text instead of being read from the record, because
// verify_item_access also has to build this transcript with a text other than the current
// permission name.
Transcript access_transcript(const ItemAccessRecord& record, std::string_view permission_text) {
    Transcript transcript("vorlamen/item-access/v1");
    transcript.push(record.item_id)
        .push_owner_ref(record.grantee)
        .push(permission_text)
        .push_u64(record.item_key_epoch)
        .push_u64(record.grantee_key_epoch)
        .push(wrapped_key_digest(record.wrapped_key))
        .push(record.granted_by);
    return transcript;
}

// Common start of the login, reauthentication and device session proofs. Callers must pass a label
// of their own, since the fields after it have the same shape in all three.
Transcript challenge_transcript(std::string_view label, ByteView challenge,
                                const IdBytes& account_id, const IdBytes& device_id) {
    Transcript transcript(label);
    transcript.push(challenge).push(account_id).push(device_id);
    return transcript;
}

// Binds a public key to its holder and to a number that counts its generations: an epoch for team
// and org keys, a version for login keys. The holder is a bare id with no type in it, so the label
// has to say what kind of key this is.
Transcript public_key_transcript(std::string_view label, const IdBytes& id, std::uint64_t epoch,
                                 PublicKeyView public_key) {
    Transcript transcript(label);
    transcript.push(id).push_u64(epoch).push(ByteView(public_key));
    return transcript;
}

}  // namespace

// Returns no error: a failed signing operation goes to platform::fatal, so callers use the result
// without a check.
Signature sign_statement(const SigningKey& key, ByteView transcript) noexcept {
    ensure_sodium();
    Signature signature{};
    // The null argument is the optional length output. A detached Ed25519 signature has a fixed
    // size, so there is nothing to report.
    if (crypto_sign_detached(signature.data(), nullptr, transcript.data(), transcript.size(),
                             key.secret_key().data()) != 0) {
        platform::fatal("statement signing", "signature operation failed");
    }
    return signature;
}

// Tells two failures apart: Corrupted means the public key has the wrong length, BadSignature
// means the signature has the wrong length or does not match. verify_item_access depends on this
// difference.
std::expected<void, VaultError> verify_statement(ByteView public_key, ByteView transcript,
                                                 ByteView signature) noexcept {
    ensure_sodium();
    // libsodium receives bare pointers and reads a fixed number of bytes from each, so the lengths
    // of key and signature must be checked before the call.
    if (public_key.size() != public_key_bytes) {
        return std::unexpected(VaultError(VaultErrorKind::Corrupted));
    }
    // libsodium's verification refuses small-order and non-canonical keys and R, non-canonical
    // S, and checks the equation without the cofactor.
    if (signature.size() != signature_bytes ||
        crypto_sign_verify_detached(signature.data(), transcript.data(), transcript.size(),
                                    public_key.data()) != 0) {
        return std::unexpected(VaultError(VaultErrorKind::BadSignature));
    }
    return {};
}

// Stands in for a wrapped key inside the grant transcripts. Hashing in two updates gives the same
// digest as SHA-256 over enc followed by ciphertext, without joining them in a buffer first.
Digest wrapped_key_digest(const HpkeCiphertext& wrapped) noexcept {
    ensure_sodium();
    Digest digest{};
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    crypto_hash_sha256_update(&state, wrapped.enc.data(), wrapped.enc.size());
    crypto_hash_sha256_update(&state, wrapped.ciphertext.data(), wrapped.ciphertext.size());
    crypto_hash_sha256_final(&state, digest.data());
    return digest;
}

// Both keys have the same type, so the compiler does not notice if a caller swaps them; the
// encryption key comes first, the signing key second.
Transcript identity_transcript(const IdBytes& account_id, std::uint64_t identity_epoch,
                               PublicKeyView encryption_public_key,
                               PublicKeyView signing_public_key) {
    Transcript transcript("vorlamen/identity/v1");
    transcript.push(account_id)
        .push_u64(identity_epoch)
        .push(ByteView(encryption_public_key))
        .push(ByteView(signing_public_key));
    return transcript;
}

Transcript login_key_transcript(const IdBytes& account_id, std::uint64_t login_key_version,
                                PublicKeyView login_public_key) {
    return public_key_transcript("vorlamen/login-key/v1", account_id, login_key_version,
                                 login_public_key);
}

// Has the same fields as login_key_transcript. The separate label stops a statement about a
// recovery login key from passing as one about an ordinary login key.
Transcript recovery_login_key_transcript(const IdBytes& account_id,
                                         std::uint64_t recovery_key_version,
                                         PublicKeyView recovery_login_public_key) {
    return public_key_transcript("vorlamen/recovery-login-key/v1", account_id, recovery_key_version,
                                 recovery_login_public_key);
}

Transcript login_proof_transcript(ByteView challenge, const IdBytes& account_id,
                                  const IdBytes& device_id, PublicKeyView device_public_key) {
    Transcript transcript =
        challenge_transcript("vorlamen/login-proof/v1", challenge, account_id, device_id);
    // The device key goes in after the shared fields, which ties the proof to that key as well as
    // to the device id.
    transcript.push(ByteView(device_public_key));
    return transcript;
}

Transcript reauth_transcript(ByteView challenge, const IdBytes& account_id,
                             const IdBytes& device_id) {
    return challenge_transcript("vorlamen/reauth/v1", challenge, account_id, device_id);
}

// Matches reauth_transcript field for field, so only the label separates a device session proof
// from a reauthentication proof.
Transcript device_session_transcript(ByteView challenge, const IdBytes& account_id,
                                     const IdBytes& device_id) {
    return challenge_transcript("vorlamen/device-session/v1", challenge, account_id, device_id);
}

// For the steps before completion. Start is written "start" and any other step "keyset", so a
// further RecoveryStep value would need its own text here to stay distinct.
Transcript recovery_proof_transcript(ByteView challenge, const IdBytes& account_id,
                                     RecoveryStep step) {
    Transcript transcript("vorlamen/recovery-proof/v1");
    transcript.push(challenge)
        .push(account_id)
        .push(step == RecoveryStep::Start ? "start" : "keyset");
    return transcript;
}

// Uses the same label as the overload above. The third field keeps them apart: it is "complete"
// here and "start" or "keyset" there, so a proof for an earlier step does not verify as a
// completion. The device id and key are signed too, which ties the completion to one device.
Transcript recovery_proof_transcript(ByteView challenge, const IdBytes& account_id,
                                     const RecoveryCompletion& completion) {
    Transcript transcript("vorlamen/recovery-proof/v1");
    transcript.push(challenge)
        .push(account_id)
        .push("complete")
        .push(completion.device_id)
        .push(ByteView(completion.device_public_key));
    return transcript;
}

Transcript item_version_transcript(const ItemVersionRecord& record) {
    return version_transcript("vorlamen/item-version/v1", record);
}

Transcript item_conflict_version_transcript(const ItemVersionRecord& record) {
    return version_transcript("vorlamen/item-conflict-version/v1", record);
}

// New signatures take the permission's current name; the other text that verify_item_access
// accepts is never signed here.
Transcript item_access_transcript(const ItemAccessRecord& record) {
    return access_transcript(record, item_permission_name(record.permission));
}

// Two epochs of the same type are signed, first that of the team key and then that of the holder's
// key. Mixing them up compiles, but yields a different transcript whenever the numbers differ.
Transcript team_key_grant_transcript(const IdBytes& team_id, std::uint64_t team_key_epoch,
                                     const TeamKeyHolder& holder, std::uint64_t holder_key_epoch,
                                     const HpkeCiphertext& wrapped_key, const IdBytes& granted_by) {
    Transcript transcript("vorlamen/team-key-grant/v1");
    transcript.push(team_id)
        .push_u64(team_key_epoch)
        .push_team_key_holder(holder)
        .push_u64(holder_key_epoch)
        .push(wrapped_key_digest(wrapped_key))
        .push(granted_by);
    return transcript;
}

// Shaped like the team key grant, except that the receiver is a plain member id where the team
// grant pushes a TeamKeyHolder.
Transcript org_key_grant_transcript(const IdBytes& org_id, std::uint64_t org_key_epoch,
                                    const IdBytes& member_id, std::uint64_t member_key_epoch,
                                    const HpkeCiphertext& wrapped_key, const IdBytes& granted_by) {
    Transcript transcript("vorlamen/org-key-grant/v1");
    transcript.push(org_id)
        .push_u64(org_key_epoch)
        .push(member_id)
        .push_u64(member_key_epoch)
        .push(wrapped_key_digest(wrapped_key))
        .push(granted_by);
    return transcript;
}

// Differs from org_public_key_transcript only in the label, so a signed team key cannot be
// presented as an org key under the same id bytes.
Transcript team_public_key_transcript(const IdBytes& team_id, std::uint64_t key_epoch,
                                      PublicKeyView team_public_key) {
    return public_key_transcript("vorlamen/team-public-key/v1", team_id, key_epoch,
                                 team_public_key);
}

Transcript org_public_key_transcript(const IdBytes& org_id, std::uint64_t key_epoch,
                                     PublicKeyView org_public_key) {
    return public_key_transcript("vorlamen/org-public-key/v1", org_id, key_epoch, org_public_key);
}

// Covers the org's public key and epoch together with the role, so none of them can be changed
// without breaking the signature. The e-mail is pushed as passed, with no case folding here:
// signer and verifier must use the same spelling.
Transcript org_invitation_transcript(const IdBytes& invitation_id, const IdBytes& org_id,
                                     std::uint64_t org_key_epoch, PublicKeyView org_public_key,
                                     std::string_view invitee_email, SpaceRole role,
                                     const IdBytes& inviting_account_id) {
    Transcript transcript("vorlamen/org-invitation/v1");
    transcript.push(invitation_id)
        .push(org_id)
        .push_u64(org_key_epoch)
        .push(ByteView(org_public_key))
        .push(invitee_email)
        .push(space_role_name(role))
        .push(inviting_account_id);
    return transcript;
}

Transcript backup_invitation_transcript(const IdBytes& invitation_id, const ItemId& item_id,
                                        std::string_view invitee_email,
                                        const IdBytes& inviting_account_id) {
    Transcript transcript("vorlamen/backup-invitation/v1");
    transcript.push(invitation_id).push(item_id).push(invitee_email).push(inviting_account_id);
    return transcript;
}

// Both public keys are derived from the secrets in the keyset instead of being passed in, so the
// statement cannot name keys that the keyset does not hold.
Signature sign_identity(const Keyset& keyset, const IdBytes& account_id) {
    auto encryption_secret = crypto::key_of(keyset.encryption_secret);
    // key_of yields nothing if the stored secret is not a valid key length. That is treated as a
    // broken keyset and ends in platform::fatal, not in an error for the caller.
    if (!encryption_secret) {
        platform::fatal("identity signing", "keyset secrets are 32 bytes");
    }
    const PublicKey encryption_public_key = x25519_public_key(*encryption_secret);
    const PublicKey signing_public_key = keyset.signing_key.public_key();
    // The identity epoch is fixed at 1, so this signature verifies only against a transcript built
    // with identity_epoch 1.
    return sign_statement(
        keyset.signing_key,
        identity_transcript(account_id, 1, encryption_public_key, signing_public_key));
}

Signature sign_item_version(const ItemVersionRecord& record, const SigningKey& key) {
    return sign_statement(key, item_version_transcript(record));
}

std::expected<void, VaultError> verify_item_version(const ItemVersionRecord& record,
                                                    ByteView public_key, ByteView signature) {
    return verify_statement(public_key, item_version_transcript(record), signature);
}

Signature sign_item_conflict_version(const ItemVersionRecord& record, const SigningKey& key) {
    return sign_statement(key, item_conflict_version_transcript(record));
}

// A signature from sign_item_version fails here with BadSignature, even for an identical record,
// because the labels differ.
std::expected<void, VaultError> verify_item_conflict_version(const ItemVersionRecord& record,
                                                             ByteView public_key,
                                                             ByteView signature) {
    return verify_statement(public_key, item_conflict_version_transcript(record), signature);
}

Signature sign_item_access(const ItemAccessRecord& record, const SigningKey& granter) {
    return sign_statement(granter, item_access_transcript(record));
}

std::expected<void, VaultError> verify_item_access(const ItemAccessRecord& record,
                                                   ByteView granter_public_key,
                                                   ByteView signature) {
    // The first try uses the permission's current name. Success, a permission other than View, or
    // an error other than BadSignature is returned as it is; a key of the wrong length would only
    // fail again.
    auto verified = verify_statement(granter_public_key, item_access_transcript(record), signature);
    if (verified || record.permission != ItemPermission::View ||
        verified.error() != VaultErrorKind::BadSignature) {
        return verified;
    }
    // A View record is also accepted if it was signed with the text "fill". All other fields must
    // still match, and no other permission gets this second try.
    return verify_statement(granter_public_key, access_transcript(record, "fill"), signature);
}

// Wraps the item key for the grantee and signs the grant with the granter's signing key. The
// permission is always Manage. If wrapping fails, its error is returned and nothing is signed.
std::expected<ItemGrant, VaultError> initial_item_grant(
    const EpochKey& item_key, const ItemId& item_id, const IdBytes& granted_by,
    const OwnerRef& grantee, std::uint64_t grantee_key_epoch, PublicKeyView grantee_public_key,
    const Keyset& granter, platform::RandomSource& random) {
    auto wrapped =
        wrap_item_key(item_key, item_id, grantee, grantee_key_epoch, grantee_public_key, random);
    if (!wrapped) {
        return std::unexpected(wrapped.error());
    }
    // The initialisers follow the member order of ItemAccessRecord. The item key's epoch and the
    // grantee's epoch stand next to each other, so a swap would compile and put the wrong numbers
    // under the signature.
    ItemAccessRecord access{item_id,
                            granted_by,
                            item_key.epoch,
                            grantee_key_epoch,
                            std::move(*wrapped),
                            grantee,
                            ItemPermission::Manage};
    const Signature signature = sign_item_access(access, granter.signing_key);
    // The blob comes from the same wrapped key whose digest was just signed. Wrapping again for
    // the blob would not do, as the signature covers this one ciphertext.
    return ItemGrant{access.wrapped_key.to_blob(), grantee_key_epoch, signature};
}

}  // namespace vorlamen::vault
