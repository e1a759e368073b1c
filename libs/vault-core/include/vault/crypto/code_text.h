#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "vault/base/secret.h"
#include "vault/base/vault_error.h"

namespace vorlamen::vault {

// Code texts: a two-character prefix and 26 symbols of `secret_key_base32` carrying 16 bytes.
inline constexpr std::string_view secret_key_prefix = "V1";
inline constexpr std::string_view recovery_code_prefix = "R1";
inline constexpr std::size_t code_payload_bytes = 16;
inline constexpr std::size_t code_canonical_length = 28;  // prefix and 26 symbols
inline constexpr std::size_t code_display_length = 33;    // "V1-XXXXXX-XXXXX-XXXXX-XXXXX-XXXXX"

// The display text of 16 bytes under `prefix` ("V1" or "R1"): the prefix, then the 26 symbols in
// groups of 6, 5, 5, 5 and 5, each after a "-". Secret: every intermediate text is wiped.
[[nodiscard]] SecretString format_secret_key(
    std::span<const std::uint8_t, code_payload_bytes> bytes, std::string_view prefix);

// The 16 bytes of a typed or pasted code text of the kind `prefix`, or nothing. White space and
// "-" are dropped anywhere, ASCII letters read in either case, and O, I and L read as 0, 1 and 1
// in the symbols (not in the prefix). Nothing for a wrong length, prefix or symbol, or set
// data-less bits in the last symbol. Normalised copies and unreturned bytes are wiped.
[[nodiscard]] std::optional<SecretBytes> parse_code_text(std::string_view text,
                                                         std::string_view prefix);

// parse_code_text with "R1"; InvalidRecoveryCode when it gives nothing.
[[nodiscard]] std::expected<SecretBytes, VaultError> parse_recovery_code(std::string_view text);

// The bytes of a one-time-code secret: white space, "-" and "=" dropped, letters in either case,
// RFC 4648 base32 with set data-less trailing bits accepted. Nothing when it does not decode or
// decodes to no bytes.
[[nodiscard]] std::optional<SecretBytes> decode_otp_secret(std::string_view text);

}  // namespace vorlamen::vault
