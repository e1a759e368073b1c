#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "vault/base/transcript.h"
#include "vault/crypto/permissions.h"

// The dialogs of the page of one space: which one is open and what it concerns. The settings
// window holds the value in its one dialog slot; the space page draws and submits it.
namespace vorlamen::settings::space {

struct Invite {
    friend bool operator==(const Invite&, const Invite&) = default;
};
struct RenameSpace {
    friend bool operator==(const RenameSpace&, const RenameSpace&) = default;
};
struct LeaveSpace {
    std::string space_name;
    friend bool operator==(const LeaveSpace&, const LeaveSpace&) = default;
};
// The viewer may not leave yet: the only person (`alone`), else the only owner.
struct BeforeLeaving {
    bool alone = false;
    friend bool operator==(const BeforeLeaving&, const BeforeLeaving&) = default;
};
struct DeleteSpace {
    std::string space_name;
    friend bool operator==(const DeleteSpace&, const DeleteSpace&) = default;
};
struct ChangeRole {
    std::string name;
    vault::IdBytes user_id{};
    bool ask_password = false;
    vault::SpaceRole role = vault::SpaceRole::Member;
    friend bool operator==(const ChangeRole&, const ChangeRole&) = default;
};
struct RemovePerson {
    std::string name;
    vault::IdBytes user_id{};
    friend bool operator==(const RemovePerson&, const RemovePerson&) = default;
};
// A person to put in the new group, or none.
struct NewGroup {
    std::optional<vault::IdBytes> user_id;
    friend bool operator==(const NewGroup&, const NewGroup&) = default;
};
struct RenameGroup {
    std::string group_name;
    vault::IdBytes group_id{};
    friend bool operator==(const RenameGroup&, const RenameGroup&) = default;
};
struct DeleteGroup {
    std::string group_name;
    vault::IdBytes group_id{};
    friend bool operator==(const DeleteGroup&, const DeleteGroup&) = default;
};
// `confirming`: the viewer confirms that person; false when the viewer waits to be confirmed.
struct CompareCode {
    std::string name;
    std::vector<std::string> code_groups;
    vault::IdBytes user_id{};
    bool confirming = false;
    friend bool operator==(const CompareCode&, const CompareCode&) = default;
};
struct RemoveOutside {
    std::string email;
    vault::IdBytes user_id{};
    friend bool operator==(const RemoveOutside&, const RemoveOutside&) = default;
};

using SpaceDialog =
    std::variant<Invite, RenameSpace, LeaveSpace, BeforeLeaving, DeleteSpace, ChangeRole,
                 RemovePerson, NewGroup, RenameGroup, DeleteGroup, CompareCode, RemoveOutside>;

}  // namespace vorlamen::settings::space
