// The two recovery answers on arbitrary bytes: a record or a refusal, never a crash. An answer
// that reads is JSON, and a keyset answer's account passes or fails its check with
// `InvalidResponse` only.

#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "sync/account/recovery.h"
#include "sync/client/api_client.h"
#include "sync/records/account.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen::sync;
    using vorlamen::fuzz::require;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const bool json = parse_api_json(text).has_value();
    if (auto started = read_recovery_started_json(text)) {
        require(json);
    }
    if (auto keyset = read_recovery_keyset_json(text)) {
        require(json);
        auto checked = check_account(std::move(keyset->account));
        require(checked.has_value() || checked.error().is<ClientError::InvalidResponse>());
    }
    return 0;
}
