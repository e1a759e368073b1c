/*
 * Turns otpauth links and bare base32 secrets into TOTP records, and a record back into a link.
 * Pasted text enters through read_totp_text, which hands anything that starts like a link to
 * read_otpauth_uri and treats the rest as a secret with default settings. A link is parsed first,
 * then record_from_link walks its query pairs, and the URL is wiped once the record has been
 * built. Both ways end in TotpRecord::make, which can still refuse the values. The writer escapes
 * the label and spells out each setting, so its links don't rest on the reader's defaults.
 */
#include <charconv>
#include <optional>
#include <string>

#include "totp_internal.h"
#include "vault/base/ascii.h"
#include "vault/base/encoding.h"
#include "vault/base/unicode.h"
#include "vault/crypto/code_text.h"
#include "vault/item/totp_record.h"
#include "vault/totp/totp.h"

namespace vorlamen::vault {
namespace {

// A decimal number of at most `max`, with one optional leading "+". Nothing otherwise.
std::optional<std::uint64_t> read_decimal(std::string_view text, std::uint64_t max) noexcept {
    // One sign is dropped, so "+6" reads as 6, while "++6" fails at the second plus and "+" alone
    // fails as empty.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        // Checked before it can grow past `max`, so no digit count overflows.
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // With max 255, "255" passes because 25 is not above (255 - 5) / 10 = 25, while "256"
        // fails because 25 is above 249 / 10 = 24. `max` must be at least 9, or the subtraction
        // would wrap.
        if (value > (max - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return value;
}

std::optional<TotpAlgorithm> read_algorithm(std::string_view text) noexcept {
    for (std::size_t i = 0; i < totp_algorithm_names.size(); ++i) {
        if (equals_ignoring_ascii_case(text, totp_algorithm_names[i])) {
            // The position in the name table becomes the enum value, so the table has to stay in
            // the order of the enumerators.
            return static_cast<TotpAlgorithm>(i);
        }
    }
    return std::nullopt;
}

bool in_label_encode_set(unsigned char c) noexcept {
    // A path segment of a non-special URL: controls, DEL, non-ASCII and the characters that
    // would end or change the segment or the path.
    if (c < 0x20 || c >= 0x7F) {
        return true;
    }
    switch (c) {
        case ' ':
        case '"':
        case '`':
        case '#':
        case '<':
        case '>':
        case '?':
        case '{':
        case '}':
        case '/':
        case '%':
            return true;
        default:
            return false;
    }
}

void append_decimal(SecretString& out, std::uint64_t value) {
    // The largest 64-bit value, 18446744073709551615, has exactly 20 digits, so the conversion
    // cannot run out of room. No terminator is written, hence the explicit length.
    char digits[20];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
    out.append(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

}  // namespace

namespace totp_detail {

std::expected<TotpRecord, TotpError> record_from_link(const ParsedLink& link) {
    const Url& url = link.url;
    if (url.scheme != "otpauth" || !url.host ||
        !equals_ignoring_ascii_case(serialize_host(*url.host), "totp")) {
        return std::unexpected(TotpError::NotOtpauth);
    }
    std::optional<SecretBytes> secret;
    TotpAlgorithm algorithm = TotpAlgorithm::SHA1;
    std::uint64_t digits = 6;
    std::uint64_t period = 30;
    std::optional<TotpError> failure;
    // A repeated key replaces the earlier value, unknown keys are passed over, and the first bad
    // value in link order decides which error is returned.
    for (const auto& [key, value] : link.query) {
        if (equals_ignoring_ascii_case(key, "secret")) {
            // The earlier secret, if any, is wiped as it is replaced.
            secret = decode_otp_secret(value.view());
            if (!secret) {
                failure = TotpError::BadSecret;
            }
        } else if (equals_ignoring_ascii_case(key, "algorithm")) {
            const auto read = read_algorithm(value.view());
            if (read) {
                algorithm = *read;
            } else {
                failure = TotpError::BadAlgorithm;
            }
        } else if (equals_ignoring_ascii_case(key, "digits")) {
            const auto read = read_decimal(value.view(), 255);
            if (read) {
                digits = *read;
            } else {
                failure = TotpError::BadDigits;
            }
        } else if (equals_ignoring_ascii_case(key, "period")) {
            const auto read = read_decimal(value.view(), 4294967295u);
            if (read) {
                period = *read;
            } else {
                failure = TotpError::BadPeriod;
            }
        }
        if (failure) {
            break;
        }
    }
    if (failure) {
        return std::unexpected(*failure);  // `secret` wipes itself
    }
    if (!secret) {
        return std::unexpected(TotpError::BadSecret);
    }
    // The limits given to read_decimal, 255 and 4294967295, are what keep these two narrowing
    // casts from losing bits.
    return TotpRecord::make(std::move(*secret), algorithm, static_cast<std::uint8_t>(digits),
                            static_cast<std::uint32_t>(period));
}

}  // namespace totp_detail

std::expected<TotpRecord, TotpError> read_otpauth_uri(std::string_view text) {
    auto link = totp_detail::parse_link(text);
    if (!link) {
        return std::unexpected(TotpError::NotOtpauth);
    }
    auto record = totp_detail::record_from_link(*link);
    // The record is built from a reference to this URL, so the wipe has to come after it; it runs
    // whether or not the record was accepted.
    totp_detail::wipe(link->url);
    return record;
}

std::expected<TotpRecord, TotpError> read_totp_text(std::string_view text) {
    const std::string_view trimmed = trim(text);
    constexpr std::string_view link_start = "otpauth:";
    if (trimmed.size() >= link_start.size() &&
        equals_ignoring_ascii_case(trimmed.substr(0, link_start.size()), link_start)) {
        // Once the prefix matches there is no way back: a broken link is reported as such and not
        // retried as a bare secret.
        return read_otpauth_uri(trimmed);
    }
    auto secret = decode_otp_secret(trimmed);
    if (!secret) {
        return std::unexpected(TotpError::BadSecret);
    }
    // The same settings that a link without algorithm, digits and period gets in record_from_link.
    return TotpRecord::make(std::move(*secret), TotpAlgorithm::SHA1, 6, 30);
}

SecretString otpauth_uri(const TotpRecord& record, std::string_view label) {
    constexpr std::string_view hex = "0123456789ABCDEF";
    SecretString out;
    // An escaped label byte takes three characters, hence the factor.
    out.reserve(64 + label.size() * 3 + base32_encoded_length(record.secret().size()));
    out.append("otpauth://totp/");

    // Tab, line feed and carriage return are what the URL parser drops; a dot segment would be
    // taken away by it, so it is never written.
    std::string kept;
    for (const char c : label) {
        if (c != '\t' && c != '\n' && c != '\r') {
            kept.push_back(c);
        }
    }
    // Tested after the dropping above, because a label such as ".", tab, "." turns into a dot
    // segment only then. Such a label is left empty.
    if (kept != "." && kept != "..") {
        for (const char c : kept) {
            const auto byte = static_cast<unsigned char>(c);
            if (in_label_encode_set(byte)) {
                out.push_back('%');
                // Byte 0xC3 gives the digits at 12 and 3, so "%C3". The unsigned copy matters,
                // since shifting a negative char would give an index outside the table.
                out.push_back(hex[byte >> 4]);
                out.push_back(hex[byte & 0x0F]);
            } else {
                out.push_back(c);
            }
        }
    }

    // Every value below is ASCII letters and digits, which form encoding keeps as they are.
    out.append("?secret=");
    const SecretString secret_text = encode_base32_secret(rfc4648_base32, record.secret().span());
    out.append(secret_text.view());
    out.append("&algorithm=");
    out.append(totp_algorithm_name(record.algorithm()));
    out.append("&digits=");
    append_decimal(out, record.digits());
    out.append("&period=");
    append_decimal(out, record.period());
    return out;
}

}  // namespace vorlamen::vault
