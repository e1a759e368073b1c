/*
 * Moves an item to a fresh key, one epoch above the old one, and optionally to a new owner.
 * rekey_item opens the pushed body, its conflict copy, the server's current version and the
 * history with the old key, seals them under the new key and signs them with this account's key.
 * rekey_grantees then decides who keeps access, and wrap_target finds the public key to wrap the
 * new key for each of them. The first failure ends the whole operation, so a caller gets a
 * complete RekeyedPush or an error, never a partial set.
 */
#include "sync/engine/item_rekey.h"

#include <algorithm>
#include <utility>

#include "sync/keys/circle_entries.h"
#include "sync/keys/key_ring.h"
#include "sync/records/identities.h"
#include "vault/crypto/epoch_key.h"
#include "vault/crypto/item_crypto.h"
#include "vault/crypto/key_wrap.h"
#include "vault/crypto/statements.h"
#include "vault/store/people_rows.h"

namespace vorlamen::sync {
namespace {

using vault::VaultError;

// Returns the error of an expected `expr` as a ClientError, or binds its value to `name`.
#define REKEY_TRY(name, expr)                                                    \
    auto name##_or_error = (expr);                                               \
    if (!name##_or_error) {                                                      \
        return std::unexpected(ClientError(std::move(name##_or_error).error())); \
    }                                                                            \
    auto name = std::move(*name##_or_error)

// Returns a bare std::unexpected, which converts to any of the expected types used here whatever
// their value type.
std::unexpected<ClientError> invalid() {
    return std::unexpected(ClientError(ClientError::InvalidResponse{}));
}

// Signed statements name owners by OwnerRef, where a space is an Org; anything else maps to User.
vault::OwnerRef owner_ref_of(const vault::ItemOwner& owner) noexcept {
    return {owner.kind == vault::ItemOwner::Kind::Space ? vault::OwnerRef::Kind::Org
                                                        : vault::OwnerRef::Kind::User,
            owner.id};
}

// Groups map to Team and spaces to Org. User leaves the switch and shares the final return, which
// also covers a value outside the enumerators.
vault::OwnerRef grantee_ref_of(GranteeType kind, const vault::IdBytes& id) noexcept {
    switch (kind) {
        case GranteeType::Group:
            return {vault::OwnerRef::Kind::Team, id};
        case GranteeType::Space:
            return {vault::OwnerRef::Kind::Org, id};
        case GranteeType::User:
            break;
    }
    return {vault::OwnerRef::Kind::User, id};
}

// Matches the exact lowercase names; anything else gives nullopt, which rekey_grantees turns into
// an invalid response.
std::optional<GranteeType> parse_grantee_type(std::string_view text) noexcept {
    if (text == "user") {
        return GranteeType::User;
    }
    if (text == "group") {
        return GranteeType::Group;
    }
    if (text == "space") {
        return GranteeType::Space;
    }
    return std::nullopt;
}

// A public key together with its epoch. Both go into the wrap and the signed access record, so
// they must come from the same source.
struct WrapTarget {
    vault::PublicKey public_key{};
    std::uint64_t key_epoch = 0;
};

// The listed circle's public key, when its statement checks out.
std::expected<WrapTarget, ClientError> listed_circle_key(std::string_view kind,
                                                         const std::vector<CircleKeyJson>& listed,
                                                         const vault::IdBytes& id,
                                                         const SignerKeys& signers) {
    // Compares ids alone, so the caller must pass the list that fits the kind: groups with
    // "group", spaces with "space".
    const auto found =
        std::ranges::find_if(listed, [&](const CircleKeyJson& circle) { return circle.id == id; });
    if (found == listed.end()) {
        return invalid();
    }
    // The key comes from the server, so its signed statement is checked before any item key is
    // wrapped for it.
    auto key = verify_circle_public_key(kind, found->id, found->key_epoch, found->public_key,
                                        found->public_key_signature, found->signed_by, signers);
    if (!key) {
        return std::unexpected(std::move(key.error()));
    }
    return WrapTarget{*key, found->key_epoch};
}

// Finds the key to wrap for, in order: keys supplied with a new owner, the access list for groups
// and spaces, this account's own keyset, then stored contacts.
std::expected<WrapTarget, ClientError> wrap_target(vault::VaultStore& store, const KeyRing& ring,
                                                   const Grantee& grantee,
                                                   const RekeyGrantees& listed,
                                                   const AccessListJson& access,
                                                   const SignerKeys& signers,
                                                   std::uint64_t account_key_epoch) {
    // A new owning space or its everyone group may be missing from the access list, which
    // describes the item before the move, so these keys are tried first. Kind and id must both
    // match.
    const auto owner_key = std::ranges::find_if(listed.owner_keys, [&](const OwnerKey& key) {
        return key.kind == grantee.kind && key.id == grantee.id;
    });
    if (owner_key != listed.owner_keys.end()) {
        return WrapTarget{owner_key->public_key, owner_key->key_epoch};
    }
    switch (grantee.kind) {
        case GranteeType::Group:
            return listed_circle_key("group", access.groups, grantee.id, signers);
        case GranteeType::Space:
            return listed_circle_key("space", access.spaces, grantee.id, signers);
        case GranteeType::User:
            break;
    }
    // This account's public key is derived from its own secret, so no contact row is needed. The
    // epoch isn't taken from the keyset but from the caller.
    if (grantee.id == ring.account_id()) {
        const vault::Keyset& keyset = ring.keyset();
        return WrapTarget{vault::x25519_public_key(
                              vault::KeyView(keyset.encryption_secret.data(), vault::key_bytes)),
                          account_key_epoch};
    }
    // Two failures are kept apart: the macro returns a store error, while a successful read
    // without a contact gives an invalid response.
    REKEY_TRY(contact, vault::read_contact(store, grantee.id));
    if (!contact) {
        return invalid();
    }
    // A contact marked as changed stops the whole rekey, and the error carries the id so the
    // caller can tell whose keys are in question.
    if (contact->changed) {
        return std::unexpected(ClientError(ClientError::KeysChanged{grantee.id}));
    }
    return WrapTarget{contact->encryption_public_key, contact->identity_epoch};
}

// Opens a body under the old key and seals it under the new one, the plaintext wiped after.
std::expected<vault::Bytes, VaultError> reseal(const vault::EpochKey& old_key,
                                               const vault::EpochKey& new_key,
                                               const vault::ItemId& item_id, std::uint64_t version,
                                               vault::ByteView ciphertext, bool conflict) {
    // The conflict flag picks matching open and seal functions, and the version goes unchanged
    // into both. Mixing the pairs would open a body as one kind and seal it as the other.
    auto opened = conflict ? vault::open_item_conflict(old_key, item_id, version, ciphertext)
                           : vault::open_item(old_key, item_id, version, ciphertext);
    if (!opened) {
        return std::unexpected(std::move(opened.error()));
    }
    const vault::SecretBytes plaintext = std::move(*opened);
    return conflict ? vault::seal_item_conflict(new_key, item_id, version, plaintext)
                    : vault::seal_item(new_key, item_id, version, plaintext);
}

}  // namespace

// A missing owner means the fallback, which for history is the owner in the server row. An unknown
// type is an error and doesn't fall back.
std::expected<vault::ItemOwner, ClientError> parse_owner_type(const std::optional<OwnerJson>& owner,
                                                              const vault::ItemOwner& fallback) {
    if (!owner) {
        return fallback;
    }
    if (owner->type == "space") {
        return vault::ItemOwner{vault::ItemOwner::Kind::Space, owner->id};
    }
    if (owner->type == "user") {
        return vault::ItemOwner{vault::ItemOwner::Kind::User, owner->id};
    }
    return invalid();
}

// Without a new owner, the entries are kept as they are. With one, user entries alone carry over,
// and the owner's own grants are added. Moving to space S with manager B, the entries A manage, B
// manage and group G view become A edit, B manage and S manage, plus view for the everyone group
// if there is one.
std::expected<RekeyGrantees, ClientError> rekey_grantees(vault::VaultStore& store,
                                                         const std::vector<EntryJson>& entries,
                                                         const std::optional<NewOwner>& new_owner) {
    RekeyGrantees result;
    for (const EntryJson& entry : entries) {
        const std::optional<GranteeType> kind = parse_grantee_type(entry.grantee_type);
        const std::optional<vault::ItemPermission> permission =
            vault::parse_item_permission(entry.permission);
        if (!kind || !permission) {
            return invalid();
        }
        Grantee grantee{*kind, entry.grantee_id, *permission};
        if (new_owner) {
            // Group and space grants belong to the old arrangement and are dropped when the owner
            // changes.
            if (grantee.kind != GranteeType::User) {
                continue;
            }
            // A new user owner who already had access is raised to Manage in place, so the later
            // check finds the entry and adds no second one.
            if (new_owner->kind == vault::ItemOwner::Kind::User && grantee.id == new_owner->id) {
                grantee.permission = vault::ItemPermission::Manage;
            } else if (grantee.permission == vault::ItemPermission::Manage && new_owner->space &&
                       std::ranges::find(new_owner->space->managers, grantee.id) ==
                           new_owner->space->managers.end()) {
                grantee.permission = vault::ItemPermission::Edit;
            }
        }
        result.grantees.push_back(grantee);
    }
    if (!new_owner) {
        return result;
    }
    // A user owner needs no owner key here, since wrap_target takes user keys from the keyset or
    // the contacts.
    if (new_owner->kind == vault::ItemOwner::Kind::User) {
        const bool listed = std::ranges::any_of(result.grantees, [&](const Grantee& grantee) {
            return grantee.kind == GranteeType::User && grantee.id == new_owner->id;
        });
        if (!listed) {
            result.grantees.push_back(
                {GranteeType::User, new_owner->id, vault::ItemPermission::Manage});
        }
        return result;
    }
    // A space owner needs its details, because they hold the public key and epoch used for its
    // grant.
    if (!new_owner->space) {
        return invalid();
    }
    result.grantees.push_back({GranteeType::Space, new_owner->id, vault::ItemPermission::Manage});
    // Keeps the space's key beside its grant, so wrap_target can find it without the access list.
    result.owner_keys.push_back({GranteeType::Space, new_owner->id, new_owner->space->public_key,
                                 new_owner->space->key_epoch});
    auto everyone = everyone_group_entry(store, new_owner->id);
    if (!everyone) {
        return std::unexpected(std::move(everyone.error()));
    }
    // The lookup can succeed with no everyone group, in which case the space's own grant stands
    // alone.
    if (*everyone) {
        result.grantees.push_back(
            {GranteeType::Group, (*everyone)->id, vault::ItemPermission::View});
        result.owner_keys.push_back(
            {GranteeType::Group, (*everyone)->id, (*everyone)->public_key, (*everyone)->key_epoch});
    }
    return result;
}

// Needs a PreparedPush with a server row whose key the ring can unlock. The access list and
// versions must describe the same item at its current key epoch, and the caller's guard stays in
// use throughout.
std::expected<RekeyedPush, ClientError> rekey_item(SharedVault::Guard& vault,
                                                   const PreparedPush& prepared,
                                                   const AccessListJson& access,
                                                   const std::vector<VersionJson>& versions,
                                                   std::uint64_t account_key_epoch,
                                                   const std::optional<NewOwner>& new_owner) {
    if (!prepared.server) {
        return invalid();
    }
    const vault::ServerItemRow& server = *prepared.server;
    const vault::ItemId& item_id = server.id;
    vault::VaultStore& store = vault.store();

    REKEY_TRY(ring, unlock_circle_keys(vault));
    // Grants from another item's access list would hand this item's new key to the wrong people.
    if (vault::ItemId(access.item.id) != item_id) {
        return invalid();
    }
    auto old_key = ring.key_for(server);
    if (!old_key) {
        return std::unexpected(std::move(old_key.error()));
    }
    const std::uint64_t old_epoch = old_key->epoch;
    // With an old epoch of 3, everything built below is sealed and signed for 4, and each history
    // version must still say 3.
    const std::uint64_t new_epoch = old_epoch + 1;
    REKEY_TRY(new_key, vault::new_item_key(new_epoch));

    const vault::IdBytes account_id = ring.account_id();
    const vault::SigningKey& signing_key = ring.keyset().signing_key;
    const vault::ItemOwner row_owner = server.owner;
    // New signatures name the new owner when the item moves, otherwise the owner in the server
    // row.
    const vault::OwnerRef owner =
        new_owner ? owner_ref_of({new_owner->kind, new_owner->id}) : owner_ref_of(row_owner);

    RekeyedPush result;
    result.base_version = prepared.base_version;
    result.version = prepared.version;
    result.key_epoch = new_epoch;
    // Rekeying changes the key epoch but not the version numbers, so the body is opened and sealed
    // with the version it was prepared for.
    REKEY_TRY(body,
              reseal(*old_key, new_key, item_id, prepared.version, prepared.ciphertext, false));
    result.ciphertext = std::move(body);
    // The signature covers the ciphertext and the epoch, so it has to be made after sealing under
    // the new key; the old signature can't be reused.
    result.signature = vault::sign_item_version(
        {result.ciphertext, item_id, result.version, new_epoch, account_id, owner}, signing_key);

    // The conflict copy is bound to the version it was based on, not to the version being pushed.
    if (prepared.conflict) {
        REKEY_TRY(copy, reseal(*old_key, new_key, item_id, prepared.conflict->base_version,
                               prepared.conflict->ciphertext, true));
        SealedConflict sealed{std::move(copy), prepared.conflict->base_version, {}};
        sealed.signature = vault::sign_item_conflict_version(
            {sealed.ciphertext, item_id, sealed.base_version, new_epoch, account_id, owner},
            signing_key);
        result.conflict = std::move(sealed);
    }

    // Loaded without naming signers, because history and access entries may be signed by different
    // people. Both the history loop and wrap_target look signers up here.
    REKEY_TRY(signers, load_signer_keys(store));

    // The version now on the server also has to move to the new key. Its author stays as recorded,
    // though this account makes the new signature.
    REKEY_TRY(previous,
              reseal(*old_key, new_key, item_id, server.version, server.ciphertext, false));
    result.previous.ciphertext = std::move(previous);
    result.previous.signature = vault::sign_item_version(
        {result.previous.ciphertext, item_id, server.version, new_epoch, server.author, owner},
        signing_key);

    result.history.reserve(versions.size());
    for (const VersionJson& version : versions) {
        if (version.signature.size() != vault::signature_bytes) {
            return invalid();
        }
        REKEY_TRY(version_owner, parse_owner_type(version.owner, row_owner));
        // An entry without signed_by was signed by its author. value_or returns a temporary, which
        // the const reference keeps alive for the rest of the loop body.
        const vault::IdBytes& signer = version.signed_by.value_or(version.author_id);
        const auto signer_key = signers.find(signer);
        if (signer_key == signers.end()) {
            return invalid();
        }
        const bool conflict = version.kind == "conflict";
        // Kinds other than "version" and "conflict" are refused, as is any entry at another epoch,
        // since the old key is the one used to open them all.
        if ((!conflict && version.kind != "version") || version.key_epoch != old_epoch) {
            return invalid();
        }
        // Rebuilds the statement as it was signed, with the old epoch and the version's own owner,
        // so the stored signature can be checked against it.
        const vault::ItemVersionRecord stored{version.ciphertext, item_id,
                                              version.version,    old_epoch,
                                              version.author_id,  owner_ref_of(version_owner)};
        auto verified =
            conflict
                ? vault::verify_item_conflict_version(stored, signer_key->second, version.signature)
                : vault::verify_item_version(stored, signer_key->second, version.signature);
        // Verification must come before resealing. Below, this account signs the entry itself, and
        // an unverified body would leave here with a good signature.
        if (!verified) {
            return std::unexpected(ClientError(std::move(verified.error())));
        }
        REKEY_TRY(sealed, reseal(*old_key, new_key, item_id, version.version, version.ciphertext,
                                 conflict));
        SealedVersion entry{std::move(sealed), {}, version.id};
        // The author stays, while the owner follows the move only if the version had the row's
        // owner. When an item goes from user A to space S, A's versions are signed for S, but a
        // version from an earlier space T keeps T.
        const vault::ItemVersionRecord resigned{
            entry.ciphertext,  item_id,
            version.version,   new_epoch,
            version.author_id, version_owner == row_owner ? owner : owner_ref_of(version_owner)};
        entry.signature = conflict ? vault::sign_item_conflict_version(resigned, signing_key)
                                   : vault::sign_item_version(resigned, signing_key);
        result.history.push_back(std::move(entry));
    }

    auto listed = rekey_grantees(store, access.entries, new_owner);
    if (!listed) {
        return std::unexpected(std::move(listed.error()));
    }
    result.access.reserve(listed->grantees.size());
    for (const Grantee& grantee : listed->grantees) {
        // One grantee without a usable key fails the whole rekey, rather than being left out and
        // silently losing access.
        auto target =
            wrap_target(store, ring, grantee, *listed, access, signers, account_key_epoch);
        if (!target) {
            return std::unexpected(std::move(target.error()));
        }
        const vault::OwnerRef holder = grantee_ref_of(grantee.kind, grantee.id);
        // The same new key is wrapped separately for each grantee, bound to the item, the holder
        // and the epoch of the holder's key.
        REKEY_TRY(wrapped, vault::wrap_item_key(new_key, item_id, holder, target->key_epoch,
                                                target->public_key));
        const vault::ItemAccessRecord record{
            item_id, account_id, new_epoch, target->key_epoch, wrapped, holder, grantee.permission};
        // The grant repeats the values in the signed record. A field changed in one and not the
        // other would leave a signature that doesn't match what is sent.
        AccessGrant grant;
        grant.grantee = {grantee.kind, grantee.id};
        grant.permission = grantee.permission;
        grant.item_key_epoch = new_epoch;
        grant.grantee_key_epoch = target->key_epoch;
        grant.wrapped_key = wrapped.to_blob();
        grant.signature = vault::sign_item_access(record, signing_key);
        result.access.push_back(std::move(grant));
    }
    return result;
}

#undef REKEY_TRY

}  // namespace vorlamen::sync
