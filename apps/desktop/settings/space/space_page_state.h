#pragma once

#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "settings/core/settings_state.h"
#include "settings/space/activity_log.h"
#include "settings/space/invite_chips.h"
#include "settings/space/loaded_space.h"
#include "settings/space/people_order.h"
#include "settings/space/space_notices.h"
#include "sync/account/account_error.h"
#include "sync/records/circle_records.h"

namespace vorlamen::settings::space {

struct Loading {};
struct Failed {};
using SpaceLoad = std::variant<Loading, LoadedSpace, Failed>;

// The page of one space. The summary (name, kind, viewer's role) comes from the spaces list
// until the space loads, and from each applied load after.
struct SpacePageState {
    vault::IdBytes space_id{};
    std::string name;
    bool family = false;
    vault::SpaceRole role = vault::SpaceRole::Member;
    SpaceLoad load = Loading{};
    std::optional<SpaceNotice> notice;
    SpaceTab tab = SpaceTab::People;
    std::vector<vault::IdBytes> busy_ids;
    // The invite dialog's chips, and the role the invited join with (admin or member).
    InviteChips invite_chips;
    vault::SpaceRole invite_role = vault::SpaceRole::Member;
    // Worked out whenever the loaded space changes, not on every draw.
    PeopleOrder people;
    // Raised by every change of what the tab content shows.
    std::uint64_t revision = 0;
    ActivityLog activity;
    // The group whose add field is open, and its highlighted suggestion.
    std::optional<vault::IdBytes> group_field;
    std::uint64_t group_suggestion = 0;

    // Every result checks this against the space it was started for.
    [[nodiscard]] bool shows(const vault::IdBytes& id) const noexcept { return id == space_id; }
    [[nodiscard]] const LoadedSpace* loaded() const noexcept {
        return std::get_if<LoadedSpace>(&load);
    }
    [[nodiscard]] LoadedSpace* loaded() noexcept { return std::get_if<LoadedSpace>(&load); }
};

// The role and kind the tabs follow: the loaded ones, else the summary's.
[[nodiscard]] std::vector<SpaceTab> page_tabs(const SpacePageState& page);
[[nodiscard]] std::size_t page_attention_count(const SpacePageState& page);

// A load's end for the space `loaded_id`. Success replaces what the page holds and updates the
// summary, falling back to People when the chosen tab is no longer there; failure marks a page
// that had nothing loaded as failed and leaves a loaded one as it is. A page that shows another
// space is left alone. True when the page changed.
bool apply_space_load(SpacePageState& page, const vault::IdBytes& loaded_id,
                      std::expected<LoadedSpace, sync::AccountErrorKind> result);

// Writes one rule into the loaded space, from the three flags after `setter` ran; gives the
// policies to send, or none when nothing is loaded. `previous` receives the flags before.
[[nodiscard]] std::optional<sync::PoliciesJson> set_space_rule(
    SpacePageState& page, void (*setter)(std::array<std::uint8_t, 3>&, bool), bool on,
    sync::PoliciesJson& previous);

// Puts back the rules a failed change replaced, when the page still shows that space loaded.
void restore_space_rules(SpacePageState& page, const vault::IdBytes& space_id,
                         const sync::PoliciesJson& previous);

}  // namespace vorlamen::settings::space
