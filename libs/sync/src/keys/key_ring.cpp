/*
 * Opens the circle keys an account can reach, gathers them in a ring, decrypts item rows with it,
 * and answers lookups of verified circles. Unlocking reads the cached circles and the signer keys,
 * opens spaces first and then groups, and leaves out any circle whose checks fail. A row then goes
 * from ring to item key to plaintext to an item whose id is checked. The lookups share the cache
 * and the signature checks but open no secrets. The ring points at the store's keyset, which must
 * outlive it.
 */
#include "sync/keys/key_ring.h"

#include <string_view>
#include <utility>

#include "sync/keys/circle_cache.h"
#include "sync/records/identities.h"
#include "vault/base/sealed_box.h"
#include "vault/base/secret.h"
#include "vault/crypto/hpke.h"
#include "vault/crypto/item_crypto.h"
#include "vault/crypto/key_wrap.h"
#include "vault/crypto/statements.h"
#include "vault/item_reader/item_reader.h"

namespace vorlamen::sync {
namespace {

// Translates the grantee of a row into the owner form that unwrapping takes, keeping the id as it
// is: Group to Team, Space to Org, User to User.
vault::OwnerRef owner_ref_of(const vault::ItemGrantee& grantee) noexcept {
    switch (grantee.kind) {
        case vault::ItemGrantee::Kind::Group:
            return {vault::OwnerRef::Kind::Team, grantee.id};
        case vault::ItemGrantee::Kind::Space:
            return {vault::OwnerRef::Kind::Org, grantee.id};
        case vault::ItemGrantee::Kind::User:
            break;
    }
    return {vault::OwnerRef::Kind::User, grantee.id};
}

// Used for the account's own secret as well as for circle keys. A wrong length means the key at
// hand is damaged, hence Corrupted and not InvalidResponse. The result points into key and holds
// no copy.
std::expected<vault::KeyView, ClientError> key_view(const vault::SecretBytes& key) {
    if (key.size() != vault::key_bytes) {
        return std::unexpected(ClientError(vault::VaultError(vault::VaultErrorKind::Corrupted)));
    }
    return vault::KeyView(key.data(), vault::key_bytes);
}

}  // namespace

// Stores the address of the keyset, not its content, so a temporary must not be passed. The ring
// starts with no circle keys and can already open rows granted to the account itself.
KeyRing::KeyRing(const vault::Keyset& keyset, const vault::IdBytes& account_id) noexcept
    : keyset_(&keyset), account_id_(account_id) {}

// The account id and keyset pointer are copied and only the maps move. The source keeps both but
// loses its circle keys through drop(), so no key is left in two rings.
KeyRing::KeyRing(KeyRing&& other) noexcept
    : keyset_(other.keyset_),
      account_id_(other.account_id_),
      space_keys_(std::move(other.space_keys_)),
      group_keys_(std::move(other.group_keys_)) {
    other.drop();
}

KeyRing& KeyRing::operator=(KeyRing&& other) noexcept {
    if (this != &other) {
        // Must run before the assignments: once the maps are overwritten, the old keys can no
        // longer be reached to be cleared.
        drop();
        keyset_ = other.keyset_;
        account_id_ = other.account_id_;
        space_keys_ = std::move(other.space_keys_);
        group_keys_ = std::move(other.group_keys_);
        other.drop();
    }
    return *this;
}

std::expected<void, ClientError> KeyRing::add_space_key(const vault::IdBytes& space_id,
                                                        vault::EpochKey key) {
    return add_key(space_keys_, space_id, std::move(key));
}

std::expected<void, ClientError> KeyRing::add_group_key(const vault::IdBytes& group_id,
                                                        vault::EpochKey key) {
    return add_key(group_keys_, group_id, std::move(key));
}

// Takes the key by value, so a refused one is destroyed here and the caller is left without it. A
// refusal leaves the map as it was, which means the first key added for an id stays.
std::expected<void, ClientError> KeyRing::add_key(KeyMap& map, const vault::IdBytes& id,
                                                  vault::EpochKey key) {
    if (key.key.size() != vault::key_bytes) {
        return std::unexpected(ClientError(vault::VaultError(vault::VaultErrorKind::Corrupted)));
    }
    // Two keys for one circle would leave the choice of epoch to insertion order.
    if (map.contains(id)) {
        return std::unexpected(ClientError::InvalidResponse{});
    }
    map.emplace(id, std::move(key));
    return {};
}

// Returns a borrowed pointer, or null if the space was never added, for example because its grant
// did not verify.
const vault::EpochKey* KeyRing::space_key(const vault::IdBytes& space_id) const noexcept {
    const auto found = space_keys_.find(space_id);
    return found == space_keys_.end() ? nullptr : &found->second;
}

const vault::EpochKey* KeyRing::group_key(const vault::IdBytes& group_id) const noexcept {
    const auto found = group_keys_.find(group_id);
    return found == group_keys_.end() ? nullptr : &found->second;
}

// Finds the secret for the row's grantee, then unwraps the item key with it. The account's own
// secret needs only a matching id here, while a circle key must match in id and epoch. A group
// held at epoch 2 cannot serve a row wrapped for epoch 3; that row gives InvalidResponse and the
// ring stays usable for others.
std::expected<ItemKey, ClientError> KeyRing::key_for(const vault::ServerItemRow& row) const {
    const vault::OwnerRef grantee = owner_ref_of(row.grantee);
    const std::uint64_t grantee_epoch = row.grantee_key_epoch;

    // Borrowed from the keyset or the ring and set on each path that goes on, so no further copy
    // of the secret is made.
    const vault::SecretBytes* secret = nullptr;
    switch (grantee.kind) {
        case vault::OwnerRef::Kind::User:
            if (grantee.id != account_id_) {
                return std::unexpected(ClientError::InvalidResponse{});
            }
            secret = &keyset_->encryption_secret;
            break;
        case vault::OwnerRef::Kind::Team:
        case vault::OwnerRef::Kind::Org: {
            const vault::EpochKey* entry = grantee.kind == vault::OwnerRef::Kind::Team
                                               ? group_key(grantee.id)
                                               : space_key(grantee.id);
            // Only the current epoch's key is held; an older or newer one is never tried.
            if (entry == nullptr || entry->epoch != grantee_epoch) {
                return std::unexpected(ClientError::InvalidResponse{});
            }
            secret = &entry->key;
            break;
        }
    }

    auto view = key_view(*secret);
    if (!view) {
        return std::unexpected(std::move(view.error()));
    }
    auto key = vault::unwrap_item_key(*view, row.id, row.item_key_epoch, grantee, grantee_epoch,
                                      row.wrapped_key);
    if (!key) {
        return std::unexpected(ClientError(std::move(key.error())));
    }
    return std::move(*key);
}

void KeyRing::wipe_map(KeyMap& map) noexcept {
    for (auto& [id, entry] : map) {
        entry.key.clear();
    }
    // Swapping with an empty map frees the bucket array too, which clear() would keep.
    KeyMap().swap(map);
}

// Leaves the keyset pointer and account id in place, as the keyset belongs to the store and is not
// the ring's to wipe.
void KeyRing::drop() noexcept {
    wipe_map(space_keys_);
    wipe_map(group_keys_);
}

// Finds the item key first, then hands over to the overload that takes one, so both ways of
// opening a row pass the same checks.
std::expected<vault::Item, ClientError> open_server_item(const KeyRing& ring,
                                                         const vault::ServerItemRow& row) {
    auto key = ring.key_for(row);
    if (!key) {
        return std::unexpected(std::move(key.error()));
    }
    return open_server_item(*key, row);
}

// For a caller that already has the item key. The id and version of the row go into decryption
// with the ciphertext, so key and row must belong together.
std::expected<vault::Item, ClientError> open_server_item(const ItemKey& key,
                                                         const vault::ServerItemRow& row) {
    // The plaintext is a SecretBytes: wiped over its whole capacity on every return below.
    auto plaintext = vault::open_item(key, row.id, row.version, row.ciphertext);
    if (!plaintext) {
        return std::unexpected(ClientError(std::move(plaintext.error())));
    }
    // The view borrows the plaintext, which lives until this return is complete; reading must
    // therefore finish inside the call.
    return read_server_item(
        std::string_view(reinterpret_cast<const char*>(plaintext->data()), plaintext->size()), row);
}

// Takes text that is already decrypted, and holds the last check on the way to an item. Text that
// does not parse and an id that differs from the row's give the same InvalidResponse.
std::expected<vault::Item, ClientError> read_server_item(std::string_view plaintext,
                                                         const vault::ServerItemRow& row) {
    auto item = vault::read_item_json(plaintext);
    if (!item) {
        return std::unexpected(ClientError::InvalidResponse{});
    }
    if (item->id != row.id) {
        // The item wipes itself as it goes out of scope.
        return std::unexpected(ClientError::InvalidResponse{});
    }
    return std::move(*item);
}

namespace {

// The space's secret key from the account's own grant, or none. Each step must pass; the opened
// bytes are wiped when the last check refuses them.
std::optional<vault::EpochKey> open_space_key(const SpaceJson& space, vault::KeyView own_secret,
                                              const vault::IdBytes& account_id,
                                              const SignerKeys& signers) {
    // The verified entry supplies the public key that the opened secret is compared with at the
    // end, so it has to come first.
    auto entry = make_space_entry(space, signers);
    if (!entry || !space.key) {
        return std::nullopt;
    }
    // With the space at epoch 5, a grant for epoch 4 is passed over. Both epochs enter the
    // statement below, so the optional one must be present before it is read there.
    const KeyWrapJson& grant = *space.key;
    // A grant of an older epoch does not count; nor one that names no grantee epoch.
    if (grant.key_epoch != space.key_epoch || !grant.grantee_key_epoch) {
        return std::nullopt;
    }
    auto wrapped = vault::split_wrapped_key(grant.wrapped_key);
    if (!wrapped || grant.signature.size() != vault::signature_bytes) {
        return std::nullopt;
    }
    const auto granter = signers.find(grant.wrapped_by);
    if (granter == signers.end()) {
        return std::nullopt;
    }
    // Names the space, the account, both epochs, the wrapped key and the granter. A grant made out
    // to another account or signed by someone else does not verify, and the unwrap is then never
    // reached.
    const vault::Transcript statement =
        vault::org_key_grant_transcript(space.id, space.key_epoch, account_id,
                                        *grant.grantee_key_epoch, *wrapped, grant.wrapped_by);
    if (!vault::verify_statement(granter->second, statement, grant.signature)) {
        return std::nullopt;
    }
    auto key = vault::unwrap_org_key(own_secret, space.id, space.key_epoch, account_id,
                                     *grant.grantee_key_epoch, *wrapped);
    if (!key) {
        return std::nullopt;
    }
    // A valid grant is not enough: the secret must also yield the public key signed for this
    // space. The length test runs first because the view needs exactly key_bytes bytes.
    if (key->key.size() != vault::key_bytes ||
        vault::x25519_public_key(vault::KeyView(key->key.data(), vault::key_bytes)) !=
            entry->public_key) {
        key->key.clear();
        return std::nullopt;
    }
    key->epoch = space.key_epoch;
    return std::move(*key);
}

// The group's secret key from its own grant, else through its space's key in `ring`, or none.
std::optional<vault::EpochKey> open_group_key(const GroupJson& group, const KeyRing& ring,
                                              vault::KeyView own_secret,
                                              const SignerKeys& signers) {
    // The account's own grant is tried first. If it is missing, lacks a grantee epoch or fails a
    // check, control falls through to the space's key instead of giving up.
    if (group.key && group.key->grantee_key_epoch) {
        const vault::TeamKeyHolder account{vault::TeamKeyHolder::Kind::User, ring.account_id()};
        auto key = unlock_group_key(own_secret, group, *group.key, account,
                                    *group.key->grantee_key_epoch, signers);
        if (key) {
            return std::move(*key);
        }
    }
    // The space's grant names the epoch of the space key it is wrapped for; a key of another
    // epoch is never tried.
    const vault::EpochKey* space_key = ring.space_key(group.space_id);
    // Needs the space key already in the ring. If the ring holds it at epoch 3 and the group's
    // grant was wrapped for epoch 2, the group stays closed. The length test guards the view made
    // from the key below.
    if (space_key == nullptr || !group.space_key ||
        group.space_key->key_epoch != space_key->epoch ||
        space_key->key.size() != vault::key_bytes) {
        return std::nullopt;
    }
    const vault::TeamKeyHolder space{vault::TeamKeyHolder::Kind::Org, group.space_id};
    auto key = unlock_group_key(vault::KeyView(space_key->key.data(), vault::key_bytes), group,
                                *group.space_key, space, space_key->epoch, signers);
    if (!key) {
        return std::nullopt;
    }
    return std::move(*key);
}

// A local answer in the form of an API error, given when a circle is not among the verified
// entries; no request is sent.
std::unexpected<ClientError> forbidden() {
    return std::unexpected(ClientError(ClientError::Api{403, "forbidden"}));
}

}  // namespace

// Loads the signer keys itself, then passes on to the overload below. That one fetches the keyset
// again, so the check here only settles which error comes first.
std::expected<KeyRing, ClientError> unlock_circle_keys(SharedVault::Guard& vault) {
    // A locked vault answers Locked before any read of the contacts.
    if (auto keyset = vault.store().keyset(); !keyset) {
        return std::unexpected(ClientError(std::move(keyset.error())));
    }
    auto signers = load_signer_keys(vault.store());
    if (!signers) {
        return std::unexpected(std::move(signers.error()));
    }
    return unlock_circle_keys(vault, *signers);
}

// For a caller that has the signer keys at hand. Trouble with the keyset or the cached rows is an
// error, but a circle that cannot be opened is just missing from the ring; an account without
// circles gets a ring that serves its own rows.
std::expected<KeyRing, ClientError> unlock_circle_keys(SharedVault::Guard& vault,
                                                       const SignerKeys& signers) {
    vault::VaultStore& store = vault.store();
    auto keyset = store.keyset();
    if (!keyset) {
        return std::unexpected(ClientError(std::move(keyset.error())));
    }
    // A view into the store's keyset, used for every space and group below, so the keyset must
    // stay loaded until the loops are done.
    auto own_secret = key_view((*keyset)->encryption_secret);
    if (!own_secret) {
        return std::unexpected(std::move(own_secret.error()));
    }
    const vault::IdBytes account_id = store.account().id;
    auto circles = load_stored_circles(store);
    if (!circles) {
        return std::unexpected(std::move(circles.error()));
    }

    KeyRing ring(**keyset, account_id);
    // Every space first, so that a group reachable only through its space finds the space's key.
    for (const SpaceJson& space : circles->spaces) {
        if (auto key = open_space_key(space, *own_secret, account_id, signers)) {
            // A second cached space with the same id is left out; the refused key is wiped.
            (void)ring.add_space_key(space.id, std::move(*key));
        }
    }
    for (const GroupJson& group : circles->groups) {
        // The ring is read here while it is being filled: the spaces are complete by now, and a
        // group looks up only its space, never another group. As with spaces, a repeated id keeps
        // the first key.
        if (auto key = open_group_key(group, ring, *own_secret, signers)) {
            (void)ring.add_group_key(group.id, std::move(*key));
        }
    }
    return ring;
}

// Reads signers and circles afresh from the store on each call and verifies every public key
// again, so the result follows the current cache. Circles that do not verify are absent, with no
// error.
std::expected<CircleEntries, ClientError> load_circle_entries(vault::VaultStore& store) {
    auto signers = load_signer_keys(store);
    if (!signers) {
        return std::unexpected(std::move(signers.error()));
    }
    auto circles = load_stored_circles(store);
    if (!circles) {
        return std::unexpected(std::move(circles.error()));
    }
    return list_verified_circles(circles->spaces, circles->groups, *signers);
}

// Hides the system groups, which makes this the list without the groups that everyone_group_entry
// looks for. Spaces are left as they are, and an error passes through untouched.
std::expected<CircleEntries, ClientError> stored_spaces(vault::VaultStore& store) {
    auto entries = load_circle_entries(store);
    if (entries) {
        std::erase_if(entries->groups, [](const GroupEntry& group) { return group.system; });
    }
    return entries;
}

// A space that is not cached and one that fails its signature or role check both end in the same
// 403, so a caller cannot tell them apart.
std::expected<SpaceEntry, ClientError> find_space_entry(vault::VaultStore& store,
                                                        const vault::IdBytes& space_id) {
    auto entries = stored_spaces(store);
    if (!entries) {
        return std::unexpected(std::move(entries.error()));
    }
    for (SpaceEntry& space : entries->spaces) {
        if (space.id == space_id) {
            return std::move(space);
        }
    }
    return forbidden();
}

// Searches the full list and not stored_spaces, so a system group can be found by its id here
// although it is missing from that list.
std::expected<GroupEntry, ClientError> find_group_entry(vault::VaultStore& store,
                                                        const vault::IdBytes& group_id) {
    auto entries = load_circle_entries(store);
    if (!entries) {
        return std::unexpected(std::move(entries.error()));
    }
    for (GroupEntry& group : entries->groups) {
        if (group.id == group_id) {
            return std::move(group);
        }
    }
    return forbidden();
}

// Having no such group is a normal answer, an empty optional, and not the 403 of the other
// lookups; an error means the store could not be read. If a space has several system groups, the
// first one in cached order is returned.
std::expected<std::optional<GroupEntry>, ClientError> everyone_group_entry(
    vault::VaultStore& store, const vault::IdBytes& space_id) {
    auto entries = load_circle_entries(store);
    if (!entries) {
        return std::unexpected(std::move(entries.error()));
    }
    for (GroupEntry& group : entries->groups) {
        if (group.system && group.space_id == space_id) {
            // Moves the entry out of the local list, which is discarded right after; the explicit
            // optional keeps a found group distinct from the empty one below.
            return std::optional<GroupEntry>(std::move(group));
        }
    }
    return std::optional<GroupEntry>();
}

}  // namespace vorlamen::sync
