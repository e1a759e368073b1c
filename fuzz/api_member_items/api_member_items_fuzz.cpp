// A member's item list on arbitrary bytes: a list or a refusal, never a crash. Converting a list
// that reads keeps the items with a known permission, in order, and only those.

#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "sync/client/api_client.h"
#include "sync/spaces/space_audit.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen;
    using fuzz::require;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto list = sync::read_member_items_json(text);
    if (!list) {
        return 0;
    }
    require(sync::parse_api_json(text).has_value());
    const auto items = sync::load_member_items(*list);
    std::size_t next = 0;
    for (const sync::MemberItemJson& item : list->items) {
        if (!vault::parse_item_permission(item.permission)) {
            continue;
        }
        require(next < items.size() && items[next].item_id == item.item_id);
        require(items[next].group_id.has_value() == (item.via.type == "group" && item.via.id));
        ++next;
    }
    require(next == items.size());
    return 0;
}
