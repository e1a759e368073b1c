#pragma once

// The keys that open server items for one piece of work: the account's own X25519 secret,
// borrowed from the unlocked keyset, and the current secret keys of the account's groups and
// spaces. Built by the spaces service, consulted for every server item row, dropped at the end of
// the work with its circle keys wiped.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "sync/client/client_error.h"
#include "sync/keys/circle_entries.h"
#include "sync/records/identities.h"
#include "sync/records/shared_vault.h"
#include "vault/base/transcript.h"
#include "vault/crypto/epoch_key.h"
#include "vault/crypto/keyset.h"
#include "vault/item/item.h"
#include "vault/store/server_rows.h"
#include "vault/store/vault_store.h"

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
    // Circle ids come from the server: SipHash under a key drawn per map, so they cannot be
    // chosen to collide.
    using KeyMap = std::unordered_map<vault::IdBytes, vault::EpochKey, vault::RandomlyKeyedHash>;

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
// The same with the row's item key already unwrapped (`KeyRing::key_for` of this row, or of a row
// with the same id and grant).
[[nodiscard]] std::expected<vault::Item, ClientError> open_server_item(
    const ItemKey& key, const vault::ServerItemRow& row);
// The item of a server row's body already opened: InvalidResponse as above.
[[nodiscard]] std::expected<vault::Item, ClientError> read_server_item(
    std::string_view plaintext, const vault::ServerItemRow& row);

// --- the ring of the cached circles ------------------------------------------------------------
//
// Everything below reads only the local store (the cached circles, the trusted contacts and the
// account row), never the network, and writes nothing.

// A ring of every circle key the account can prove it was given: for each cached space whose
// entry verifies, the key of its own grant when that grant is of the space's epoch, names a
// grantee epoch, is signed by a trusted person over the org-key grant statement and opens to the
// space's published public key; then, with every space done, for each cached group whose entry
// verifies, the key of its own grant (checked likewise over the team-key grant statement), or
// failing that the key wrapped for its space, tried only when the ring holds that space's key at
// exactly the grant's epoch. A circle that fails any check is left out without a word, and so is
// a later circle whose id the ring already holds. The ring borrows the vault's keyset: it must be
// dropped while `vault` is still held. A locked vault is `Vault` (Locked), a database failure
// `Vault`; on failure nothing opened is left behind.
[[nodiscard]] std::expected<KeyRing, ClientError> unlock_circle_keys(SharedVault::Guard& vault);
// The same, trusting `signers`: what `load_signer_keys` gave for this vault under the same hold.
[[nodiscard]] std::expected<KeyRing, ClientError> unlock_circle_keys(SharedVault::Guard& vault,
                                                                     const SignerKeys& signers);

// The cached circles whose entries verify, in row order; system groups included. A database
// failure is `Vault`.
[[nodiscard]] std::expected<CircleEntries, ClientError> load_circle_entries(
    vault::VaultStore& store);

// `load_circle_entries` without the system groups: what the account is shown.
[[nodiscard]] std::expected<CircleEntries, ClientError> stored_spaces(vault::VaultStore& store);

// The first verified space entry with `space_id`; none is Api {403, "forbidden"}, as the server
// would answer for a space the account cannot use.
[[nodiscard]] std::expected<SpaceEntry, ClientError> find_space_entry(
    vault::VaultStore& store, const vault::IdBytes& space_id);
// The first verified group entry with `group_id`, system groups included; none is
// Api {403, "forbidden"}.
[[nodiscard]] std::expected<GroupEntry, ClientError> find_group_entry(
    vault::VaultStore& store, const vault::IdBytes& group_id);
// The first verified system group of space `space_id`, or none.
[[nodiscard]] std::expected<std::optional<GroupEntry>, ClientError> everyone_group_entry(
    vault::VaultStore& store, const vault::IdBytes& space_id);

}  // namespace vorlamen::sync
