// The usage.json reader on arbitrary bytes: a map or none, never a crash; what it reads is JSON by
// nlohmann's own reading too, and the writer's text of that map reads back equal.

#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fuzz_check.h"
#include "sync/account/usage_counters.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (vorlamen::sync::read_usage_counters(text)) {
        vorlamen::fuzz::require(!nlohmann::json::parse(text, nullptr, false).is_discarded());
        const auto counters = vorlamen::sync::read_usage_counters(text);
        vorlamen::fuzz::require(vorlamen::sync::read_usage_counters(
                                    vorlamen::sync::usage_file_text(*counters)) == counters);
    }
    return 0;
}
