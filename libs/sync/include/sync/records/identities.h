#pragma once

// Identities trusted on first use. The first identity the server hands out for a person is stored
// in the vault's contacts and trusted from then on; a later identity with other keys is recorded as
// a change and never trusted until the user settles it. Keys are wrapped for a person, and a
// person's signatures checked, only with trusted keys.
//
// WARNING: nothing here can tell a genuine first identity from one the server made up, since the
// server hands out every identity; verifying an identity only shows that its keys belong together.
// Comparing safety codes with the person is the one defence against a server that lies.
//
// Every function runs on the caller's thread with the vault lock held by the caller, and does no
// network work.

#include <cstdint>
#include <expected>
#include <initializer_list>
#include <unordered_map>

#include "sync/client/client_error.h"
#include "sync/records/people.h"
#include "vault/base/item_id.h"
#include "vault/base/transcript.h"
#include "vault/base/vault_error.h"
#include "vault/crypto/public_key.h"
#include "vault/store/vault_store.h"

namespace vorlamen::sync {

// Never renumber: callers keep the codes.
enum class IdentityStatus : std::uint8_t {
    New = 0,        // unknown until now; stored and trusted
    Unchanged = 1,  // the account itself, or the trusted keys
    Changed = 2,    // other keys than the trusted ones; recorded as a change, the trusted ones kept
};

// What a key is wrapped for a person with: the trusted encryption key and its identity epoch.
struct IdentityKeys {
    vault::IdBytes user_id{};
    vault::PublicKey encryption_public_key{};
    std::uint64_t identity_epoch = 0;
    friend bool operator==(const IdentityKeys&, const IdentityKeys&) = default;
};

// Trust on first use of `person`:
// - the account's own id: `Unchanged`, nothing read or written;
// - no contact: stored (not verified, no change) and a "contacts" record change queued, both in
//   one transaction, so a failure leaves neither: `New`;
// - other keys than the trusted ones: `Changed`; the offered epoch and keys are recorded as the
//   contact's change unless that very change is recorded already; nothing else is written and no
//   change is queued;
// - the trusted keys: `Unchanged`; a recorded change is cleared, and an e-mail address that differs
//   byte for byte is taken over (with a "contacts" change queued, in one transaction) unless the
//   person is marked deleted. The stored epoch stays, whatever epoch came with the keys.
// Database failures are returned; the store is then as it was.
[[nodiscard]] std::expected<IdentityStatus, vault::VaultError> remember_person_identity(
    vault::VaultStore& store, const VerifiedPerson& person);

// The keys to wrap for `user_id`: the account's own encryption key with `own_identity_epoch`, or
// the contact's trusted key and epoch. No contact is `InvalidResponse`; a contact with a recorded
// change is `KeysChanged` naming the person (a changed key is never used); a database failure is
// `Vault`.
[[nodiscard]] std::expected<IdentityKeys, ClientError> member_identity_keys(
    vault::VaultStore& store, std::uint64_t own_identity_epoch, const vault::IdBytes& user_id);

// Person id to trusted Ed25519 signing key, under a randomly keyed hash.
struct PersonIdHash {
    vault::RandomlyKeyedHash hash;
    std::size_t operator()(const vault::IdBytes& id) const noexcept {
        return hash(vault::ItemId(id));
    }
};
using SignerKeys = std::unordered_map<vault::IdBytes, vault::PublicKey, PersonIdHash>;

// The account's own id and signing key, then every contact's trusted signing key (a recorded
// change is never used). A database failure is `Vault`.
[[nodiscard]] std::expected<SignerKeys, ClientError> load_signer_keys(vault::VaultStore& store);

// The same keys for `ids` alone: a statement names one or two signers, and reading every contact
// for each would cost a push of many items a listing per item. An id the store does not know is
// left out. A database failure is `Vault`.
[[nodiscard]] std::expected<SignerKeys, ClientError> load_signer_keys(
    vault::VaultStore& store, std::initializer_list<vault::IdBytes> ids);

}  // namespace vorlamen::sync
