// Typed and pasted code texts on arbitrary bytes: a Secret Key or recovery code that parses gives
// 16 bytes whose display text parses back to them, and the recovery code reader agrees with the
// code text reader under "R1"; a one-time-code secret that decodes is not empty. Anything else is
// a refusal, never a crash. The same bytes as a typed password normalise (NFKD) to a text that
// normalises to itself, and as a space role name read only as the role of exactly that name.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "fuzz_check.h"
#include "vault/crypto/code_text.h"
#include "vault/crypto/password_hash.h"
#include "vault/crypto/permissions.h"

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

    const auto recovery = parse_recovery_code(text);
    const std::optional<SecretBytes> code = parse_code_text(text, recovery_code_prefix);
    require(recovery.has_value() == code.has_value());
    if (recovery) {
        require(*recovery == *code);
    } else {
        require(recovery.error() == VaultErrorKind::InvalidRecoveryCode);
    }

    if (const std::optional<SecretString> normalized = normalize_password(text)) {
        const std::optional<SecretString> again = normalize_password(normalized->view());
        require(again && *again == *normalized);
    }

    if (const std::optional<SpaceRole> role = parse_space_role(text)) {
        require(space_role_name(*role) == text);
    }
    return 0;
}
