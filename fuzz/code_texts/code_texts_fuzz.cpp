// Typed and pasted code texts on arbitrary bytes: a Secret Key or recovery code that parses gives
// 16 bytes whose display text parses back to them; a one-time-code secret that decodes is not
// empty. Anything else is a refusal, never a crash.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "fuzz_check.h"
#include "vault/crypto/code_text.h"

namespace {

using namespace vorlamen::vault;

using vorlamen::fuzz::require;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (std::string_view prefix : {secret_key_prefix, recovery_code_prefix}) {
        std::optional<SecretBytes> bytes = parse_code_text(text, prefix);
        if (!bytes) {
            continue;
        }
        require(bytes->size() == code_payload_bytes);
        const SecretString display = format_secret_key(
            std::span<const std::uint8_t, code_payload_bytes>(bytes->data(), code_payload_bytes),
            prefix);
        require(display.size() == code_display_length);
        std::optional<SecretBytes> again = parse_code_text(display.view(), prefix);
        require(again && *again == *bytes);
    }
    if (std::optional<SecretBytes> secret = decode_otp_secret(text)) {
        require(!secret->empty());
    }
    return 0;
}
