// The error body reader on arbitrary bytes: an error code or a refusal, never a crash; a body it
// reads is well-formed JSON by nlohmann's reading too.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "sync/client/api_client.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto code = vorlamen::sync::read_error_body(text);
    if (code) {
        const auto parsed = nlohmann::json::parse(text, nullptr, false);
        if (parsed.is_discarded() || !(parsed.is_object() || parsed.is_array())) {
            std::abort();
        }
        if (vorlamen::sync::read_error_body(text) != code) {
            std::abort();
        }
    }
    return 0;
}
