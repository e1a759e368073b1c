/*
 * Creates a space's everyone group on the server, with a new random group key that is wrapped and
 * signed for the members and for the space itself. create_everyone_group draws the id, builds the
 * whole request under the vault lock, where the signing key and the members' identity keys are at
 * hand, then releases the lock and sends it. group_grant makes each grant, for a member or for the
 * space. The group key never leaves that locked block unwrapped, and the group's id is returned
 * only once the server has accepted the request.
 */
#include "sync/spaces/everyone_group.h"

#include <array>
#include <utility>

#include "sync/records/identities.h"
#include "vault/base/encoding.h"
#include "vault/crypto/epoch_key.h"
#include "vault/crypto/key_wrap.h"
#include "vault/crypto/public_key.h"
#include "vault/crypto/statements.h"

namespace vorlamen::sync {
namespace {

// {"wrappedKey", "signature"} of the group key for `holder`, preceded by `first` when given.
std::expected<nlohmann::ordered_json, ClientError> group_grant(
    const vault::EpochKey& group_key, const vault::IdBytes& group_id,
    const vault::TeamKeyHolder& holder, std::uint64_t holder_epoch,
    vault::PublicKeyView holder_public_key, const vault::SigningKey& signer,
    const vault::IdBytes& granter, nlohmann::ordered_json first) {
    // Wrapping comes first because the signed statement covers the wrapped key, together with the
    // group, its epoch, the holder, the holder's epoch and the granter. Changing any of these
    // afterwards would make the signature wrong.
    auto wrapped =
        vault::wrap_team_key(group_key, group_id, holder, holder_epoch, holder_public_key);
    if (!wrapped) {
        return std::unexpected(ClientError(std::move(wrapped.error())));
    }
    const vault::Signature signature = vault::sign_statement(
        signer, vault::team_key_grant_transcript(group_id, group_key.epoch, holder, holder_epoch,
                                                 *wrapped, granter));
    // The JSON type keeps insertion order, so the fields passed in first stay ahead of these two.
    first["wrappedKey"] = vault::encode_base64url(wrapped->to_blob());
    first["signature"] = vault::encode_base64url(signature);
    return first;
}

}  // namespace

// Gives a random UUID of version 4, or a Random error if the source fails.
std::expected<vault::IdBytes, vault::VaultError> new_random_id(platform::RandomSource& random) {
    vault::IdBytes id{};
    if (!platform::random_bytes(id, random)) {
        return std::unexpected(vault::VaultError(vault::VaultErrorKind::Random));
    }
    // The upper four bits of byte 6 hold the version, the top two bits of byte 8 the variant; the
    // rest stays random. For example, 0xAB in byte 6 becomes 0x4B, and 0xFF in byte 8 becomes
    // 0xBF.
    id[6] = static_cast<std::uint8_t>((id[6] & 0x0F) | 0x40);
    id[8] = static_cast<std::uint8_t>((id[8] & 0x3F) | 0x80);
    return id;
}

std::expected<vault::IdBytes, ClientError> create_everyone_group(const ApiClient& client,
                                                                 const ServerSession& session,
                                                                 SharedVault& vault,
                                                                 const SpaceDetail& space,
                                                                 platform::RandomSource& random) {
    auto group_id = new_random_id(random);
    if (!group_id) {
        return std::unexpected(ClientError(std::move(group_id.error())));
    }
    nlohmann::ordered_json body;
    {
        auto guard = vault.lock();
        if (!guard) {
            return std::unexpected(std::move(guard.error()));
        }
        auto keyset = guard->store().keyset();
        if (!keyset) {
            return std::unexpected(ClientError(std::move(keyset.error())));
        }
        const vault::IdBytes own_id = guard->store().account().id;
        // A new group starts at epoch 1. The same number is signed with the public key further
        // down, so the two have to agree.
        vault::EpochKey group_key{vault::SecretBytes(vault::key_bytes), 1};
        // The key bytes must be filled before the public key is derived from them; a failing
        // source ends the call before anything is sent.
        if (!platform::random_bytes(std::span(group_key.key.data(), vault::key_bytes), random)) {
            return std::unexpected(ClientError(vault::VaultError(vault::VaultErrorKind::Random)));
        }
        const vault::PublicKey public_key =
            vault::x25519_public_key(vault::KeyView(group_key.key.data(), vault::key_bytes));
        const vault::SigningKey& signer = (*keyset)->signing_key;

        // Made an array explicitly, so that it is sent as [] and not as null if no member can be
        // granted the key.
        nlohmann::ordered_json members = nlohmann::ordered_json::array();
        for (const SpaceMember& member : space.members) {
            const bool own = member.user_id == own_id;
            // Others are passed over if their identity changed, or if the space wants members
            // confirmed and this one is not. With confirm_members off, an unconfirmed member still
            // gets the key. The user's own entry skips both tests.
            if (!own &&
                (member.identity_changed || (space.space.confirm_members && !member.confirmed))) {
                continue;
            }
            auto keys =
                member_identity_keys(guard->store(), session.identity_epoch, member.user_id);
            // A member without usable identity keys is left out and the group is created all the
            // same, whereas a failed grant further down ends the whole call.
            if (!keys) {
                continue;
            }
            auto grant = group_grant(group_key, *group_id,
                                     {vault::TeamKeyHolder::Kind::User, member.user_id},
                                     keys->identity_epoch, keys->encryption_public_key, signer,
                                     own_id, {{"userId", uuid_text(member.user_id)}});
            if (!grant) {
                return std::unexpected(std::move(grant.error()));
            }
            members.push_back(std::move(*grant));
        }
        // The space holds the group key too, wrapped for its public key at its present epoch. That
        // epoch is sent along with the grant.
        auto space_grant =
            group_grant(group_key, *group_id, {vault::TeamKeyHolder::Kind::Org, space.space.id},
                        space.space.key_epoch, space.space.public_key, signer, own_id,
                        {{"spaceKeyEpoch", space.space.key_epoch}});
        if (!space_grant) {
            return std::unexpected(std::move(space_grant.error()));
        }
        const vault::Signature public_key_signature = vault::sign_statement(
            signer, vault::team_public_key_transcript(*group_id, 1, public_key));
        body = {{"id", uuid_text(*group_id)},
                {"publicKey", vault::encode_base64url(public_key)},
                {"publicKeySignature", vault::encode_base64url(public_key_signature)},
                {"spaceKey", std::move(*space_grant)},
                {"members", std::move(members)}};
    }
    auto sent = send_json(client, Method::Post, space_path(space.space.id) + "/everyone",
                          session.token.view(), body);
    if (!sent) {
        return std::unexpected(std::move(sent.error()));
    }
    return *group_id;
}

}  // namespace vorlamen::sync
