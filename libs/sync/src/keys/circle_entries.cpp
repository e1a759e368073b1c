/*
 * Turns space and group records from the server into entries whose public keys are proven by a
 * signature, and opens group keys granted to a holder. Every entry is built only after its key's
 * signature verifies against a known signer. Opening a group key goes through the same check
 * first, then verifies the grant, unwraps the secret and matches it to the proven public key. The
 * signer keys passed in are the root of all these checks.
 */
#include "sync/keys/circle_entries.h"

#include <algorithm>
#include <utility>

#include "vault/crypto/hpke.h"
#include "vault/crypto/key_wrap.h"
#include "vault/crypto/statements.h"

namespace vorlamen::sync {
namespace {

std::unexpected<ClientError> invalid() {
    return std::unexpected(ClientError(ClientError::InvalidResponse{}));
}

// Null means the signer is not among the known keys; callers treat that as a failed signature.
const vault::PublicKey* signer_key(const SignerKeys& signers, const vault::IdBytes& signer) {
    const auto found = signers.find(signer);
    return found == signers.end() ? nullptr : &found->second;
}

// A missing or unknown role becomes None and the group is still listed, unlike a space, which is
// refused for a role that does not parse. An empty optional compares unequal to both strings.
GroupRole group_role(const std::optional<std::string>& role) noexcept {
    if (role == "manager") {
        return GroupRole::Manager;
    }
    if (role == "member") {
        return GroupRole::Member;
    }
    return GroupRole::None;
}

}  // namespace

std::expected<vault::PublicKey, ClientError> verify_circle_public_key(
    std::string_view kind, const vault::IdBytes& circle_id, std::uint64_t key_epoch,
    vault::ByteView public_key, vault::ByteView signature, const vault::IdBytes& signer,
    const SignerKeys& signers) {
    // The lengths are checked before the fixed-size view is formed over the key bytes.
    if (public_key.size() != vault::public_key_bytes ||
        signature.size() != vault::signature_bytes) {
        return invalid();
    }
    const vault::PublicKeyView key(public_key.data(), vault::public_key_bytes);
    // Other kinds are turned away here because the choice below would treat anything but a space
    // as a group.
    if (kind != "space" && kind != "group") {
        return invalid();
    }
    // The signed statement covers the id, the epoch and the key together, so a signature made for
    // epoch 3 does not verify for the same key at epoch 4.
    const vault::Transcript statement =
        kind == "space" ? vault::org_public_key_transcript(circle_id, key_epoch, key)
                        : vault::team_public_key_transcript(circle_id, key_epoch, key);
    const vault::PublicKey* signing_key = signer_key(signers, signer);
    if (signing_key == nullptr || !vault::verify_statement(*signing_key, statement, signature)) {
        return invalid();
    }
    vault::PublicKey verified{};
    std::copy(public_key.begin(), public_key.end(), verified.begin());
    return verified;
}

std::expected<SpaceEntry, ClientError> make_space_entry(const SpaceJson& space,
                                                        const SignerKeys& signers) {
    auto public_key =
        verify_circle_public_key("space", space.id, space.key_epoch, space.public_key,
                                 space.public_key_signature, space.signed_by, signers);
    if (!public_key) {
        return std::unexpected(std::move(public_key.error()));
    }
    // Byte for byte: "Admin" is no role the program knows.
    const std::optional<vault::SpaceRole> role = vault::parse_space_role(space.role);
    if (!role) {
        return invalid();
    }
    SpaceEntry entry;
    entry.id = space.id;
    entry.name = space.name;
    entry.role = *role;
    entry.key_epoch = space.key_epoch;
    entry.public_key = *public_key;
    // An exact match; a missing or different plan simply leaves this false.
    entry.family = space.plan == "family";
    entry.rotation_pending = space.rotation_pending;
    entry.confirm_members = space.policies.confirm_members;
    entry.member_export = space.policies.member_export;
    entry.default_to_space = space.policies.default_to_space;
    // These two fields are filled in for roles above or beside Member only; a Member keeps the
    // entry's defaults. Managing keys also takes a grant of the current epoch: with the space at
    // epoch 4 and a grant at 3, it is false.
    if (*role != vault::SpaceRole::Member) {
        entry.can_manage_keys = space.key && space.key->key_epoch == space.key_epoch;
        entry.everyone_pending = space.everyone_pending;
    }
    return entry;
}

std::expected<GroupEntry, ClientError> make_group_entry(const GroupJson& group,
                                                        const SignerKeys& signers) {
    auto public_key =
        verify_circle_public_key("group", group.id, group.key_epoch, group.public_key,
                                 group.public_key_signature, group.signed_by, signers);
    if (!public_key) {
        return std::unexpected(std::move(public_key.error()));
    }
    GroupEntry entry;
    entry.id = group.id;
    entry.space_id = group.space_id;
    entry.name = group.name;
    entry.role = group_role(group.role);
    entry.key_epoch = group.key_epoch;
    entry.public_key = *public_key;
    entry.rotation_pending = group.rotation_pending;
    entry.system = group.system;
    return entry;
}

// A circle that fails its check is left out without an error, so the result may be shorter than
// the input, or empty.
CircleEntries list_verified_circles(const std::vector<SpaceJson>& spaces,
                                    const std::vector<GroupJson>& groups,
                                    const SignerKeys& signers) {
    CircleEntries entries;
    for (const SpaceJson& space : spaces) {
        if (auto entry = make_space_entry(space, signers)) {
            entries.spaces.push_back(std::move(*entry));
        }
    }
    for (const GroupJson& group : groups) {
        if (auto entry = make_group_entry(group, signers)) {
            entries.groups.push_back(std::move(*entry));
        }
    }
    return entries;
}

// Holder and holder_key_epoch say for whom the key was wrapped: an account or the group's space.
// They enter both the signed statement and the unwrap, so opening_secret must belong to that same
// holder and epoch.
std::expected<vault::EpochKey, ClientError> unlock_group_key(
    vault::KeyView opening_secret, const GroupJson& group, const KeyWrapJson& grant,
    const vault::TeamKeyHolder& holder, std::uint64_t holder_key_epoch, const SignerKeys& signers) {
    auto entry = make_group_entry(group, signers);
    if (!entry) {
        return std::unexpected(std::move(entry.error()));
    }
    auto wrapped = vault::split_wrapped_key(grant.wrapped_key);
    if (!wrapped || grant.signature.size() != vault::signature_bytes) {
        return invalid();
    }
    const vault::PublicKey* granter = signer_key(signers, grant.wrapped_by);
    if (granter == nullptr) {
        return invalid();
    }
    // The statement uses the group's current epoch, so a grant signed for an earlier one fails
    // here. It is verified before the unwrap, so no secret is opened from a grant without a valid
    // signature.
    const vault::Transcript statement = vault::team_key_grant_transcript(
        group.id, group.key_epoch, holder, holder_key_epoch, *wrapped, grant.wrapped_by);
    if (!vault::verify_statement(*granter, statement, grant.signature)) {
        return invalid();
    }
    auto key = vault::unwrap_team_key(opening_secret, group.id, group.key_epoch, holder,
                                      holder_key_epoch, *wrapped);
    if (!key) {
        return std::unexpected(ClientError(std::move(key.error())));
    }
    // The size test comes first and guards the fixed-size view. The public key derived from the
    // secret must then equal the one proven above, which ties the opened secret to this group and
    // epoch.
    if (key->key.size() != vault::key_bytes ||
        vault::x25519_public_key(vault::KeyView(key->key.data(), vault::key_bytes)) !=
            entry->public_key) {
        // A key the server swapped in: wiped here, not merely dropped.
        key->key.clear();
        return invalid();
    }
    // Set last, from the epoch the checks were made with; the ring later compares it with the
    // epoch of each row.
    key->epoch = group.key_epoch;
    return std::move(*key);
}

}  // namespace vorlamen::sync
