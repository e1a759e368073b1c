// The readers of the sync answers' account state on arbitrary bytes: a record or a refusal, never a
// crash. A named record read from the text reads equal from its generic value; a group list keeps
// its shape through the circle list.

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "repeated_keys.h"
#include "sync/client/api_client.h"
#include "sync/records/invitations.h"
#include "sync/records/sync_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen::sync;
    using vorlamen::fuzz::require;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto value = parse_api_json(text);

    if (auto record = read_record_json(text)) {
        require(value.has_value());
        auto again = read_record_json_value(*value);
        require(again && *again == *record);
    } else if (value && read_record_json_value(*value)) {
        require(vorlamen::fuzz::has_repeated_key(text));
    }
    if (auto records = read_record_json_list(text)) {
        require(value && value->is_array() && value->size() == records->size());
    }
    if (auto backup = read_backup_json(text)) {
        require(value.has_value());
    }
    if (auto groups = read_group_json_list(text)) {
        const auto circles = merge_circle_lists(*groups, *groups);
        const auto kept = static_cast<std::size_t>(std::count_if(
            groups->begin(), groups->end(), [](const GroupJson& g) { return !g.system; }));
        require(circles.size() == kept + groups->size());
        for (std::size_t i = 0; i < circles.size(); ++i) {
            require(circles[i].system == (i >= kept));
        }
    }
    if (auto invitations = read_invitations_json(text)) {
        require(value.has_value());
    }
    if (auto response = read_backup_invitation_response(text)) {
        require(value.has_value());
    }
    return 0;
}
