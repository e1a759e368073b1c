// The reader of one space in full on arbitrary bytes: a record or a refusal, never a crash. The
// groups of a record that reads keep at most their members, and its everyone group likewise.

#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "sync/records/circle_records.h"
#include "sync/spaces/space_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen::sync;
    using vorlamen::fuzz::require;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto detail = read_space_detail_json(text);
    if (!detail) {
        return 0;
    }
    for (const GroupDetailJson& group : detail->groups) {
        require(group_from_json(group).members.size() <= group.members.size());
    }
    if (detail->everyone) {
        require(group_from_json(*detail->everyone).members.size() <=
                detail->everyone->members.size());
    }
    return 0;
}
