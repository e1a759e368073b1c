#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "vault/bytes.h"
#include "vault/secret.h"

namespace vorlamen::vault {

// Why a text did not decode, and the byte index it was found at. Checked in this order: length,
// then characters, then the data-less trailing bits of the last character.
struct DecodeError {
    enum class Reason : std::uint8_t { WrongLength, OutsideAlphabet, NonZeroTrailingBits };
    Reason reason;
    std::size_t position;

    // "wrong length at 4", "a character outside the alphabet at 2", "non-zero trailing bits at 1".
    // Never contains the text itself.
    std::string text() const;
    friend bool operator==(const DecodeError&, const DecodeError&) = default;
};

// Every decoder below is canonical: a text it accepts is exactly what its encoder writes for the
// decoded bytes. `*_into` decoders need `out` of at least the max decoded length; on failure they
// wipe `out`. The SecretBytes forms wipe their partial output too.

// --- base64url, RFC 4648 section 5, no "=" padding ---------------------------------------------
[[nodiscard]] std::size_t base64url_encoded_length(std::size_t byte_count) noexcept;
// `out.size()` must equal base64url_encoded_length(bytes.size()).
void encode_base64url_into(ByteView bytes, std::span<char> out) noexcept;
[[nodiscard]] std::string encode_base64url(ByteView bytes);
[[nodiscard]] std::size_t base64url_max_decoded_length(std::size_t text_length) noexcept;
[[nodiscard]] std::expected<std::size_t, DecodeError> decode_base64url_into(
    std::string_view text, std::span<std::uint8_t> out) noexcept;
[[nodiscard]] std::expected<Bytes, DecodeError> decode_base64url(std::string_view text);
[[nodiscard]] std::expected<SecretBytes, DecodeError> decode_base64url_secret(std::string_view text);

// --- base64, RFC 4648 section 4, with "=" padding ----------------------------------------------
[[nodiscard]] std::size_t base64_encoded_length(std::size_t byte_count) noexcept;
void encode_base64_into(ByteView bytes, std::span<char> out) noexcept;
[[nodiscard]] std::string encode_base64(ByteView bytes);
[[nodiscard]] std::size_t base64_max_decoded_length(std::size_t text_length) noexcept;
[[nodiscard]] std::expected<std::size_t, DecodeError> decode_base64_into(
    std::string_view text, std::span<std::uint8_t> out) noexcept;
[[nodiscard]] std::expected<Bytes, DecodeError> decode_base64(std::string_view text);
[[nodiscard]] std::expected<SecretBytes, DecodeError> decode_base64_secret(std::string_view text);

// --- base32, RFC 4648 section 6 with a chosen alphabet, no padding -----------------------------
struct Base32Alphabet {
    std::string_view symbols;     // 32 ASCII symbols in value order
    std::string_view read_from;   // extra readings: read_from[i] decodes as read_as[i]
    std::string_view read_as;
    bool ignore_trailing_bits;    // accept non-zero data-less bits in the last symbol
};
inline constexpr Base32Alphabet rfc4648_base32{"ABCDEFGHIJKLMNOPQRSTUVWXYZ234567", "", "", false};
// The Secret Key and recovery code alphabet: no I, L, O, U; O reads as 0, I and L as 1.
inline constexpr Base32Alphabet secret_key_base32{"0123456789ABCDEFGHJKMNPQRSTVWXYZ", "OIL", "011",
                                                  false};
// One-time-code secrets: the standard alphabet, trailing bits ignored.
inline constexpr Base32Alphabet otp_secret_base32{"ABCDEFGHIJKLMNOPQRSTUVWXYZ234567", "", "", true};

[[nodiscard]] std::size_t base32_encoded_length(std::size_t byte_count) noexcept;
void encode_base32_into(const Base32Alphabet& alphabet, ByteView bytes, std::span<char> out) noexcept;
[[nodiscard]] std::string encode_base32(const Base32Alphabet& alphabet, ByteView bytes);
[[nodiscard]] std::size_t base32_max_decoded_length(std::size_t text_length) noexcept;
[[nodiscard]] std::expected<std::size_t, DecodeError> decode_base32_into(
    const Base32Alphabet& alphabet, std::string_view text, std::span<std::uint8_t> out) noexcept;
[[nodiscard]] std::expected<Bytes, DecodeError> decode_base32(const Base32Alphabet& alphabet,
                                                              std::string_view text);
[[nodiscard]] std::expected<SecretBytes, DecodeError> decode_base32_secret(
    const Base32Alphabet& alphabet, std::string_view text);

// --- lower-case hexadecimal --------------------------------------------------------------------
[[nodiscard]] inline std::size_t hex_encoded_length(std::size_t byte_count) noexcept {
    return byte_count * 2;
}
void encode_hex_into(ByteView bytes, std::span<char> out) noexcept;
[[nodiscard]] std::string encode_hex(ByteView bytes);
[[nodiscard]] inline std::size_t hex_max_decoded_length(std::size_t text_length) noexcept {
    return text_length / 2;
}
// Accepts lower-case digits only (the canonical form).
[[nodiscard]] std::expected<std::size_t, DecodeError> decode_hex_into(
    std::string_view text, std::span<std::uint8_t> out) noexcept;
[[nodiscard]] std::expected<Bytes, DecodeError> decode_hex(std::string_view text);
[[nodiscard]] std::expected<SecretBytes, DecodeError> decode_hex_secret(std::string_view text);

}  // namespace vorlamen::vault
