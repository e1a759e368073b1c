/*
 * Holds the share panel's rules as functions over state that the caller owns. `read_space_groups`
 * reads the stored space, and `build_share_access` merges it with the access answer into the rows,
 * the groups that can still be offered and the index from names to ids.
 * `current_share_suggestions` then filters those offers by the typed text. An id travels inside a
 * recipient as raw bytes in `reference`, and the selection and menu functions change only the
 * sheet or menu handed to them.
 */
#include "command/details/share/share_panel.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "base/i18n/translate.h"
#include "sync/keys/key_ring.h"
#include "vault/base/unicode.h"

namespace vorlamen::command::details {
namespace {

using account::sharing::RecipientKind;
using account::sharing::ShareCandidate;
using account::sharing::ShareRecipient;
using backup::ShareRow;

// The code point at `offset`, or none where the bytes are not valid UTF-8 (the decoder reads
// those as U+FFFD, which a real U+FFFD spells out in three bytes).
std::optional<vault::CodePoint> valid_code_point(std::string_view text, std::size_t offset) {
    const vault::CodePoint point = vault::code_point_at(text, offset);
    // Decoding alone cannot tell a bad byte from a real U+FFFD, since both give the same value.
    // Only the real one has the bytes EF BF BD in the text, so anything else with that value is
    // rejected.
    if (point.value == U'\uFFFD' && text.substr(offset, point.length) != "\xEF\xBF\xBD") {
        return std::nullopt;
    }
    return point;
}

std::string decimal(std::uint64_t value) {
    return std::to_string(value);
}

// `recipient_key` of a group or person named `name`, without copying the name into a recipient.
std::string name_key(std::string_view prefix, std::string_view name) {
    // Only the name is lower-cased, so "group:" and "Team" give "group:team". The prefix keeps a
    // group and a person with the same text under different keys.
    std::string key(prefix);
    account::sharing::append_share_lower_case(key, name);
    return key;
}

}  // namespace

// Maps a key to its id, or to an empty value once two different ids have claimed it. The empty
// value stays for the rest of the rebuild, so a third insert cannot make the name look unique
// again. Inserting the same id twice changes nothing, which matters because a granted group may
// also be among the space's groups.
void ShareNames::insert(std::string key, const vault::IdBytes& id) {
    auto [it, added] = ids_.try_emplace(std::move(key), id);
    if (!added && it->second && *it->second != id) {
        it->second.reset();
    }
}

// Moves the map's nodes into the spare list instead of freeing them, so `insert_name` can reuse
// both the nodes and their key strings. The old keys and ids stay in the spares until they are
// overwritten.
void ShareNames::clear_for_rebuild() {
    spare_.nodes.reserve(spare_.nodes.size() + ids_.size());
    while (!ids_.empty()) {
        spare_.nodes.push_back(ids_.extract(ids_.begin()));
    }
}

void ShareNames::insert_name(std::string_view prefix, std::string_view name,
                             const vault::IdBytes& id) {
    if (spare_.nodes.empty()) {
        insert(name_key(prefix, name), id);
        return;
    }
    // The key is written into a spare entry's string, so a rebuild of the same names allocates
    // neither entries nor keys.
    Ids::node_type node = std::move(spare_.nodes.back());
    spare_.nodes.pop_back();
    node.key().assign(prefix);
    account::sharing::append_share_lower_case(node.key(), name);
    // Overwrites whatever the spare held, including an empty value left by a clash in the previous
    // rebuild.
    node.mapped() = id;
    auto placed = ids_.insert(std::move(node));
    // The key was already there, so the map hands the node back unused. The clash rule of `insert`
    // is applied to the existing entry, and the node returns to the spares for the next name.
    if (!placed.inserted) {
        if (placed.position->second && *placed.position->second != id) {
            placed.position->second.reset();
        }
        spare_.nodes.push_back(std::move(placed.node));
    }
}

// None means either an unknown key or one shared by several ids; `ambiguous` tells the two apart.
// The key must already carry its prefix and be lower-cased, as the lookup is exact.
std::optional<vault::IdBytes> ShareNames::find(std::string_view key) const {
    const auto it = ids_.find(std::string(key));
    if (it == ids_.end()) {
        return std::nullopt;
    }
    return it->second;
}

bool ShareNames::ambiguous(std::string_view key) const {
    const auto it = ids_.find(std::string(key));
    return it != ids_.end() && !it->second;
}

std::optional<SpaceGroups> read_space_groups(vault::VaultStore& store,
                                             const std::optional<vault::IdBytes>& space) {
    if (!space) {
        return std::nullopt;
    }
    auto stored = sync::stored_spaces(store);
    if (!stored) {
        return std::nullopt;
    }
    SpaceGroups groups;
    for (const auto& entry : stored->spaces) {
        if (entry.id == *space) {
            groups.name = entry.name;
            break;
        }
    }
    // Groups are collected even when no stored space matched and `name` stayed empty. Their people
    // count is set to 0, which `recipient_subtitle` treats as no count to show.
    for (const auto& entry : stored->groups) {
        if (entry.space_id == *space) {
            groups.groups.push_back({entry.name, entry.id, 0});
        }
    }
    // A failed read of the everyone group only keeps the Space from being offered.
    if (auto everyone = sync::everyone_group_entry(store, *space); everyone && *everyone) {
        groups.key_ring_loaded = true;
        groups.everyone_id = (*everyone)->id;
    }
    return groups;
}

// The order of the steps matters: the space's groups enter the name index before the grantees, and
// the grantees are complete before the open groups are worked out. A granted group with the name
// of another group in the space, but a different id, makes that name ambiguous.
ShareAccess build_share_access(const sync::ItemAccess& answer,
                               const std::optional<SpaceGroups>& space, ShareNames& names) {
    names.clear_for_rebuild();
    // Room for each group, person and space group, plus one for the "space" key. It is an upper
    // bound, as skipped people and repeated names take no entry.
    names.reserve(answer.groups.size() + answer.people.size() + (space ? space->groups.size() : 0) +
                  1);
    ShareAccess access;
    access.space_people = answer.space_members;
    if (space) {
        access.space_name = space->name;
        access.groups = space->groups;
        access.everyone_offered = space->key_ring_loaded;
        access.everyone_id = space->everyone_id;
        for (const auto& group : space->groups) {
            names.insert_name("group:", group.name, group.id);
        }
        if (space->key_ring_loaded) {
            names.insert("space", space->everyone_id);
        }
    } else if (answer.owner_space) {
        // The item belongs to a space that could not be read from the store. An empty name, unlike
        // no name, still marks the item as being in a space, and a group row then falls back to
        // the plain group text.
        access.space_name.emplace();
    }
    access.grantees.reserve(answer.groups.size() + answer.people.size() + 1);
    if (answer.everyone_level) {
        ShareRow row{ShareRow::Kind::Space, {}, {}, false, *answer.everyone_level, std::nullopt};
        // The row gets an id only when the everyone group was found in the store. Without it the
        // Space still shows as a grantee, but its row has no id.
        if (access.everyone_offered) {
            row.id = access.everyone_id;
        }
        access.grantees.push_back(std::move(row));
    }
    for (const auto& group : answer.groups) {
        names.insert_name("group:", group.name, group.group_id);
        access.grantees.push_back(
            {ShareRow::Kind::Group, group.name, group.name, false, group.level, group.group_id});
    }
    for (const auto& person : answer.people) {
        // Skipped before the name is inserted, so the account's own address and those of deleted
        // people are not found through `names` either.
        if (person.is_self || person.deleted) {
            continue;
        }
        names.insert_name("person:", person.email, person.user_id);
        // Only a definite "not a member" limits the person; an unknown membership does not.
        const bool limited = person.member.has_value() && !*person.member;
        access.grantees.push_back({ShareRow::Kind::Person, person.name.value_or(std::string()),
                                   person.email, limited, person.level, person.user_id});
    }
    // Granted circles are left out by their id, so a group that only shares its name with a
    // granted one is still offered.
    std::vector<vault::IdBytes> granted;
    granted.reserve(answer.groups.size());
    for (const auto& group : answer.groups) {
        granted.push_back(group.group_id);
    }
    // The binary search below needs the ids in order.
    std::sort(granted.begin(), granted.end());
    access.open_groups.reserve(access.groups.size());
    for (const auto& group : access.groups) {
        if (!std::binary_search(granted.begin(), granted.end(), group.id)) {
            access.open_groups.push_back(
                {group.name, {RecipientKind::Group, group.name, id_reference(group.id)}});
        }
    }
    names.end_rebuild();
    return access;
}

// The result is raw bytes rather than text: it may hold zero bytes, so its size must be kept and
// it must not be handled as a C string.
std::string id_reference(const vault::IdBytes& id) {
    return std::string(reinterpret_cast<const char*>(id.data()), id.size());
}

std::optional<vault::IdBytes> reference_id(std::string_view reference) {
    vault::IdBytes id{};
    // The size is checked before the copy, so a reference that is empty, too short or too long
    // gives none instead of a partial id.
    if (reference.size() != id.size()) {
        return std::nullopt;
    }
    std::memcpy(id.data(), reference.data(), id.size());
    return id;
}

ShareSuggestionList current_share_suggestions(const DetailsShareSheet* sheet,
                                              const ShareAccess* access, std::string_view typed,
                                              std::string_view everyone_label) {
    ShareSuggestionList list;
    // A missing `space_name` means the item is in no space, so there is nobody in it to offer. An
    // empty name passes this check.
    if (sheet == nullptr || sheet->picked || sheet->menu || access == nullptr ||
        !access->space_name) {
        return list;
    }
    const std::string_view query = vault::trim(typed);
    if (query.empty()) {
        return list;
    }
    // The Space is offered only while its everyone id is known and no grantee row already stands
    // for it.
    const bool space =
        access->everyone_offered &&
        std::none_of(access->grantees.begin(), access->grantees.end(),
                     [](const ShareRow& row) { return row.kind == ShareRow::Kind::Space; });
    if (space) {
        list.candidates.push_back({std::string(everyone_label),
                                   {RecipientKind::Space, {}, id_reference(access->everyone_id)}});
    }
    // Points into the vector's storage, so `candidates` must not grow after this line; the
    // suggestions may refer to the element.
    const ShareCandidate* space_candidate = space ? list.candidates.data() : nullptr;
    list.items = account::sharing::new_recipients(space_candidate, access->open_groups, {}, query);
    return list;
}

bool is_share_address(std::string_view text) noexcept {
    std::size_t at = std::string_view::npos;
    std::size_t first_dot = std::string_view::npos;
    std::size_t offset = 0;
    while (offset < text.size()) {
        const auto point = valid_code_point(text, offset);
        if (!point || vault::is_white_space(point->value)) {
            return false;
        }
        if (point->value == U'@') {
            if (at != std::string_view::npos) {
                return false;
            }
            at = offset;
        } else if (point->value == U'.' && at != std::string_view::npos &&
                   first_dot == std::string_view::npos) {
            first_dot = offset;
        }
        offset += point->length;
    }
    if (at == std::string_view::npos || at == 0 || first_dot == std::string_view::npos) {
        return false;
    }
    return first_dot != at + 1 && first_dot + 1 != text.size();
}

std::string avatar_letter(std::string_view text) {
    const std::string_view trimmed = vault::trim(text);
    if (trimmed.empty()) {
        return {};
    }
    // Takes a single code point, so a combining mark after the first letter is left out of the
    // avatar.
    const vault::CodePoint point = vault::code_point_at(trimmed, 0);
    const vault::SecretString upper = vault::to_upper_case(trimmed.substr(0, point.length));
    return std::string(upper.view());
}

RecipientKind recipient_kind(ShareRow::Kind kind) noexcept {
    // The cast relies on both enums giving Space, Group and Person the same numbers. A kind added
    // or moved in one must be changed in the other as well.
    return static_cast<RecipientKind>(static_cast<std::uint8_t>(kind));
}

std::string recipient_subtitle(RecipientKind kind, std::uint32_t people,
                               std::string_view space_name, std::string_view email) {
    if (kind == RecipientKind::Person) {
        return std::string(email);
    }
    const std::string count = decimal(people);
    if (people == 1) {
        return i18n::translate("details.groupOfOne", {{"space", space_name}});
    }
    if (people > 1) {
        return i18n::translate("details.groupOf", {{"space", space_name}, {"people", count}});
    }
    // Reached with a count of 0, which stands for an unknown number of people, so the text names
    // the space without a count.
    if (kind == RecipientKind::Space) {
        return std::string(space_name);
    }
    return space_name.empty() ? i18n::translate("details.groupPlain")
                              : i18n::translate("details.groupIn", {{"space", space_name}});
}

std::string recipient_subtitle(const ShareRow& row, const ShareAccess& access) {
    const std::string_view space = access.space_name ? *access.space_name : std::string_view();
    std::uint32_t people = 0;
    if (row.kind == ShareRow::Kind::Space) {
        people = access.space_people;
    } else if (row.kind == ShareRow::Kind::Group && row.id) {
        // A granted group that is not among the space's groups finds no match and keeps the count
        // at 0. A person's row needs no count, as its text is the e-mail held in `recipient`.
        for (const auto& group : access.groups) {
            if (group.id == *row.id) {
                people = group.people;
                break;
            }
        }
    }
    return recipient_subtitle(recipient_kind(row.kind), people, space, row.recipient);
}

std::optional<std::size_t> move_share_selection(DetailsShareSheet& sheet, std::size_t grantees,
                                                std::size_t suggestions, int delta) {
    if (suggestions > 0) {
        const auto count = static_cast<std::int64_t>(suggestions);
        // The highlight may come from a longer list, since the suggestions shrink as the text
        // changes, so it is first brought back into range.
        const auto current =
            static_cast<std::int64_t>(std::min(sheet.highlighted_suggestion, suggestions - 1));
        // The remainder of a negative number is negative in C++, hence the added `count` and
        // second remainder. Going up from 0 among 3 suggestions gives -1, then 2, the last one.
        sheet.highlighted_suggestion =
            static_cast<std::size_t>(((current + delta) % count + count) % count);
        return std::nullopt;
    }
    const std::size_t rows = grantees + sheet.invitations.size();
    if (rows == 0 || sheet.menu) {
        return std::nullopt;
    }
    // The input is position 0 and row r is position r + 1. With 2 grantees and 1 invitation there
    // are 4 positions, so going down from row 2 is 3 + 1 = 4, which wraps to 0, the input.
    const auto positions = static_cast<std::int64_t>(rows + 1);
    const std::int64_t from =
        sheet.focus == ShareFocus::Row
            ? static_cast<std::int64_t>(std::min(sheet.selected_row, rows)) + 1
            : 0;
    const std::int64_t to = ((from + delta) % positions + positions) % positions;
    if (to == 0) {
        sheet.focus = ShareFocus::Input;
        return std::nullopt;
    }
    sheet.focus = ShareFocus::Row;
    sheet.selected_row = static_cast<std::size_t>(to - 1);
    return sheet.selected_row;
}

std::span<const ShareMenuOption> share_menu_options(MenuSection section) noexcept {
    using enum ShareMenuOption;
    // The arrays are static because the returned span only points at them. Their order is what
    // `RowMenu::highlighted` indexes, so it has to match the order in which the options are shown.
    static constexpr std::array next_share{View, Edit, Manage};
    static constexpr std::array grantee{View, Edit, Manage, Remove};
    static constexpr std::array invitation{Resend, CancelInvitation};
    switch (section) {
        case MenuSection::NextShare:
            return next_share;
        case MenuSection::Grantee:
            return grantee;
        case MenuSection::Invitation:
            return invitation;
    }
    return {};
}

std::optional<vault::ItemPermission> option_level(ShareMenuOption option) noexcept {
    switch (option) {
        case ShareMenuOption::View:
            return vault::ItemPermission::View;
        case ShareMenuOption::Edit:
            return vault::ItemPermission::Edit;
        case ShareMenuOption::Manage:
            return vault::ItemPermission::Manage;
        default:
            return std::nullopt;
    }
}

// The limit applies to people only. A missing grantee row, a group, the Space and the other two
// sections get manage.
vault::ItemPermission menu_highest_level(MenuSection section, const ShareRow* grantee) noexcept {
    if (section == MenuSection::Grantee && grantee != nullptr &&
        grantee->kind == ShareRow::Kind::Person && grantee->at_most_edit) {
        return vault::ItemPermission::Edit;
    }
    return vault::ItemPermission::Manage;
}

bool option_allowed(ShareMenuOption option, vault::ItemPermission highest) noexcept {
    const auto level = option_level(option);
    // Compares the numeric values, so the enum must rank view below edit below manage. Remove,
    // resend and cancel have no level and are allowed under any limit.
    return !level || static_cast<std::uint8_t>(*level) <= static_cast<std::uint8_t>(highest);
}

std::size_t menu_open_highlight(MenuSection section,
                                std::optional<vault::ItemPermission> current) noexcept {
    const auto options = share_menu_options(section);
    for (std::size_t i = 0; i < options.size(); ++i) {
        // The check on `current` keeps two missing levels from matching. Without it, a grantee
        // menu opened with no level would highlight Remove, index 3, instead of index 0.
        if (current && option_level(options[i]) == current) {
            return i;
        }
    }
    return 0;
}

void step_share_menu(RowMenu& menu, vault::ItemPermission highest, int delta) noexcept {
    const auto options = share_menu_options(menu.section);
    const auto count = static_cast<std::int64_t>(options.size());
    if (count == 0) {
        return;
    }
    auto index = static_cast<std::int64_t>(std::min(menu.highlighted, options.size() - 1));
    // Only the sign of `delta` counts, so a larger value still moves one option, and 0 counts as
    // down.
    const int step = delta < 0 ? -1 : 1;
    for (std::int64_t tried = 0; tried < count; ++tried) {
        // For a person limited to edit, going down from Edit at index 1 tries Manage at 2, finds
        // it muted and stops on Remove at 3. Remove has no level, so a grantee menu has an option
        // to stop on whatever the limit.
        index = ((index + step) % count + count) % count;
        if (menu.section != MenuSection::Grantee ||
            option_allowed(options[static_cast<std::size_t>(index)], highest)) {
            break;
        }
    }
    menu.highlighted = static_cast<std::size_t>(index);
}

// The prefixes keep the keys apart when one address is both a keeper and invited. Keepers come
// first, so invitation i has index `keeper_emails.size()` + i.
std::vector<std::string> row_keys(std::span<const std::string> keeper_emails,
                                  std::span<const std::string> invited_emails) {
    std::vector<std::string> keys;
    keys.reserve(keeper_emails.size() + invited_emails.size());
    for (const auto& email : keeper_emails) {
        keys.push_back("keeper " + email);
    }
    for (const auto& email : invited_emails) {
        keys.push_back("invited " + email);
    }
    return keys;
}

std::uint64_t keep_count(bool has_entry, std::uint32_t access_count,
                         std::size_t invitations) noexcept {
    if (!has_entry) {
        return 0;
    }
    // The access count includes the owner. With 3 who have access and 2 invitations the result is
    // 2 + 2 = 4. The test for 0 keeps the unsigned subtraction from wrapping to a huge number.
    const std::uint64_t keepers = access_count > 0 ? access_count - 1U : 0U;
    return keepers + invitations;
}

}  // namespace vorlamen::command::details
