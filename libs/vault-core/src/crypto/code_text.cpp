/*
 * Converts between secret bytes and the base32 codes people read and type. Formatting encodes the
 * bytes and splits the symbols into dashed groups after a prefix. Parsing goes the other way:
 * normalize_code_text first removes spacing and separators and upper-cases letters, then the
 * result is checked and decoded. Keys and recovery codes have one fixed length, while OTP secrets
 * may have any length that decodes to at least one byte.
 */
#include "vault/crypto/code_text.h"

#include "vault/base/encoding.h"
#include "vault/base/unicode.h"

namespace vorlamen::vault {
namespace {

constexpr std::size_t prefix_length = 2;
constexpr std::size_t symbol_count = code_canonical_length - prefix_length;  // 26
// The sizes must add up to symbol_count (6+5+5+5+5 = 26); with a smaller sum, format_secret_key
// would leave out the last symbols.
constexpr std::size_t group_sizes[] = {6, 5, 5, 5, 5};

// The text without White_Space code points and without the characters in `drop`, ASCII letters
// upper-cased; other code points are kept byte for byte.
SecretString normalize_code_text(std::string_view text, std::string_view drop) {
    SecretString out;
    // The output is never longer than the input, so this one reservation is enough.
    out.reserve(text.size());
    for (std::size_t offset = 0; offset < text.size();) {
        // An invalid UTF-8 byte comes back as a one-byte point and is kept, so it still counts
        // towards the length and reaches the decoder.
        const CodePoint point = code_point_at(text, offset);
        const std::string_view bytes = text.substr(offset, point.length);
        offset += point.length;
        if (is_white_space(point.value) ||
            (point.length == 1 && drop.find(bytes[0]) != std::string_view::npos)) {
            continue;
        }
        if (point.length == 1 && bytes[0] >= 'a' && bytes[0] <= 'z') {
            out.push_back(static_cast<char>(bytes[0] - 'a' + 'A'));
        } else {
            out.append(bytes);
        }
    }
    return out;
}

}  // namespace

SecretString format_secret_key(std::span<const std::uint8_t, code_payload_bytes> bytes,
                               std::string_view prefix) {
    SecretString symbols;
    symbols.resize(base32_encoded_length(bytes.size()));
    encode_base32_into(secret_key_base32, bytes, std::span<char>(symbols.data(), symbols.size()));

    SecretString text;
    // Each group brings one dash: a two-character prefix gives 2 + 5 + 26 = 33 characters.
    text.reserve(prefix.size() + symbols.size() + std::size(group_sizes));
    text.append(prefix);
    std::size_t next = 0;
    for (std::size_t size : group_sizes) {
        text.push_back('-');
        text.append(symbols.view().substr(next, size));
        next += size;
    }
    return text;
}

std::optional<SecretBytes> parse_code_text(std::string_view text, std::string_view prefix) {
    const SecretString normalized = normalize_code_text(text, "-");
    // The length check comes first, so the substr calls stay in range. The text is upper-cased by
    // now, so `prefix` must be two characters without lower-case letters to match.
    if (normalized.size() != code_canonical_length ||
        normalized.view().substr(0, prefix_length) != prefix) {
        return std::nullopt;
    }
    SecretBytes bytes(base32_max_decoded_length(symbol_count));
    auto decoded = decode_base32_into(secret_key_base32, normalized.view().substr(prefix_length),
                                      bytes.span());
    if (!decoded || *decoded != code_payload_bytes) {
        return std::nullopt;  // `bytes` is wiped as it goes
    }
    bytes.resize(code_payload_bytes);
    return bytes;
}

std::expected<SecretBytes, VaultError> parse_recovery_code(std::string_view text) {
    std::optional<SecretBytes> bytes = parse_code_text(text, recovery_code_prefix);
    if (!bytes) {
        return std::unexpected(VaultError(VaultErrorKind::InvalidRecoveryCode));
    }
    return std::move(*bytes);
}

std::optional<SecretBytes> decode_otp_secret(std::string_view text) {
    // Padding is dropped wherever it stands: "ab cd-ef==" becomes "ABCDEF".
    const SecretString normalized = normalize_code_text(text, "-=");
    if (normalized.empty()) {
        return std::nullopt;
    }
    auto decoded = decode_base32_secret(otp_secret_base32, normalized.view());
    if (!decoded || decoded->empty()) {
        return std::nullopt;
    }
    return std::move(*decoded);
}

}  // namespace vorlamen::vault
