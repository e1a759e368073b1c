// The sign-in, profile and devices readers and the base64url and UUID value readers on arbitrary
// bytes: a value or a refusal, never a crash. Accepted records are well-formed JSON by nlohmann's
// reading too; accepted byte and id texts are canonical or one of the UUID forms.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fuzz_check.h"
#include "sync/account_changes.h"
#include "sync/api_client.h"
#include "sync/devices.h"
#include "sync/sign_in.h"
#include "vault/base/encoding.h"

namespace {

using vorlamen::fuzz::require;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen::sync;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const bool json = !nlohmann::json::parse(text, nullptr, false).is_discarded();
    int accepted = 0;
    accepted += read_prelogin_json(text).has_value();
    accepted += read_challenge_json(text).has_value();
    accepted += read_session_json(text).has_value();
    accepted += read_profile(text).has_value();
    accepted += read_devices_json(text).has_value();
    accepted += parse_api_json(text).has_value();
    require(accepted == 0 || json);

    const nlohmann::ordered_json value = std::string(text);
    if (auto bytes = read_base64_bytes(value)) {
        require(vorlamen::vault::encode_base64url(*bytes) == text);
    }
    if (auto id = read_uuid_value(value)) {
        require(text.size() == 32 || text.size() == 36 || text.size() == 38 || text.size() == 45);
        require(read_uuid_value(uuid_json_value(*id)) == id);
    }
    return 0;
}
