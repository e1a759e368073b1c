// A member's item list on arbitrary bytes: a list or a refusal, never a crash. Each item read holds
// what its JSON object says. Converting a list that reads keeps the items with a known permission,
// in order, and only those: "view" and "fill" as view, "edit" and "manage" as themselves, with the
// item's "current" and, only for access through a group, the group's id.

#include <cstdint>
#include <optional>
#include <string_view>

#include "fuzz_account_json.h"
#include "fuzz_check.h"
#include "sync/client/api_client.h"
#include "sync/spaces/space_audit.h"

namespace {

using namespace vorlamen;

std::optional<vault::ItemPermission> plain_permission(std::string_view text) {
    if (text == "view" || text == "fill") {
        return vault::ItemPermission::View;
    }
    if (text == "edit") {
        return vault::ItemPermission::Edit;
    }
    if (text == "manage") {
        return vault::ItemPermission::Manage;
    }
    return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using fuzz::member;
    using fuzz::require;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto list = sync::read_member_items_json(text);
    if (!list) {
        return 0;
    }
    const auto value = sync::parse_api_json(text);
    require(value && value->is_object());
    const fuzz::Json* json = member(*value, "items", 0);
    require(json != nullptr && json->is_array() && json->size() == list->items.size());
    for (std::size_t i = 0; i < list->items.size(); ++i) {
        const fuzz::Json& item = (*json)[i];
        const sync::MemberItemJson& read = list->items[i];
        require(item.is_object());
        fuzz::require_id(member(item, "itemId", 0), read.item_id);
        fuzz::require_text(member(item, "permission", 0), read.permission);
        fuzz::require_flag(member(item, "current", 0), read.current);
        const fuzz::Json* via = member(item, "via", 0);
        require(via != nullptr && via->is_object());
        fuzz::require_text(member(*via, "type", 0), read.via.type);
        fuzz::require_optional(member(*via, "id", 0), read.via.id, fuzz::require_id);
    }

    const auto items = sync::load_member_items(*list);
    std::size_t next = 0;
    for (const sync::MemberItemJson& item : list->items) {
        const auto permission = plain_permission(item.permission);
        if (!permission) {
            continue;
        }
        require(next < items.size() && items[next].item_id == item.item_id);
        require(items[next].permission == *permission && items[next].current == item.current);
        require(items[next].group_id ==
                (item.via.type == "group" ? item.via.id : std::optional<vault::IdBytes>()));
        ++next;
    }
    require(next == items.size());
    return 0;
}
