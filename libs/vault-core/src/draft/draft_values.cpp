/*
 * Converts single form values to and from their stored shape: card expiry, web address, phone
 * number and masked card number. The functions share no state and trim or filter their own input,
 * so callers may pass raw text. An expiry that cannot be read is refused, whereas a phone number
 * that cannot be read is kept as typed.
 */
#include "vault/draft/draft_values.h"

#include "vault/base/unicode.h"
#include "vault/model/card.h"
#include "vault/model/phone.h"

namespace vorlamen::vault {

namespace {

bool only_digits(std::string_view text) noexcept {
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

}  // namespace

// Accepts month/year with a two-digit or four-digit year: "1/27" and "01/2027" both give January
// 2027.
std::optional<CardExpiry> parse_card_expiry(std::string_view text) {
    const std::string_view trimmed = trim(text);
    const std::size_t slash = trimmed.find('/');
    if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view month_part = trim(trimmed.substr(0, slash));
    const std::string_view year_part = trim(trimmed.substr(slash + 1));
    if (month_part.empty() || !only_digits(month_part) || !only_digits(year_part)) {
        return std::nullopt;
    }
    unsigned month = 0;
    for (const char c : month_part) {
        month = month * 10 + static_cast<unsigned>(c - '0');
        // Stopping above 12 also keeps a long run of digits from overflowing, while leading zeros
        // stay allowed.
        if (month > 12) {
            return std::nullopt;
        }
    }
    if (month < 1) {
        return std::nullopt;
    }
    unsigned year = 0;
    for (const char c : year_part) {
        year = year * 10 + static_cast<unsigned>(c - '0');
    }
    // The length is judged only after the loop: an empty or overlong year gets through the sum,
    // which wraps harmlessly as unsigned, and is refused here.
    if (year_part.size() == 2) {
        year += 2000;
    } else if (year_part.size() != 4 || year < 2000 || year > 2100) {
        return std::nullopt;
    }
    return CardExpiry{static_cast<std::uint8_t>(month), static_cast<std::uint16_t>(year)};
}

std::optional<SecretString> normalize_url(std::string_view row) {
    const std::string_view trimmed = trim(row);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    // Text that already names a scheme is kept as it is; otherwise https is put in front.
    if (trimmed.find("://") != std::string_view::npos) {
        return SecretString(trimmed);
    }
    SecretString url;
    url.reserve(8 + trimmed.size());
    url.append("https://");
    url.append(trimmed);
    return url;
}

SecretString phone_for_storage(std::string_view text, std::string_view region) {
    const std::string_view trimmed = trim(text);
    if (trimmed.empty()) {
        return SecretString();
    }
    if (auto e164 = format_phone_number(trimmed, region, PhoneForm::E164)) {
        return std::move(*e164);
    }
    // Falling back to the typed text means the user's input is not lost when it is no valid number
    // for the region.
    return SecretString(trimmed);
}

PhoneDisplay display_phone_number(std::string_view stored, std::string_view region) {
    const std::string_view trimmed = trim(stored);
    if (trimmed.empty()) {
        return PhoneDisplay{SecretString(), std::string(region)};
    }
    PhoneReading reading = read_phone_number(stored, region);
    PhoneDisplay display{SecretString(), reading.region()};
    if (!reading.parsed()) {
        display.text = SecretString(trimmed);
        return display;
    }
    // A number is shown in national form when its calling code is that of the region returned with
    // it, and in international form otherwise.
    const PhoneForm form = reading.country_calling_code() == country_calling_code_of(display.region)
                               ? PhoneForm::National
                               : PhoneForm::International;
    display.text = std::move(*reading.form(form));
    return display;
}

SecretString format_phone_number(std::string_view stored, std::string_view region) {
    return display_phone_number(stored, region).text;
}

std::optional<SecretString> masked_card_digits(std::string_view number) {
    const SecretString digits = digits_only(number);
    // Fewer than four digits give nothing. Otherwise only the last four are shown, whatever the
    // length: a number ending in 1234 becomes four bullets, a space and 1234.
    if (digits.size() < 4) {
        return std::nullopt;
    }
    SecretString masked("\u2022\u2022\u2022\u2022 ");
    masked.append(digits.view().substr(digits.size() - 4));
    return masked;
}

}  // namespace vorlamen::vault
