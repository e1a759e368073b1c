// The readers of the space list, the people outside a space and a circle's listed items on
// arbitrary bytes: a record or a refusal, never a crash. What a reader gives holds what the JSON
// says, member by member. A space list maps to spaces exactly when every role is "member",
// "admin" or "owner", keeping length, order, id, name, member count and owner, and marking a
// space as a family one exactly when its plan is "family".

#include <cstdint>
#include <optional>
#include <string_view>

#include "fuzz_account_json.h"
#include "fuzz_check.h"
#include "sync/client/api_client.h"
#include "sync/spaces/account_reads.h"
#include "sync/spaces/space_records.h"

namespace {

using namespace vorlamen;
using fuzz::Json;
using fuzz::member;
using fuzz::require;

std::optional<vault::SpaceRole> plain_role(std::string_view text) {
    if (text == "member") {
        return vault::SpaceRole::Member;
    }
    if (text == "admin") {
        return vault::SpaceRole::Admin;
    }
    if (text == "owner") {
        return vault::SpaceRole::Owner;
    }
    return std::nullopt;
}

// The array under `key` of an object, as long as the list read from it.
const Json& list_of(const Json& value, std::string_view key, std::size_t size) {
    const Json* list = member(value, key, 0);
    require(list != nullptr && list->is_array() && list->size() == size);
    return *list;
}

void check_space_list(const Json& value, const sync::SpaceListJson& list) {
    const Json& json = list_of(value, "spaces", list.spaces.size());
    bool roles_known = true;
    for (std::size_t i = 0; i < list.spaces.size(); ++i) {
        const sync::SpaceSummaryJson& summary = list.spaces[i];
        require(json[i].is_object());
        fuzz::require_id(member(json[i], "id", 0), summary.id);
        fuzz::require_text(member(json[i], "name", 0), summary.name);
        fuzz::require_text(member(json[i], "role", 0), summary.role);
        fuzz::require_number(member(json[i], "members", 0), summary.members);
        fuzz::require_text_or_none(member(json[i], "plan", 0), summary.plan);
        const Json* owner = member(json[i], "owner", 0);
        if (summary.owner) {
            require(owner != nullptr && owner->is_object());
            fuzz::require_id(member(*owner, "id", 0), summary.owner->id);
            fuzz::require_text(member(*owner, "email", 0), summary.owner->email);
        } else {
            require(owner == nullptr || owner->is_null());
        }
        roles_known = roles_known && plain_role(summary.role).has_value();
    }
    const auto spaces = sync::spaces_from_list(list);
    require(spaces.has_value() == roles_known);
    if (!spaces) {
        return;
    }
    require(spaces->size() == list.spaces.size());
    for (std::size_t i = 0; i < spaces->size(); ++i) {
        const sync::Space& space = (*spaces)[i];
        const sync::SpaceSummaryJson& summary = list.spaces[i];
        require(space.id == summary.id && space.name == summary.name);
        require(space.members == summary.members && space.owner == summary.owner);
        require(space.role == *plain_role(summary.role));
        require(space.family == (summary.plan && *summary.plan == "family"));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto value = sync::parse_api_json(text);
    if (auto list = sync::read_space_list_json(text)) {
        require(value.has_value());
        check_space_list(*value, *list);
    }
    if (auto outside = sync::read_outside_list_json(text)) {
        require(value && value->is_object());
        const Json& json = list_of(*value, "outside", outside->outside.size());
        for (std::size_t i = 0; i < outside->outside.size(); ++i) {
            fuzz::require_person(member(json[i], "person", 0), outside->outside[i].person);
            const auto& items = outside->outside[i].items;
            const Json& held = list_of(json[i], "items", items.size());
            for (std::size_t j = 0; j < items.size(); ++j) {
                fuzz::require_id(member(held[j], "itemId", 0), items[j].item_id);
                fuzz::require_text(member(held[j], "permission", 0), items[j].permission);
            }
        }
    }
    if (auto listed = sync::read_listed_items_json(text)) {
        require(value && value->is_object());
        const Json& json = list_of(*value, "items", listed->items.size());
        for (std::size_t i = 0; i < listed->items.size(); ++i) {
            fuzz::require_id(member(json[i], "itemId", 0), listed->items[i].item_id);
            fuzz::require_number(member(json[i], "keyEpoch", 0), listed->items[i].key_epoch);
            fuzz::require_text(member(json[i], "permission", 0), listed->items[i].permission);
        }
    }
    return 0;
}
