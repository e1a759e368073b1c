// The two recovery answers on arbitrary bytes: a record or a refusal, never a crash. An answer
// that reads is JSON, and what was read is what the JSON says: "availableAt", the keyset's bytes
// (decoded here by a small base64url decoder of the target's own) and the account's texts, byte
// keys and numbers, by name in the object form and by place in the array form. A keyset answer's
// account passes or fails its check with `InvalidResponse` only.

#include <cstdint>
#include <string_view>

#include "fuzz_account_json.h"
#include "fuzz_check.h"
#include "sync/account/recovery.h"
#include "sync/client/api_client.h"
#include "sync/records/account.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen::sync;
    using namespace vorlamen::fuzz;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto json = parse_api_json(text);
    if (auto started = read_recovery_started_json(text)) {
        require(json.has_value());
        require_text(member(*json, "availableAt", 0), started->available_at);
    }
    if (auto keyset = read_recovery_keyset_json(text)) {
        require(json.has_value());
        require_bytes(member(*json, "recoveryKeyset", 0), keyset->recovery_keyset);
        require_account(member(*json, "account", 1), keyset->account);
        auto checked = check_account(std::move(keyset->account));
        require(checked.has_value() || checked.error().is<ClientError::InvalidResponse>());
    }
    return 0;
}
