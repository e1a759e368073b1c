#pragma once

// The keys that open server items for one piece of work: the account's own X25519 secret,
// borrowed from the unlocked keyset, and the current secret keys of the account's groups and
// spaces. Built by the spaces service, consulted for every server item row, dropped at the end of
// the work with its circle keys wiped.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <unordered_map>

#include "sync/client_error.h"
#include "vault/base/transcript.h"
#include "vault/crypto/epoch_key.h"
#include "vault/crypto/keyset.h"
#include "vault/item/item.h"
#include "vault/store/server_rows.h"

namespace vorlamen::sync {

// An item's 32-byte key with its key version (the row's item key epoch).
using ItemKey = vault::EpochKey;

class KeyRing {
  public:
    // Borrows `keyset` (its X25519 secret and its signing key) and neither copies nor wipes it:
    // it belongs to the unlocked vault and must outlive the ring. `account_id` is the account's
    // user id, the only user grantee whose rows the ring opens. Both circle maps start empty.
    KeyRing(const vault::Keyset& keyset, const vault::IdBytes& account_id) noexcept;
    KeyRing(const KeyRing&) = delete;
    KeyRing& operator=(const KeyRing&) = delete;
    // A moved-from ring holds no circle keys.
    KeyRing(KeyRing&& other) noexcept;
    KeyRing& operator=(KeyRing&& other) noexcept;
    ~KeyRing() { drop(); }

    // Records the current key of a space or of a group, one entry per id. A key that is not
    // 32 bytes gives Vault(Corrupted); an id the map already holds gives InvalidResponse, the
    // first entry kept. On failure `key` is wiped and the ring is as it was.
    [[nodiscard]] std::expected<void, ClientError> add_space_key(const vault::IdBytes& space_id,
                                                                 vault::EpochKey key);
    [[nodiscard]] std::expected<void, ClientError> add_group_key(const vault::IdBytes& group_id,
                                                                 vault::EpochKey key);

    // The entry of a space or group, or nullptr. Valid until the ring is dropped or changed.
    [[nodiscard]] const vault::EpochKey* space_key(const vault::IdBytes& space_id) const noexcept;
    [[nodiscard]] const vault::EpochKey* group_key(const vault::IdBytes& group_id) const noexcept;

    [[nodiscard]] const vault::IdBytes& account_id() const noexcept { return account_id_; }
    // The borrowed keyset, for the work that signs or wraps with the account's own keys.
    [[nodiscard]] const vault::Keyset& keyset() const noexcept { return *keyset_; }

    // The item key of a server row's own grant. A user grantee must be the account (any grantee
    // key epoch) and unwraps with the account's secret; a group or space grantee must be in the
    // ring at exactly the row's grantee key epoch (a key of another epoch is never tried). No
    // such key gives InvalidResponse and unwraps nothing; a wrapped key that does not open under
    // the row's item id, item key epoch, grantee and grantee epoch gives Vault(Corrupted).
    [[nodiscard]] std::expected<ItemKey, ClientError> key_for(
        const vault::ServerItemRow& row) const;

    // Overwrites every circle key with zeros, then frees both maps. The ids, the epochs and the
    // borrowed keyset are left alone. The ring stays usable and empty; dropping twice is harmless.
    void drop() noexcept;

  private:
    struct IdHash {
        std::size_t operator()(const vault::IdBytes& id) const noexcept {
            // Ids are random UUIDs; two 8-byte halves mixed are enough for small maps.
            std::uint64_t low = 0;
            std::uint64_t high = 0;
            std::memcpy(&low, id.data(), sizeof low);
            std::memcpy(&high, id.data() + sizeof low, sizeof high);
            return static_cast<std::size_t>(low ^ (high * 0x9e3779b97f4a7c15ULL));
        }
    };
    using KeyMap = std::unordered_map<vault::IdBytes, vault::EpochKey, IdHash>;

    static std::expected<void, ClientError> add_key(KeyMap& map, const vault::IdBytes& id,
                                                    vault::EpochKey key);
    static void wipe_map(KeyMap& map) noexcept;

    const vault::Keyset* keyset_;
    vault::IdBytes account_id_;
    KeyMap space_keys_;
    KeyMap group_keys_;
};

// The item a server row holds: the item key from the row's own grant (`KeyRing::key_for`, whose
// failure passes through), the sealed body opened with it under the row's id and version
// (Vault(Corrupted) when it does not open), and the plaintext read as item JSON. A body that does
// not read as an item, or an item whose "id" is not the row's id, gives InvalidResponse (the
// reader's message is dropped). The plaintext and any item read are wiped on every path.
[[nodiscard]] std::expected<vault::Item, ClientError> open_server_item(
    const KeyRing& ring, const vault::ServerItemRow& row);

}  // namespace vorlamen::sync
