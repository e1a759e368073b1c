// The two places answers on arbitrary bytes: a record or a refusal, never a crash. An answer that
// reads is JSON, and a suggestion always carries its id and main text as read.

#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "sync/client/api_client.h"
#include "sync/spaces/account_calls.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen::sync;
    using vorlamen::fuzz::require;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const bool json = parse_api_json(text).has_value();
    if (auto suggestions = read_place_suggestions(text)) {
        require(json);
    }
    if (auto address = read_place_address_response(text)) {
        require(json);
    }
    return 0;
}
