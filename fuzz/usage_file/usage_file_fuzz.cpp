// The usage.json reader on arbitrary bytes: a map or none, never a crash; what it reads is JSON by
// nlohmann's own reading too, holding the same numbers under each id, and the writer's text of
// that map reads back equal. A map made of the input's bytes (any ids, any signed 64-bit times),
// written, reads back whole.

#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "sync/account/usage_counters.h"
#include "sync/client/api_client.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen;
    using fuzz::require;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto counters = sync::read_usage_counters(text)) {
        const auto plain = nlohmann::json::parse(text, nullptr, false);
        require(!plain.is_discarded() && plain.is_object() && plain.size() == counters->size());
        for (const auto& [id, times] : *counters) {
            // The file may write an id in either case; the writer's form is lower case.
            bool found = false;
            for (const auto& [key, value] : plain.items()) {
                std::string lower = key;
                for (char& c : lower) {
                    c = static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
                }
                if (lower == sync::uuid_text(id)) {
                    require(!found && value.get<std::vector<std::int64_t>>() == times);
                    found = true;
                }
            }
            require(found);
        }
        require(sync::read_usage_counters(sync::usage_file_text(*counters)) == counters);
    }
    fuzz::FuzzInput input(data, size);
    sync::UsageCounters made;
    for (std::uint8_t items = input.byte() % 4; items > 0; --items) {
        vault::IdBytes id{};
        const vault::ByteView taken = input.bytes(id.size());
        std::copy(taken.begin(), taken.end(), id.begin());
        std::vector<std::int64_t>& times = made[id];
        for (std::uint8_t count = input.byte() % 4; count > 0; --count) {
            times.push_back(static_cast<std::int64_t>(input.u64()));
        }
    }
    require(sync::read_usage_counters(sync::usage_file_text(made)) == made);
    return 0;
}
