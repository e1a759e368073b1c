// Every decoder on arbitrary bytes: a refusal names a position inside the text, an accepted text
// is what the encoder writes for its bytes, and base64url and base64 give libsodium's verdict. The
// `_into` and SecretBytes forms agree with the Bytes form, and an `_into` decoder wipes all of its
// buffer when it refuses, a buffer too short for the decoded bytes among the reasons.

#include <sodium.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz_check.h"
#include "vault/base/encoding.h"

namespace {

using namespace vorlamen::vault;

using vorlamen::fuzz::require;

template <class Result>
void require_sane_error(const Result& result, std::string_view text) {
    if (!result) {
        require(result.error().position < text.size());
    }
}

bool has_non_ascii(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// libsodium 1.0.18 reads bytes from 0x80 up as the symbol of value 63; we refuse them, so the
// comparison covers ASCII texts and requires a refusal otherwise.
void compare_with_libsodium(std::string_view text, const std::expected<Bytes, DecodeError>& ours,
                            int variant) {
    if (has_non_ascii(text)) {
        require(!ours);
        return;
    }
    Bytes theirs(text.size() + 1);
    std::size_t length = 0;
    const bool accepted = sodium_base642bin(theirs.data(), theirs.size(), text.data(), text.size(),
                                            nullptr, &length, nullptr, variant) == 0;
    require(accepted == ours.has_value());
    if (accepted) {
        theirs.resize(length);
        require(theirs == *ours);
    }
}

bool all_zero(const Bytes& bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

// `decode_into(text, out)` over buffers that start out non-zero: one of `buffer_length` bytes, and
// when the text decodes to bytes, one exactly as long and one a byte shorter (a wrong length at
// the text's last index).
template <class DecodeInto>
void check_into(std::string_view text, const std::expected<Bytes, DecodeError>& owned,
                std::size_t buffer_length, const DecodeInto& decode_into) {
    Bytes out(buffer_length, 0xa5);
    const auto written = decode_into(text, std::span<std::uint8_t>(out));
    require(written.has_value() == owned.has_value());
    if (!owned) {
        require(written.error() == owned.error() && all_zero(out));
        return;
    }
    require(*written == owned->size() && std::equal(owned->begin(), owned->end(), out.begin()));
    if (owned->empty()) {
        return;
    }
    Bytes exact(owned->size(), 0xa5);
    const auto exact_written = decode_into(text, std::span<std::uint8_t>(exact));
    require(exact_written.has_value() && exact == *owned);
    Bytes short_out(owned->size() - 1, 0xa5);
    const auto refused = decode_into(text, std::span<std::uint8_t>(short_out));
    require(!refused &&
            refused.error() == DecodeError{DecodeError::Reason::WrongLength, text.size() - 1});
    require(all_zero(short_out));
}

void check_secret(const std::expected<Bytes, DecodeError>& owned,
                  const std::expected<SecretBytes, DecodeError>& secret) {
    require(secret.has_value() == owned.has_value());
    if (owned) {
        require(std::equal(owned->begin(), owned->end(), secret->data(),
                           secret->data() + secret->size()));
    } else {
        require(secret.error() == owned.error());
    }
}

void check_strict(std::string_view text) {
    const auto base64url = decode_base64url(text);
    require_sane_error(base64url, text);
    if (base64url) {
        require(encode_base64url(*base64url) == text);
    }
    compare_with_libsodium(text, base64url, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    check_into(text, base64url, base64url_max_decoded_length(text.size()),
               [](std::string_view t, std::span<std::uint8_t> out) {
                   return decode_base64url_into(t, out);
               });
    check_secret(base64url, decode_base64url_secret(text));

    const auto base64 = decode_base64(text);
    require_sane_error(base64, text);
    if (base64) {
        require(encode_base64(*base64) == text);
    }
    compare_with_libsodium(text, base64, sodium_base64_VARIANT_ORIGINAL);
    check_into(
        text, base64, base64_max_decoded_length(text.size()),
        [](std::string_view t, std::span<std::uint8_t> out) { return decode_base64_into(t, out); });
    check_secret(base64, decode_base64_secret(text));

    const auto base32 = decode_base32(rfc4648_base32, text);
    require_sane_error(base32, text);
    if (base32) {
        require(encode_base32(rfc4648_base32, *base32) == text);
    }

    const auto hex = decode_hex(text);
    require_sane_error(hex, text);
    if (hex) {
        require(encode_hex(*hex) == text);
    }
    check_into(
        text, hex, hex_max_decoded_length(text.size()),
        [](std::string_view t, std::span<std::uint8_t> out) { return decode_hex_into(t, out); });
    check_secret(hex, decode_hex_secret(text));
}

// The lenient alphabets accept more than one text per value; their canonical text reads back the
// same bytes, and the _into and SecretBytes forms agree with the Bytes form.
void check_lenient(const Base32Alphabet& alphabet, std::string_view text) {
    const auto bytes = decode_base32(alphabet, text);
    require_sane_error(bytes, text);
    const auto secret = decode_base32_secret(alphabet, text);
    require(bytes.has_value() == secret.has_value());
    Bytes out(base32_max_decoded_length(text.size()));
    const auto written = decode_base32_into(alphabet, text, out);
    require(bytes.has_value() == written.has_value());
    if (!bytes) {
        require(bytes.error() == secret.error() && bytes.error() == written.error());
        require(std::all_of(out.begin(), out.end(), [](std::uint8_t b) { return b == 0; }));
        return;
    }
    require(
        std::equal(bytes->begin(), bytes->end(), secret->data(), secret->data() + secret->size()));
    require(*written == bytes->size() && std::equal(bytes->begin(), bytes->end(), out.begin()));
    require(decode_base32(alphabet, encode_base32(alphabet, *bytes)) == bytes);
}

// The input as bytes: every encoder's text decodes back to them.
void check_round_trip(ByteView bytes) {
    const Bytes expected(bytes.begin(), bytes.end());
    require(decode_base64url(encode_base64url(bytes)) == expected);
    require(decode_base64(encode_base64(bytes)) == expected);
    require(decode_base32(rfc4648_base32, encode_base32(rfc4648_base32, bytes)) == expected);
    require(decode_base32(secret_key_base32, encode_base32(secret_key_base32, bytes)) == expected);
    require(decode_hex(encode_hex(bytes)) == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check_strict(text);
    check_lenient(secret_key_base32, text);
    check_lenient(otp_secret_base32, text);
    check_round_trip(ByteView(data, size));
    return 0;
}
