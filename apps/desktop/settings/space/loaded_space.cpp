/*
 * Works in two steps around a space's load. side_reads goes through the detail and lists the
 * further reads to start; build_loaded_space then joins that detail with what those reads gave
 * into the one record the page draws from. Both should get the same detail and viewer id, since
 * results are matched to members by user id. Nothing is kept here between calls.
 */
#include "settings/space/loaded_space.h"

#include <algorithm>

namespace vorlamen::settings::space {
namespace {

bool in_any_group(const sync::SpaceDetail& detail, const vault::IdBytes& user) {
    return std::ranges::any_of(detail.groups, [&](const sync::GroupDetail& group) {
        return std::ranges::any_of(group.members,
                                   [&](const sync::GroupMember& m) { return m.user_id == user; });
    });
}

}  // namespace

// For an owner viewing a space with an admin, a member in a group and a member in none,
// member_checks gets just the last of them, while avatars gets whoever has a version. `outside` is
// set for a managing viewer even when member_checks stays empty.
SideReads side_reads(const sync::SpaceDetail& detail, const vault::IdBytes& viewer) {
    SideReads reads;
    for (const auto& member : detail.members) {
        if (member.avatar_version) {
            reads.avatars.emplace_back(member.user_id, *member.avatar_version);
        }
    }
    if (!manages(detail.space.role)) {
        return reads;
    }
    for (const auto& member : detail.members) {
        if (member.user_id == viewer || member.role != vault::SpaceRole::Member ||
            in_any_group(detail, member.user_id)) {
            continue;
        }
        reads.member_checks.push_back(member.user_id);
    }
    reads.outside = true;
    return reads;
}

LoadedSpace build_loaded_space(const sync::SpaceDetail& detail, const SideResults& results,
                               const vault::IdBytes& viewer) {
    LoadedSpace loaded;
    loaded.name = detail.space.name;
    loaded.family = detail.space.family;
    loaded.confirm_members = detail.space.confirm_members;
    loaded.member_export = detail.space.member_export;
    loaded.default_to_space = detail.space.default_to_space;
    loaded.viewer_role = detail.space.role;
    const bool managing = manages(detail.space.role);
    loaded.members.reserve(detail.members.size());
    for (const auto& member : detail.members) {
        SpaceMember record;
        record.email = member.email;
        record.name = member.name;
        record.user_id = member.user_id;
        // There is no break after a match, so that the last picture for an id stays. A null
        // picture is skipped and cannot wipe one found earlier; without a match the avatar stays
        // null.
        for (const auto& [id, picture] : results.avatars) {
            if (id == member.user_id && picture) {
                record.avatar = picture;
            }
        }
        record.is_self = member.user_id == viewer;
        record.needs_space_key = member.needs_space_key;
        record.confirmed = member.confirmed;
        // Testing `managing` again keeps the flag false for a plain member viewer whatever the
        // results hold.
        record.sees_nothing = managing && std::ranges::find(results.see_nothing, member.user_id) !=
                                              results.see_nothing.end();
        record.role = member.role;
        loaded.members.push_back(std::move(record));
    }
    for (const auto& group : detail.groups) {
        SpaceGroup record{.name = group.name, .member_ids = {}, .group_id = group.id};
        for (const auto& m : group.members) {
            record.member_ids.push_back(m.user_id);
        }
        loaded.groups.push_back(std::move(record));
    }
    for (const auto& invitation : detail.invitations) {
        loaded.invitations.push_back({.expires_at = parse_offset_date_time(invitation.expires_at),
                                      .email = invitation.email,
                                      .invitation_id = invitation.id,
                                      .role = invitation.role});
    }
    if (managing) {
        for (const auto& person : results.outside) {
            loaded.outside.push_back({.email = person.email,
                                      .user_id = person.user_id,
                                      .item_count = person.items.size()});
        }
    }
    return loaded;
}

// The reference points into `member`, so it holds only while that member lives unchanged; keep a
// copy for anything longer.
const std::string& display_name(const SpaceMember& member) noexcept {
    return member.name ? *member.name : member.email;
}

}  // namespace vorlamen::settings::space
