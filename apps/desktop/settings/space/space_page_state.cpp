/*
 * Keeps the derived parts of a space page in step with its data: a load or a rule change that
 * lands also recomputes the people order and raises the revision. A rule change shows at once:
 * `set_space_rule` hands the earlier rules out through `previous`, and `restore_space_rules` takes
 * them back if the change fails. Load results and restores carry the space they belong to, so a
 * late one for another space changes nothing.
 */
#include "settings/space/space_page_state.h"

#include <algorithm>

#include "settings/space/space_tabs.h"

namespace vorlamen::settings::space {
namespace {

sync::PoliciesJson rules_of(const LoadedSpace& space) {
    return {.confirm_members = space.confirm_members,
            .member_export = space.member_export,
            .default_to_space = space.default_to_space};
}

void write_rules(LoadedSpace& space, const sync::PoliciesJson& rules) {
    space.confirm_members = rules.confirm_members;
    space.member_export = rules.member_export;
    space.default_to_space = rules.default_to_space;
}

}  // namespace

std::vector<SpaceTab> page_tabs(const SpacePageState& page) {
    if (const LoadedSpace* loaded = page.loaded()) {
        return visible_tabs(loaded->viewer_role, loaded->family);
    }
    return visible_tabs(page.role, page.family);
}

std::size_t page_attention_count(const SpacePageState& page) {
    const LoadedSpace* loaded = page.loaded();
    return loaded != nullptr ? attention_count(*loaded) : 0;
}

bool apply_space_load(SpacePageState& page, const vault::IdBytes& loaded_id,
                      std::expected<LoadedSpace, sync::AccountErrorKind> result) {
    if (!page.shows(loaded_id)) {
        return false;
    }
    if (!result) {
        if (page.loaded() != nullptr) {
            return false;
        }
        page.load = Failed{};
        ++page.revision;
        return true;
    }
    page.name = result->name;
    page.family = result->family;
    page.role = result->viewer_role;
    // Has to run before the move below, which leaves `result` without its lists.
    page.people = people_order(*result);
    page.load = std::move(*result);
    ++page.revision;
    // Reads the role and kind from the space just stored, so a viewer whose role changed loses
    // tabs here.
    const auto tabs = page_tabs(page);
    if (std::ranges::find(tabs, page.tab) == tabs.end()) {
        page.tab = SpaceTab::People;
    }
    return true;
}

std::optional<sync::PoliciesJson> set_space_rule(SpacePageState& page,
                                                 void (*setter)(std::array<std::uint8_t, 3>&, bool),
                                                 bool on, sync::PoliciesJson& previous) {
    LoadedSpace* loaded = page.loaded();
    if (loaded == nullptr || setter == nullptr) {
        return std::nullopt;
    }
    // Written only once a space is known to be loaded; on an empty return `previous` is untouched.
    previous = rules_of(*loaded);
    // The order is the contract with the setters: 0 confirm_members, 1 member_export, 2
    // default_to_space. A setter that writes index 1 changes member_export alone.
    std::array<std::uint8_t, 3> flags{static_cast<std::uint8_t>(previous.confirm_members),
                                      static_cast<std::uint8_t>(previous.member_export),
                                      static_cast<std::uint8_t>(previous.default_to_space)};
    setter(flags, on);
    const sync::PoliciesJson rules{.confirm_members = flags[0] != 0,
                                   .member_export = flags[1] != 0,
                                   .default_to_space = flags[2] != 0};
    write_rules(*loaded, rules);
    page.people = people_order(*loaded);  // the confirmation rule changes who waits
    ++page.revision;
    return rules;
}

void restore_space_rules(SpacePageState& page, const vault::IdBytes& space_id,
                         const sync::PoliciesJson& previous) {
    LoadedSpace* loaded = page.loaded();
    if (!page.shows(space_id) || loaded == nullptr) {
        return;
    }
    write_rules(*loaded, previous);
    page.people = people_order(*loaded);
    ++page.revision;
}

}  // namespace vorlamen::settings::space
