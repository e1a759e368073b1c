#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "settings/dialogs/space_dialog.h"
#include "settings/space/loaded_space.h"

namespace vorlamen::settings::space {

// The largest family, counting members and waiting invitations.
inline constexpr std::size_t family_limit = 6;

// What the space still waits for on a member's account, with the action that settles it.
enum class WaitingState : std::uint8_t { Key = 0, Confirm = 1, Group = 2 };

// The member's waiting state as the page shows it: none for a plain member viewer and for the
// viewer's own row. The key counts only for admins and owners; the first that holds wins.
[[nodiscard]] std::optional<WaitingState> waiting_state(const LoadedSpace& space,
                                                        const SpaceMember& member);

// A copy of `members` to keep beside a view: texts, flags and roles copied, each picture shared
// with the original (pictures are never changed once decoded).
[[nodiscard]] std::vector<SpaceMember> clone_people(const std::vector<SpaceMember>& members);

// The members' order on the People tab, as indexes into `space.members`: waiting rows first,
// then the viewer, then by role, then by lower-cased display name (bytes, a prefix first).
[[nodiscard]] std::vector<std::size_t> sort_members(const LoadedSpace& space);

// "1 person", "%{count} people", or "%{count} of 6 people" for a family seen by its managers.
[[nodiscard]] std::string member_card_title(const LoadedSpace& space);

// Members and waiting invitations fill the family.
[[nodiscard]] bool family_full(const LoadedSpace& space) noexcept;

// The number of people who wait for a manager, for the People tab; 0 for a plain member viewer.
[[nodiscard]] std::size_t attention_count(const LoadedSpace& space);

// Whether `viewer` gets a role menu on `member`'s row: owners on every other row, admins on
// admins' and members' rows, nobody on their own.
[[nodiscard]] bool may_change_role(vault::SpaceRole viewer, const SpaceMember& member) noexcept;

// The dialog an owner's pick opens: none for the current role; the password is asked unless an
// admin becomes a member.
[[nodiscard]] std::optional<ChangeRole> choose_role(const SpaceMember& member,
                                                    vault::SpaceRole picked);
// An admin's "Change to Member…": no password.
[[nodiscard]] ChangeRole make_member(const SpaceMember& member);

// What the People tab computes once per applied load or edit.
struct PeopleOrder {
    std::vector<std::size_t> order;
    std::vector<std::optional<WaitingState>> waiting;  // by member index
    std::string title;
};
[[nodiscard]] PeopleOrder people_order(const LoadedSpace& space);

}  // namespace vorlamen::settings::space
