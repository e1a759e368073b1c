/*
 * Fetches a space, or the outside people of a space, and turns the raw answer into checked values.
 * Identities are verified and remembered in the vault's store, and the space entry is built with
 * the signer keys loaded from that store. Network calls come first and the vault is locked after
 * them, so a slow server does not keep others waiting. How strict a check is depends on the part:
 * an unverified person or unknown permission is dropped, while an unknown member role fails the
 * whole fetch.
 */
#include "sync/spaces/spaces.h"

#include <algorithm>
#include <set>
#include <utility>

#include "space_specs.h"
#include "sync/client/answer.h"
#include "sync/records/identities.h"
#include "sync/records/people.h"
#include "vault/store/people_rows.h"

namespace vorlamen::sync {
namespace {

// Whether a remembered member stands with a change the user has not settled.
std::expected<bool, ClientError> has_unsettled_change(vault::VaultStore& store,
                                                      const vault::IdBytes& id) {
    auto contact = vault::read_contact(store, id);
    if (!contact) {
        return std::unexpected(ClientError(std::move(contact.error())));
    }
    // The first test guards the second: someone without a contact row counts as having no change.
    return *contact && (*contact)->changed.has_value();
}

// The members that verify, remembered on first use; an unknown role refuses the whole space.
std::expected<std::vector<SpaceMember>, ClientError> checked_members(
    vault::VaultStore& store, std::vector<MemberJson>& members) {
    std::vector<SpaceMember> kept;
    kept.reserve(members.size());
    for (MemberJson& member : members) {
        // A member who does not verify is left out without an error, so the result can be shorter
        // than the server's list.
        auto person = verify_identity(std::move(member.person));
        if (!person) {
            continue;
        }
        auto status = remember_person_identity(store, *person);
        if (!status) {
            return std::unexpected(ClientError(std::move(status.error())));
        }
        const std::optional<vault::SpaceRole> role = vault::parse_space_role(member.role);
        if (!role) {
            return std::unexpected(ClientError::InvalidResponse{});
        }
        // The status tells of this answer alone. A change noticed earlier and still open shows up
        // only in the contact row, so that is read whenever the status is not Changed.
        bool changed = *status == IdentityStatus::Changed;
        if (!changed) {
            auto unsettled = has_unsettled_change(store, person->id);
            if (!unsettled) {
                return std::unexpected(std::move(unsettled.error()));
            }
            changed = *unsettled;
        }
        // A changed member stays in the list with the flag set, so the caller can show it, whereas
        // an invitation from a changed inviter is dropped.
        kept.push_back(SpaceMember{person->id, std::move(person->email), std::move(person->name),
                                   person->avatar_version, *role, member.confirmed,
                                   member.needs_space_key, changed});
    }
    return kept;
}

}  // namespace

// Also the stem for longer paths, such as "/items" and "/outside", which callers append.
std::string space_path(const vault::IdBytes& space_id) {
    return "v1/spaces/" + uuid_text(space_id);
}

std::expected<SpaceDetail, ClientError> fetch_space(const ApiClient& client, std::string_view token,
                                                    SharedVault& vault,
                                                    const vault::IdBytes& space_id,
                                                    std::stop_token cancel) {
    auto request = client.authorized_request(Method::Get, space_path(space_id), token);
    if (!request) {
        return std::unexpected(std::move(request.error()));
    }
    auto answer = detail::send_for_record<SpaceDetailJson>(client, *request,
                                                           detail::space_detail_json_spec, cancel);
    if (!answer) {
        return std::unexpected(std::move(answer.error()));
    }
    // Gathers everyone whose keys may be needed: who signed the space, who wrapped its key, if
    // there is one, and each member. The set folds repeats, so a signer who is also a member is
    // asked for once.
    std::set<vault::IdBytes> people{answer->space.signed_by};
    if (answer->space.key) {
        people.insert(answer->space.key->wrapped_by);
    }
    for (const MemberJson& member : answer->members) {
        people.insert(member.person.id);
    }
    if (auto fetched = fetch_unknown_people(vault, client, token, people, cancel); !fetched) {
        return std::unexpected(std::move(fetched.error()));
    }

    auto guard = vault.lock();
    if (!guard) {
        return std::unexpected(std::move(guard.error()));
    }
    SpaceDetail detail;
    // Done before the signer keys are loaded, so that those reflect the identities just checked.
    auto members = checked_members(guard->store(), answer->members);
    if (!members) {
        return std::unexpected(std::move(members.error()));
    }
    detail.members = std::move(*members);
    auto signers = load_signer_keys(guard->store());
    if (!signers) {
        return std::unexpected(std::move(signers.error()));
    }
    auto entry = make_space_entry(answer->space, *signers);
    // The reason for the refusal is dropped: whatever is wrong with the entry, the caller sees an
    // invalid answer.
    if (!entry) {
        return std::unexpected(ClientError::InvalidResponse{});
    }
    detail.space = std::move(*entry);
    for (const GroupDetailJson& group : answer->groups) {
        detail.groups.push_back(group_from_json(group));
    }
    if (answer->everyone) {
        detail.everyone = group_from_json(*answer->everyone);
    }
    // An invitation with an unknown role is skipped, and the rest of the space is still returned.
    for (SentInvitationJson& invitation : answer->invitations) {
        if (const auto role = vault::parse_space_role(invitation.role)) {
            detail.invitations.push_back(SentInvitation{invitation.id, std::move(invitation.email),
                                                        *role, std::move(invitation.expires_at)});
        }
    }
    return detail;
}

// Returns copies, in their order, of the members whose role is anything but Member and who are not
// in `leave_out`. If A and B hold such roles, C is a plain Member and `leave_out` is {A}, the
// result is B.
std::vector<SpaceMember> other_flagged_members(std::span<const SpaceMember> members,
                                               std::span<const vault::IdBytes> leave_out) {
    std::vector<SpaceMember> flagged;
    for (const SpaceMember& member : members) {
        if (member.role != vault::SpaceRole::Member &&
            std::find(leave_out.begin(), leave_out.end(), member.user_id) == leave_out.end()) {
            flagged.push_back(member);
        }
    }
    return flagged;
}

std::expected<std::vector<OutsidePerson>, ClientError> fetch_outside_people(
    const ApiClient& client, std::string_view token, SharedVault& vault,
    const vault::IdBytes& space_id, std::stop_token cancel) {
    auto request = client.authorized_request(Method::Get, space_path(space_id) + "/outside", token);
    if (!request) {
        return std::unexpected(std::move(request.error()));
    }
    // The token is moved because this is its last use; cancelling has no effect on the checks that
    // follow.
    auto answer = detail::send_for_record<OutsideListJson>(
        client, *request, detail::outside_list_json_spec, std::move(cancel));
    if (!answer) {
        return std::unexpected(std::move(answer.error()));
    }
    auto guard = vault.lock();
    if (!guard) {
        return std::unexpected(std::move(guard.error()));
    }
    std::vector<OutsidePerson> people;
    for (OutsideJson& outside : answer->outside) {
        auto person = verify_identity(std::move(outside.person));
        if (!person) {
            continue;
        }
        if (auto status = remember_person_identity(guard->store(), *person); !status) {
            return std::unexpected(ClientError(std::move(status.error())));
        }
        OutsidePerson kept{std::move(person->email), {}, person->id};
        for (const OutsideItemJson& item : outside.items) {
            // An unknown permission costs only that item. The person is kept even if no items
            // remain.
            if (const auto permission = vault::parse_item_permission(item.permission)) {
                kept.items.push_back(OutsideItem{item.item_id, *permission});
            }
        }
        people.push_back(std::move(kept));
    }
    return people;
}

}  // namespace vorlamen::sync
