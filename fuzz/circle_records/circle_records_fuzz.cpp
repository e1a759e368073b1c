// The space, group and group-detail readers on arbitrary bytes: a record or a refusal, never a
// crash. Every record that reads is written in its stored form, which reads back to the same
// record and writes the same bytes again.

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "sync/records/circle_records.h"
#include "sync/records/sync_records.h"

namespace {

template <class Record, class Read, class Write>
void round_trip(std::string_view text, Read read, Write write) {
    using vorlamen::fuzz::require;
    auto record = read(text);
    if (!record) {
        return;
    }
    const std::string written = write(*record);
    auto again = read(written);
    require(again.has_value() && *again == *record);
    require(write(*again) == written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen::sync;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    round_trip<SpaceJson>(
        text, [](std::string_view t) { return read_space_json(t); },
        [](const SpaceJson& r) { return write_space_json(r); });
    round_trip<GroupJson>(
        text, [](std::string_view t) { return read_group_json(t); },
        [](const GroupJson& r) { return write_group_json(r); });
    round_trip<GroupDetailJson>(
        text, [](std::string_view t) { return read_group_detail_json(t); },
        [](const GroupDetailJson& r) { return write_group_detail_json(r); });
    if (auto detail = read_group_detail_json(text)) {
        vorlamen::fuzz::require(group_from_json(*detail).members.size() <= detail->members.size());
    }
    return 0;
}
