/*
 * Keeps the space and group keys of one account and uses them to decrypt item rows from the
 * server. Keys enter one per id; for a row, the ring picks the secret that matches the row's
 * grantee and epoch, unwraps the item key with it, and the item is then decrypted, parsed and
 * checked against the row. The ring owns and wipes the circle keys but only points at the keyset,
 * which must outlive it.
 */
#include "sync/key_ring.h"

#include <string_view>
#include <utility>

#include "vault/base/sealed_box.h"
#include "vault/base/secret.h"
#include "vault/crypto/item_crypto.h"
#include "vault/crypto/key_wrap.h"
#include "vault/item_reader/item_reader.h"

namespace vorlamen::sync {
namespace {

// The row and the crypto calls name owners differently: Group becomes Team and Space becomes Org.
// User falls out of the switch to the last return, so every path yields a value.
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

// Checks the length before a view of fixed size is laid over the bytes. The view borrows them, so
// the key must stay alive and unchanged while the view is in use.
std::expected<vault::KeyView, ClientError> key_view(const vault::SecretBytes& key) {
    if (key.size() != vault::key_bytes) {
        return std::unexpected(ClientError(vault::VaultError(vault::VaultErrorKind::Corrupted)));
    }
    return vault::KeyView(key.data(), vault::key_bytes);
}

}  // namespace

KeyRing::KeyRing(const vault::Keyset& keyset, const vault::IdBytes& account_id) noexcept
    : keyset_(&keyset), account_id_(account_id) {}

KeyRing::KeyRing(KeyRing&& other) noexcept
    : keyset_(other.keyset_),
      account_id_(other.account_id_),
      space_keys_(std::move(other.space_keys_)),
      group_keys_(std::move(other.group_keys_)) {
    // A moved-from map is valid but its content is unspecified, so the source is emptied
    // explicitly.
    other.drop();
}

KeyRing& KeyRing::operator=(KeyRing&& other) noexcept {
    if (this != &other) {
        // The held keys are wiped before the maps are overwritten, as assignment alone would skip
        // the explicit clear. Without the self-check above, this would wipe the very keys about to
        // be moved.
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

// Null means no key is held for the id. The pointer leads into the map, so it must not be used
// after the ring drops its keys.
const vault::EpochKey* KeyRing::space_key(const vault::IdBytes& space_id) const noexcept {
    const auto found = space_keys_.find(space_id);
    return found == space_keys_.end() ? nullptr : &found->second;
}

const vault::EpochKey* KeyRing::group_key(const vault::IdBytes& group_id) const noexcept {
    const auto found = group_keys_.find(group_id);
    return found == group_keys_.end() ? nullptr : &found->second;
}

// A row granted to a user must name this account. A row granted to a group or space needs a held
// key of exactly the row's epoch: with epoch 4 in the ring, a row at epoch 5 gives InvalidResponse
// before any decryption is tried.
std::expected<ItemKey, ClientError> KeyRing::key_for(const vault::ServerItemRow& row) const {
    const vault::OwnerRef grantee = owner_ref_of(row.grantee);
    const std::uint64_t grantee_epoch = row.grantee_key_epoch;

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
    // The item id, both epochs and the grantee go into the unwrap beside the wrapped key, so they
    // must be the row's own values, not ones taken from the ring.
    auto key = vault::unwrap_item_key(*view, row.id, row.item_key_epoch, grantee, grantee_epoch,
                                      row.wrapped_key);
    if (!key) {
        return std::unexpected(ClientError(std::move(key.error())));
    }
    return std::move(*key);
}

// Clears each key by hand before the entries are freed, so the wipe does not depend on how the map
// releases them.
void KeyRing::wipe_map(KeyMap& map) noexcept {
    for (auto& [id, entry] : map) {
        entry.key.clear();
    }
    // Swapping with an empty map frees the bucket array too, which clear() would keep.
    KeyMap().swap(map);
}

void KeyRing::drop() noexcept {
    wipe_map(space_keys_);
    wipe_map(group_keys_);
}

// Runs three stages, each of which needs the one before: unwrap the item key, decrypt the row,
// parse the JSON. Errors of the first two are passed on, while text that does not parse becomes
// InvalidResponse.
std::expected<vault::Item, ClientError> open_server_item(const KeyRing& ring,
                                                         const vault::ServerItemRow& row) {
    auto key = ring.key_for(row);
    if (!key) {
        return std::unexpected(std::move(key.error()));
    }
    // The plaintext is a SecretBytes: wiped over its whole capacity on every return below.
    auto plaintext = vault::open_item(*key, row.id, row.version, row.ciphertext);
    if (!plaintext) {
        return std::unexpected(ClientError(std::move(plaintext.error())));
    }
    const std::string_view text(reinterpret_cast<const char*>(plaintext->data()),
                                plaintext->size());
    auto item = vault::read_item_json(text);
    if (!item) {
        return std::unexpected(ClientError::InvalidResponse{});
    }
    // The id inside the decrypted JSON must match the row's, otherwise one item could be shown
    // under the id of another.
    if (item->id != row.id) {
        // The item wipes itself as it goes out of scope.
        return std::unexpected(ClientError::InvalidResponse{});
    }
    return std::move(*item);
}

}  // namespace vorlamen::sync
