#pragma once

// Reading one space in full and the people outside it, with every identity the answers name
// verified and trusted on first use (see sync/records/identities.h: a changed identity is recorded
// and marked, never used to wrap a key).

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "sync/client/api_client.h"
#include "sync/client/client_error.h"
#include "sync/keys/circle_entries.h"
#include "sync/records/circle_records.h"
#include "sync/records/shared_vault.h"
#include "sync/spaces/space_records.h"
#include "vault/base/transcript.h"
#include "vault/crypto/permissions.h"

namespace vorlamen::sync {

// A member of a space whose identity verified.
struct SpaceMember {
    vault::IdBytes user_id{};
    std::string email;
    std::optional<std::string> name;
    std::optional<std::uint64_t> avatar_version;
    vault::SpaceRole role = vault::SpaceRole::Member;
    bool confirmed = false;
    bool needs_space_key = false;
    // The server now shows other keys than the ones first trusted, and the user has not settled it.
    bool identity_changed = false;
    friend bool operator==(const SpaceMember&, const SpaceMember&) = default;
};

// An invitation the space sent, with one of the three roles.
struct SentInvitation {
    vault::IdBytes id{};
    std::string email;
    vault::SpaceRole role = vault::SpaceRole::Member;
    std::string expires_at;  // as the server sent it
    friend bool operator==(const SentInvitation&, const SentInvitation&) = default;
};

struct SpaceDetail {
    SpaceEntry space;
    std::vector<SpaceMember> members;  // answer order, members whose identity failed left out
    std::vector<GroupDetail> groups;
    std::optional<GroupDetail> everyone;
    std::vector<SentInvitation> invitations;  // answer order, unknown roles left out
    friend bool operator==(const SpaceDetail&, const SpaceDetail&) = default;
};

// "v1/spaces/<id>", the id as 36 lower-case characters.
[[nodiscard]] std::string space_path(const vault::IdBytes& space_id);

// GET the space with the session token. The people it names (the key's signer, the account's
// grant's granter, every member) that the vault does not know are fetched first
// (`fetch_unknown_people`, whose error is returned). Then, under one hold of the vault lock:
// each member whose identity fails its checks is left out; the others are remembered on first use
// (a store failure is returned) and marked `identity_changed` while a recorded change of theirs
// stands; a member role other than exactly "member", "admin" or "owner" fails the fetch with
// `InvalidResponse` (the members remembered before it stay stored); the space's public key must
// verify under its signer's trusted key (else `InvalidResponse`); groups keep only members of
// the two group roles; sent invitations only the three space roles.
// 204 or an answer that is not a space detail is `InvalidResponse` with nothing stored, another
// status `Api`, no answer `Network`, a closed vault `Closed`.
[[nodiscard]] std::expected<SpaceDetail, ClientError> fetch_space(const ApiClient& client,
                                                                  std::string_view token,
                                                                  SharedVault& vault,
                                                                  const vault::IdBytes& space_id,
                                                                  std::stop_token cancel = {});

// The members flagged admin or owner, in order, without the ids in `leave_out`.
[[nodiscard]] std::vector<SpaceMember> other_flagged_members(
    std::span<const SpaceMember> members, std::span<const vault::IdBytes> leave_out);

struct OutsideItem {
    vault::IdBytes item_id{};
    vault::ItemPermission permission = vault::ItemPermission::View;
    friend bool operator==(const OutsideItem&, const OutsideItem&) = default;
};

// A person who is not a member but holds items of the space.
struct OutsidePerson {
    std::string email;
    std::vector<OutsideItem> items;  // answer order, unknown permissions left out
    vault::IdBytes user_id{};
    friend bool operator==(const OutsidePerson&, const OutsidePerson&) = default;
};

// GET "v1/spaces/<id>/outside" with the session token; under one hold of the vault lock each
// person whose identity fails its checks is left out and the others remembered on first use (a
// store failure is returned, those before it staying stored); "view" and "fill" read as view,
// "edit" as edit, "manage" as manage, other permissions left out. 204 or an answer that is not an
// outside list is `InvalidResponse`, another status `Api`, no answer `Network`.
[[nodiscard]] std::expected<std::vector<OutsidePerson>, ClientError> fetch_outside_people(
    const ApiClient& client, std::string_view token, SharedVault& vault,
    const vault::IdBytes& space_id, std::stop_token cancel = {});

}  // namespace vorlamen::sync
