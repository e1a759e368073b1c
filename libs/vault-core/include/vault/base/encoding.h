#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "vault/base/bytes.h"
#include "vault/base/secret.h"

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
// decoded bytes (base32's extra readings and ignored trailing bits excepted, where asked for).
// Decoders report the first fault in this order:
//   - WrongLength at text.size() - 1: a length no encoding has, or (`*_into`) more decoded bytes
//     than `out` holds;
//   - OutsideAlphabet at the index of the first character that is not a symbol;
//   - NonZeroTrailingBits at the index of the last symbol, whose data-less low bits are not zero.
// `*_into` decoders write the decoded bytes to the front of `out` and return their count; on
// failure they wipe all of `out`. The Bytes and SecretBytes forms return nothing partial.
// Encoders write exactly `*_encoded_length` characters into `out`; a buffer of another size is a
// programming fault and stops the program. Characters and symbols are mapped without
// data-dependent branches or table look-ups, so keys do not show through cache timing.

// --- base64url, RFC 4648 section 5, no "=" padding ---------------------------------------------
// A length of 4k+1 is never valid; "=" is outside the alphabet.
[[nodiscard]] std::size_t base64url_encoded_length(std::size_t byte_count) noexcept;
// `out.size()` must equal base64url_encoded_length(bytes.size()).
void encode_base64url_into(ByteView bytes, std::span<char> out) noexcept;
[[nodiscard]] std::string encode_base64url(ByteView bytes);
// For texts that hold secrets (private keys, one-time-code secrets).
[[nodiscard]] SecretString encode_base64url_secret(ByteView bytes);
// The decoded length of a text of this length, when the length is valid.
[[nodiscard]] std::size_t base64url_max_decoded_length(std::size_t text_length) noexcept;
[[nodiscard]] std::expected<std::size_t, DecodeError> decode_base64url_into(
    std::string_view text, std::span<std::uint8_t> out) noexcept;
[[nodiscard]] std::expected<Bytes, DecodeError> decode_base64url(std::string_view text);
[[nodiscard]] std::expected<SecretBytes, DecodeError> decode_base64url_secret(
    std::string_view text);

// --- base64, RFC 4648 section 4, with "=" padding ----------------------------------------------
// The length must be a multiple of 4; "=" may stand only as the last one or two characters, as
// many as the last group needs, and is outside the alphabet anywhere else. The trailing-bits
// position is that of the last symbol before the padding.
[[nodiscard]] std::size_t base64_encoded_length(std::size_t byte_count) noexcept;
void encode_base64_into(ByteView bytes, std::span<char> out) noexcept;
[[nodiscard]] std::string encode_base64(ByteView bytes);
[[nodiscard]] SecretString encode_base64_secret(ByteView bytes);
// An upper bound: padding makes the decoded length up to two bytes shorter.
[[nodiscard]] std::size_t base64_max_decoded_length(std::size_t text_length) noexcept;
[[nodiscard]] std::expected<std::size_t, DecodeError> decode_base64_into(
    std::string_view text, std::span<std::uint8_t> out) noexcept;
[[nodiscard]] std::expected<Bytes, DecodeError> decode_base64(std::string_view text);
[[nodiscard]] std::expected<SecretBytes, DecodeError> decode_base64_secret(std::string_view text);

// --- base32, RFC 4648 section 6 with a chosen alphabet, no padding -----------------------------
// Most significant bit first. Lengths of 8k+1, 8k+3 and 8k+6 are never valid. Symbols are matched
// exactly (case included): callers that accept lower case upper-case the text first.
struct Base32Alphabet {
    std::string_view symbols;    // 32 distinct ASCII symbols in value order
    std::string_view read_from;  // extra readings: read_from[i] decodes as read_as[i]
    std::string_view read_as;
    bool ignore_trailing_bits;  // accept non-zero data-less bits in the last symbol
};

// True for an alphabet the codec can use: 32 distinct ASCII symbols, and at most 32 extra readings,
// each an ASCII character that is not a symbol, read as a symbol. The codec stops the program on
// any other alphabet, which can only be a programming fault.
[[nodiscard]] constexpr bool is_valid_base32_alphabet(const Base32Alphabet& alphabet) noexcept {
    if (alphabet.symbols.size() != 32 || alphabet.read_from.size() != alphabet.read_as.size() ||
        alphabet.read_from.size() > 32) {
        return false;
    }
    bool taken[128] = {};
    for (const char symbol : alphabet.symbols) {
        const auto code = static_cast<unsigned char>(symbol);
        if (code >= 128 || taken[code]) {
            return false;
        }
        taken[code] = true;
    }
    for (std::size_t i = 0; i < alphabet.read_from.size(); ++i) {
        const auto code = static_cast<unsigned char>(alphabet.read_from[i]);
        if (code >= 128 || taken[code] ||
            alphabet.symbols.find(alphabet.read_as[i]) == std::string_view::npos) {
            return false;
        }
        taken[code] = true;
    }
    return true;
}

inline constexpr Base32Alphabet rfc4648_base32{"ABCDEFGHIJKLMNOPQRSTUVWXYZ234567", "", "", false};
// The Secret Key and recovery code alphabet: no I, L, O, U; O reads as 0, I and L as 1.
inline constexpr Base32Alphabet secret_key_base32{"0123456789ABCDEFGHJKMNPQRSTVWXYZ", "OIL", "011",
                                                  false};
// One-time-code secrets: the standard alphabet, trailing bits ignored.
inline constexpr Base32Alphabet otp_secret_base32{"ABCDEFGHIJKLMNOPQRSTUVWXYZ234567", "", "", true};
static_assert(is_valid_base32_alphabet(rfc4648_base32));
static_assert(is_valid_base32_alphabet(secret_key_base32));
static_assert(is_valid_base32_alphabet(otp_secret_base32));

[[nodiscard]] std::size_t base32_encoded_length(std::size_t byte_count) noexcept;
void encode_base32_into(const Base32Alphabet& alphabet, ByteView bytes,
                        std::span<char> out) noexcept;
[[nodiscard]] std::string encode_base32(const Base32Alphabet& alphabet, ByteView bytes);
[[nodiscard]] SecretString encode_base32_secret(const Base32Alphabet& alphabet, ByteView bytes);
// The decoded length of a text of this length, when the length is valid.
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
[[nodiscard]] SecretString encode_hex_secret(ByteView bytes);
[[nodiscard]] inline std::size_t hex_max_decoded_length(std::size_t text_length) noexcept {
    return text_length / 2;
}
// Accepts lower-case digits only (the canonical form); an odd length is a wrong length.
[[nodiscard]] std::expected<std::size_t, DecodeError> decode_hex_into(
    std::string_view text, std::span<std::uint8_t> out) noexcept;
[[nodiscard]] std::expected<Bytes, DecodeError> decode_hex(std::string_view text);
[[nodiscard]] std::expected<SecretBytes, DecodeError> decode_hex_secret(std::string_view text);

}  // namespace vorlamen::vault
