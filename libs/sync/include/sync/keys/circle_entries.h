#pragma once

// Circle entries: a space or group record is only the server's claim until its public key
// carries a valid signature of a person the account trusts. These checks turn records into
// entries, and open a group's secret key from a grant only after the grant's signature and the
// opened key itself are checked. Every failed check is `InvalidResponse`, with no reason given;
// only a failed opening keeps its own error.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "sync/client/client_error.h"
#include "sync/records/circle_records.h"
#include "sync/records/identities.h"
#include "vault/base/bytes.h"
#include "vault/base/sealed_box.h"
#include "vault/base/transcript.h"
#include "vault/crypto/epoch_key.h"
#include "vault/crypto/permissions.h"
#include "vault/crypto/public_key.h"

namespace vorlamen::sync {

// A space whose public key verified.
struct SpaceEntry {
    vault::IdBytes id{};
    std::string name;
    vault::SpaceRole role = vault::SpaceRole::Member;
    std::uint64_t key_epoch = 0;
    vault::PublicKey public_key{};
    bool family = false;  // "plan" is exactly "family"
    bool rotation_pending = false;
    bool confirm_members = false;
    bool member_export = false;
    bool default_to_space = false;
    // An admin or owner whose own grant is of the space's current epoch; never a member.
    bool can_manage_keys = false;
    // "everyonePending" for an admin or owner; never for a member.
    bool everyone_pending = false;
    friend bool operator==(const SpaceEntry&, const SpaceEntry&) = default;
};

// A group whose public key verified.
struct GroupEntry {
    vault::IdBytes id{};
    vault::IdBytes space_id{};
    std::string name;
    GroupRole role = GroupRole::None;  // None for no role or a text the program does not know
    std::uint64_t key_epoch = 0;
    vault::PublicKey public_key{};
    bool rotation_pending = false;
    bool system = false;  // the space's everyone group
    friend bool operator==(const GroupEntry&, const GroupEntry&) = default;
};

struct CircleEntries {
    std::vector<SpaceEntry> spaces;
    std::vector<GroupEntry> groups;
};

// The 32-byte public key of circle `circle_id` at `key_epoch` when `signature` (64 bytes) by
// `signer` (found in `signers`) verifies over the space's public-key statement (`kind` "space")
// or the group's ("group"). Another kind, other lengths, an unknown signer or a failed check:
// `InvalidResponse`.
[[nodiscard]] std::expected<vault::PublicKey, ClientError> verify_circle_public_key(
    std::string_view kind, const vault::IdBytes& circle_id, std::uint64_t key_epoch,
    vault::ByteView public_key, vault::ByteView signature, const vault::IdBytes& signer,
    const SignerKeys& signers);

// The entry of a space whose key verifies and whose role is exactly "member", "admin" or
// "owner"; else `InvalidResponse`.
[[nodiscard]] std::expected<SpaceEntry, ClientError> make_space_entry(const SpaceJson& space,
                                                                      const SignerKeys& signers);
// The entry of a group whose key verifies; its role is Manager for exactly "manager", Member for
// exactly "member", None otherwise. Else `InvalidResponse`.
[[nodiscard]] std::expected<GroupEntry, ClientError> make_group_entry(const GroupJson& group,
                                                                      const SignerKeys& signers);

// The entries of the records that verify, in the records' order; the others are left out.
[[nodiscard]] CircleEntries list_verified_circles(const std::vector<SpaceJson>& spaces,
                                                  const std::vector<GroupJson>& groups,
                                                  const SignerKeys& signers);

// The group's secret key at the group's epoch, opened from `grant` with `opening_secret` (the
// account's X25519 secret with `holder` the account, or the space's key with `holder` the space)
// for `holder_key_epoch`. The group's entry must verify; the wrapped key must be at least 33
// bytes, the signature 64 bytes, by a granter in `signers`, over the team-key grant statement;
// the opened key's public key must be the group's. A failed check is `InvalidResponse` and a
// failed opening `Vault` (its error); nothing opened is left behind on any failure.
[[nodiscard]] std::expected<vault::EpochKey, ClientError> unlock_group_key(
    vault::KeyView opening_secret, const GroupJson& group, const KeyWrapJson& grant,
    const vault::TeamKeyHolder& holder, std::uint64_t holder_key_epoch, const SignerKeys& signers);

}  // namespace vorlamen::sync
