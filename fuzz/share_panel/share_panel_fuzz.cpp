// The share panel's arithmetic over an arbitrary access answer, stored groups, typed text and
// key script: every run ends normally; the share list leaves out the account and deleted
// people and keeps each grantee's id; suggestions point into their own list with ranges on
// character boundaries and never offer a granted group; a name two ids claim never resolves;
// selections and menu highlights stay in range. The share list is exactly, in order, the Space
// at the everyone level, each group (its name, level and id) and each person left (name,
// address, level and id, limited to edit only when the answer says it is no member).
//
// Input: a flag byte (bit 0: the item is in a space, bit 1: its everyone group is stored, bit 2:
// the space has a level), a group count byte (at most 16) and that many (id byte, level byte,
// sized name), a people count byte (at most 16) and that many (id byte, flags byte, sized
// e-mail, sized name), a stored-group count byte (at most 16) and that many (id byte, sized
// name), a sized typed text, then a key script to the end.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "command/details/share/share_panel.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "vault/base/unicode.h"

namespace {

using namespace vorlamen;
using namespace vorlamen::command::details;
using vorlamen::fuzz::require;

vault::IdBytes id_of(std::uint8_t n) {
    vault::IdBytes id{};
    id.fill(n);
    return id;
}

vault::ItemPermission level_of(std::uint8_t b) {
    return static_cast<vault::ItemPermission>(b % 3);
}

bool on_boundary(std::string_view text, std::size_t at) {
    return at == text.size() || (static_cast<unsigned char>(text[at]) & 0xc0) != 0x80;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const std::uint8_t flags = input.byte();
    sync::ItemAccess answer;
    if ((flags & 1) != 0) {
        answer.owner_space = id_of(1);
    }
    if ((flags & 4) != 0) {
        answer.everyone_level = level_of(flags >> 3);
    }
    answer.groups.resize(input.byte() % 17);
    for (auto& group : answer.groups) {
        group.group_id = id_of(input.byte());
        group.level = level_of(input.byte());
        group.name = std::string(input.sized_text());
    }
    answer.people.resize(input.byte() % 17);
    std::size_t listed = 0;
    for (auto& person : answer.people) {
        person.user_id = id_of(input.byte());
        const std::uint8_t p = input.byte();
        person.is_self = (p & 1) != 0;
        person.deleted = (p & 2) != 0;
        if ((p & 4) != 0) {
            person.member = (p & 8) != 0;
        }
        person.level = level_of(p >> 4);
        person.email = std::string(input.sized_text());
        if (const std::string_view name = input.sized_text(); !name.empty()) {
            person.name = std::string(name);
        }
        listed += person.is_self || person.deleted ? 0 : 1;
    }
    std::optional<SpaceGroups> space;
    if (answer.owner_space) {
        space.emplace();
        space->name = "Team";
        space->key_ring_loaded = (flags & 2) != 0;
        space->everyone_id = id_of(0);
        space->groups.resize(input.byte() % 17);
        for (auto& group : space->groups) {
            group.id = id_of(input.byte());
            group.name = std::string(input.sized_text());
        }
    }
    const std::string typed(input.sized_text());

    ShareNames names;
    const ShareAccess access = build_share_access(answer, space, names);
    require(access.grantees.size() ==
            answer.groups.size() + listed + (answer.everyone_level ? 1 : 0));
    for (const auto& row : access.grantees) {
        const bool space_id = space.has_value() && space->key_ring_loaded;
        require(row.kind == backup::ShareRow::Kind::Space ? row.id.has_value() == space_id
                                                          : row.id.has_value());
        // A key claimed by two ids resolves to nothing; one id resolves to itself.
        if (row.kind != backup::ShareRow::Kind::Space) {
            const std::string key = backup::share_row_key(row);
            const auto found = names.find(key);
            require(found ? *found == *row.id : names.ambiguous(key));
        }
    }

    std::vector<backup::ShareRow> expected;
    if (answer.everyone_level) {
        expected.push_back(
            {backup::ShareRow::Kind::Space,
             {},
             {},
             false,
             *answer.everyone_level,
             space && space->key_ring_loaded ? std::optional(space->everyone_id) : std::nullopt});
    }
    for (const auto& group : answer.groups) {
        expected.push_back({backup::ShareRow::Kind::Group, group.name, group.name, false,
                            group.level, group.group_id});
    }
    for (const auto& person : answer.people) {
        if (!person.is_self && !person.deleted) {
            expected.push_back({backup::ShareRow::Kind::Person, person.name.value_or(""),
                                person.email, person.member == std::optional(false), person.level,
                                person.user_id});
        }
    }
    require(access.grantees == expected);

    DetailsShareSheet sheet;
    sheet.invitations.resize(input.byte() % 4);
    const ShareSuggestionList list =
        current_share_suggestions(&sheet, &access, typed, "Everyone in the space");
    require(list.empty() || access.space_name.has_value());
    for (const auto& item : list.items) {
        const auto within = [&](const auto& candidates) {
            return item.candidate >= candidates.data() &&
                   item.candidate < candidates.data() + candidates.size();
        };
        require(within(list.candidates) || within(access.open_groups));
        const std::string& label = item.candidate->label;
        require(item.begin <= item.end && item.end <= label.size());
        require(on_boundary(label, item.begin) && on_boundary(label, item.end));
        const auto id = reference_id(item.candidate->recipient.reference);
        require(id.has_value());
        require(item.candidate->recipient.kind != account::sharing::RecipientKind::Group ||
                std::none_of(answer.groups.begin(), answer.groups.end(),
                             [&](const auto& g) { return g.group_id == *id; }));
    }
    (void)is_share_address(typed);
    const std::string letter = avatar_letter(typed);
    require(letter.empty() == vault::is_blank(typed));

    // The key script: each byte a step up or down, a menu opened, moved or closed.
    const std::size_t grantees = access.grantees.size();
    while (!input.empty()) {
        const std::uint8_t key = input.byte();
        switch (key % 4) {
            case 0:
            case 1:
                (void)move_share_selection(sheet, grantees, key % 8 < 4 ? list.size() : 0,
                                           key % 4 == 0 ? -1 : +1);
                break;
            case 2: {
                const auto section = static_cast<MenuSection>((key >> 2) % 3);
                const std::size_t row = (key >> 4) % (grantees + 1);
                const backup::ShareRow* grantee = section == MenuSection::Grantee && row < grantees
                                                      ? &access.grantees[row]
                                                      : nullptr;
                sheet.menu =
                    RowMenu{section, row,
                            menu_open_highlight(
                                section, grantee ? std::optional(grantee->level) : std::nullopt)};
                break;
            }
            default:
                if (sheet.menu) {
                    const backup::ShareRow* grantee =
                        sheet.menu->section == MenuSection::Grantee && sheet.menu->row < grantees
                            ? &access.grantees[sheet.menu->row]
                            : nullptr;
                    const auto highest = menu_highest_level(sheet.menu->section, grantee);
                    step_share_menu(*sheet.menu, highest, (key & 0x10) != 0 ? +1 : -1);
                    const auto options = share_menu_options(sheet.menu->section);
                    require(sheet.menu->highlighted < options.size());
                    if (sheet.menu->section == MenuSection::Grantee &&
                        option_allowed(options[0], highest)) {
                        require(option_allowed(options[sheet.menu->highlighted], highest));
                    }
                    if ((key & 0x20) != 0) {
                        sheet.menu.reset();
                    }
                }
        }
        require(sheet.highlighted_suggestion < std::max<std::size_t>(list.size(), 1));
        if (sheet.focus == ShareFocus::Row) {
            require(sheet.selected_row < grantees + sheet.invitations.size());
        }
    }
    return 0;
}
