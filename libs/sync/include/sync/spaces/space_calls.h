#pragma once

// The space calls of the account layer. Each runs on the API run time inside `authorized`'s
// two-step form: the request step ends where the server made the change and is repeated only
// when that request itself got 401 "unauthorized"; the sync round after it is the trailing step,
// retried on its own. When that round fails the change still stands: the call succeeds with
// `sync_pending`, writes "vorlamen: the change was made, but the sync after it failed: <error>"
// and asks the program for another round (`SyncHooks::sync_now`, where results are delivered).
// Errors reach callers as `client_error_code` maps them: a locked vault is
// Server("invalid_response"), no network Offline, a second 401 Server("unauthorized").

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "sync/account/account_error.h"
#include "sync/account/account_operations.h"
#include "sync/account/account_service.h"
#include "sync/records/circle_records.h"
#include "sync/records/shared_vault.h"
#include "sync/spaces/space_audit.h"
#include "sync/spaces/spaces.h"
#include "sync/spaces/sync_task.h"
#include "vault/base/transcript.h"
#include "vault/crypto/permissions.h"

namespace vorlamen::sync {

// What every space call works with: the account service, the open vault and the program's sync
// hooks (none in a program without a sync state: then no further round is asked for).
struct SpaceCallContext {
    AccountService& service;
    std::shared_ptr<SharedVault> vault;
    std::shared_ptr<SyncHooks> hooks;
};

// A change the server made; `sync_pending` when the round after it failed.
struct SpaceChange {
    bool sync_pending = false;
    friend bool operator==(const SpaceChange&, const SpaceChange&) = default;
};

// A space or group the server made, with the id it accepted.
struct CreatedCircle {
    vault::IdBytes id{};
    bool sync_pending = false;
    friend bool operator==(const CreatedCircle&, const CreatedCircle&) = default;
};

// `create_space`, then the space read and its everyone group set up (failures dropped), then
// the round.
[[nodiscard]] std::expected<CreatedCircle, AccountErrorKind> create_space(
    const SpaceCallContext& context, std::string_view name, bool family);

// `create_group` (a new id and key in each attempt of its request), then the round.
[[nodiscard]] std::expected<CreatedCircle, AccountErrorKind> create_group(
    const SpaceCallContext& context, const vault::IdBytes& space_id, std::string_view name);

// PATCH with {"name"} (trimmed), then the round.
[[nodiscard]] std::expected<SpaceChange, AccountErrorKind> rename_space(
    const SpaceCallContext& context, const vault::IdBytes& space_id, std::string_view name);

// `set_space_policies`, then the round, after which the cached space carries the rules.
[[nodiscard]] std::expected<SpaceChange, AccountErrorKind> update_space_rules(
    const SpaceCallContext& context, const vault::IdBytes& space_id, const PoliciesJson& rules);

// Re-authentication with `proof` (made beforehand by `with_unlocked_account`, shared by both
// attempts), DELETE of the space, then the round.
[[nodiscard]] std::expected<SpaceChange, AccountErrorKind> delete_space(
    const SpaceCallContext& context, const vault::IdBytes& space_id, const SharedProof& proof);

// DELETE of the account's own membership, then the round.
[[nodiscard]] std::expected<SpaceChange, AccountErrorKind> leave_space(
    const SpaceCallContext& context, const vault::IdBytes& space_id);

// `invite_people` (no round follows). See sync/spaces/space_changes.h on trust on first use.
[[nodiscard]] std::expected<void, AccountErrorKind> send_invitations(
    const SpaceCallContext& context, const vault::IdBytes& space_id, std::string_view email,
    vault::SpaceRole role);

// Accepts (then a round; its failure is logged as "vorlamen: joined the space, but the sync
// after it failed: <error>" and the call still succeeds) or declines (no round).
[[nodiscard]] std::expected<void, AccountErrorKind> answer_invitation(
    const SpaceCallContext& context, const vault::IdBytes& invitation_id, bool accept);

// DELETE of a sent invitation, then the round.
[[nodiscard]] std::expected<SpaceChange, AccountErrorKind> cancel_invitation(
    const SpaceCallContext& context, const vault::IdBytes& space_id,
    const vault::IdBytes& invitation_id);

// `grant_member_space_key`: the space's current key for a member at the member's current role.
[[nodiscard]] std::expected<void, AccountErrorKind> give_member_access(
    const SpaceCallContext& context, const vault::IdBytes& space_id,
    const vault::IdBytes& member_id);

// A round first (its failure ends the call, nothing sent), then `set_group_member` with the
// member role.
[[nodiscard]] std::expected<void, AccountErrorKind> put_group_member(
    const SpaceCallContext& context, const vault::IdBytes& group_id, const vault::IdBytes& user_id);

// `confirm_member` (no round follows).
[[nodiscard]] std::expected<void, AccountErrorKind> confirm_member(const SpaceCallContext& context,
                                                                   const vault::IdBytes& space_id,
                                                                   const vault::IdBytes& member_id);

// DELETE of an outside person's grants on the space's items, then the round.
[[nodiscard]] std::expected<SpaceChange, AccountErrorKind> remove_outside_person(
    const SpaceCallContext& context, const vault::IdBytes& space_id, const vault::IdBytes& user_id);

// PATCH of a group's name (trimmed), then the round.
[[nodiscard]] std::expected<SpaceChange, AccountErrorKind> rename_group(
    const SpaceCallContext& context, const vault::IdBytes& group_id, std::string_view name);

// DELETE of a group, then the round.
[[nodiscard]] std::expected<SpaceChange, AccountErrorKind> delete_group(
    const SpaceCallContext& context, const vault::IdBytes& group_id);

// A member's role set to `role` (`set_member_role`), re-authenticated with `proof` when one is
// given (made beforehand by `with_unlocked_account`, shared by both attempts; the page asks for
// the password when the member is an owner or the new role is admin or owner), then the round.
[[nodiscard]] std::expected<SpaceChange, AccountErrorKind> set_member_role(
    const SpaceCallContext& context, const vault::IdBytes& space_id,
    const vault::IdBytes& member_id, vault::SpaceRole role, const SharedProof& proof = nullptr);

// A round first (its failure ends the call, nothing sent), then `remove_member` (the person out
// with the next keys of the circles they could open), then the round.
[[nodiscard]] std::expected<SpaceChange, AccountErrorKind> remove_member(
    const SpaceCallContext& context, const vault::IdBytes& space_id, const vault::IdBytes& user_id);

// A member's removal as the space page asks for it; `items_known` when the member's items were
// read before the removal, `item_count` their number.
struct RemovedPerson {
    bool items_known = false;
    std::uint64_t item_count = 0;
    bool sync_pending = false;
    friend bool operator==(const RemovedPerson&, const RemovedPerson&) = default;
};

// Unless `skip_items` (an admin or owner, who holds every item through the space key): the
// member's items read (`member_items`; a failure only leaves the count unknown); then
// `remove_member`. Its error is the call's.
[[nodiscard]] std::expected<RemovedPerson, AccountErrorKind> remove_person(
    const SpaceCallContext& context, const vault::IdBytes& space_id, const vault::IdBytes& user_id,
    bool skip_items);

// `create_group`, then, when `person` is given, `add_to_group` for it. When the creation
// succeeded and the adding failed, the group stays made and the adding's error is returned.
[[nodiscard]] std::expected<CreatedCircle, AccountErrorKind> new_group(
    const SpaceCallContext& context, const vault::IdBytes& space_id, std::string_view name,
    const std::optional<vault::IdBytes>& person = std::nullopt);

// `put_group_member`: a person put in a group as a member.
[[nodiscard]] std::expected<void, AccountErrorKind> add_to_group(const SpaceCallContext& context,
                                                                 const vault::IdBytes& group_id,
                                                                 const vault::IdBytes& user_id);

// A round first (its failure ends the call, nothing sent), then `remove_from_group` (the group's
// next key for the others, sent with the removal). No round follows.
[[nodiscard]] std::expected<void, AccountErrorKind> remove_from_group(
    const SpaceCallContext& context, const vault::IdBytes& group_id, const vault::IdBytes& user_id);

// The reads: the space in full, its outside people, one page of its log, a member's items.
[[nodiscard]] std::expected<SpaceDetail, AccountErrorKind> fetch_space_call(
    const SpaceCallContext& context, const vault::IdBytes& space_id);
[[nodiscard]] std::expected<std::vector<OutsidePerson>, AccountErrorKind> fetch_outside_people(
    const SpaceCallContext& context, const vault::IdBytes& space_id);
[[nodiscard]] std::expected<AuditListJson, AccountErrorKind> fetch_audit_events(
    const SpaceCallContext& context, const vault::IdBytes& space_id, const AuditQuery& query);
[[nodiscard]] std::expected<std::vector<MemberItem>, AccountErrorKind> member_items(
    const SpaceCallContext& context, const vault::IdBytes& space_id, const vault::IdBytes& user_id);

}  // namespace vorlamen::sync
