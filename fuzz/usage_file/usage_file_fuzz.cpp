// The usage.json reader on arbitrary bytes: a map or none, never a crash; what it reads is JSON by
// nlohmann's own reading too.

#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fuzz_check.h"
#include "sync/account/usage_counters.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (vorlamen::sync::read_usage_counters(text)) {
        vorlamen::fuzz::require(!nlohmann::json::parse(text, nullptr, false).is_discarded());
    }
    return 0;
}
