#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "account/texts/instant.h"
#include "sync/spaces/spaces.h"
#include "vault/base/transcript.h"
#include "vault/crypto/permissions.h"

class QImage;

namespace vorlamen::settings::space {

// A decoded avatar, shared by every copy of the member it belongs to.
using Picture = std::shared_ptr<const QImage>;

// The order roles take on the page: owner 0, admin 1, member 2. Also the byte the role labels
// read.
[[nodiscard]] constexpr std::uint8_t page_rank(vault::SpaceRole role) noexcept {
    switch (role) {
        case vault::SpaceRole::Owner:
            return 0;
        case vault::SpaceRole::Admin:
            return 1;
        case vault::SpaceRole::Member:
            break;
    }
    return 2;
}

[[nodiscard]] constexpr bool manages(vault::SpaceRole role) noexcept {
    return role != vault::SpaceRole::Member;
}

struct SpaceMember {
    std::string email;
    std::optional<std::string> name;
    vault::IdBytes user_id{};
    Picture avatar;
    bool is_self = false;
    bool needs_space_key = false;
    bool confirmed = false;
    // A plain member in no group whose items read came back empty; only for a managing viewer.
    bool sees_nothing = false;
    vault::SpaceRole role = vault::SpaceRole::Member;
};

struct SpaceGroup {
    std::string name;
    std::vector<vault::IdBytes> member_ids;
    vault::IdBytes group_id{};
};

struct SentInvitation {
    std::optional<Instant> expires_at;  // none when the server's text does not parse
    std::string email;
    vault::IdBytes invitation_id{};
    vault::SpaceRole role = vault::SpaceRole::Member;
};

struct OutsidePerson {
    std::string email;
    vault::IdBytes user_id{};
    std::uint64_t item_count = 0;
};

struct LoadedSpace {
    std::string name;
    std::vector<SpaceMember> members;
    std::vector<SpaceGroup> groups;
    std::vector<SentInvitation> invitations;
    std::vector<OutsidePerson> outside;
    bool family = false;
    bool confirm_members = false;
    bool member_export = false;
    bool default_to_space = false;
    vault::SpaceRole viewer_role = vault::SpaceRole::Member;
};

// The side reads a space's load starts after its detail came: every member's avatar with a
// version, the items of each plain member in no group (not the viewer), and the outside people,
// the last two only for a viewer who manages the space.
struct SideReads {
    std::vector<std::pair<vault::IdBytes, std::uint64_t>> avatars;
    std::vector<vault::IdBytes> member_checks;
    bool outside = false;
};

[[nodiscard]] SideReads side_reads(const sync::SpaceDetail& detail, const vault::IdBytes& viewer);

// What the side reads gave, collected in the order they were started.
struct SideResults {
    std::vector<std::pair<vault::IdBytes, Picture>> avatars;  // a later one for an id wins
    std::vector<vault::IdBytes> see_nothing;                  // members whose items read was empty
    std::vector<sync::OutsidePerson> outside;
};

// The page's record of a loaded space, from the detail and its side results; `viewer` is the
// signed-in person's id (all zero when unknown, so nobody is the viewer).
[[nodiscard]] LoadedSpace build_loaded_space(const sync::SpaceDetail& detail,
                                             const SideResults& results,
                                             const vault::IdBytes& viewer);

// A member's name, or the e-mail when there is none.
[[nodiscard]] const std::string& display_name(const SpaceMember& member) noexcept;

}  // namespace vorlamen::settings::space
