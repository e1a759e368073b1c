#include "vault/draft_values.h"
#include "fast_text.h"

#include "vault/card.h"
#include "vault/phone.h"
#include "vault/unicode.h"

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

// The country calling code at the start of an international form ("+55 11 …").
std::optional<std::uint32_t> leading_calling_code(std::string_view international) noexcept {
    if (international.empty() || international.front() != '+') {
        return std::nullopt;
    }
    std::uint32_t code = 0;
    std::size_t i = 1;
    for (; i < international.size() && i <= max_country_code_digits; ++i) {
        const char c = international[i];
        if (c < '0' || c > '9') {
            break;
        }
        code = code * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (i == 1) {
        return std::nullopt;
    }
    return code;
}

}  // namespace

std::optional<CardExpiry> parse_card_expiry(std::string_view text) {
    const std::string_view trimmed = draft_detail::trimmed(text);
    const std::size_t slash = trimmed.find('/');
    if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view month_part = draft_detail::trimmed(trimmed.substr(0, slash));
    const std::string_view year_part = draft_detail::trimmed(trimmed.substr(slash + 1));
    if (month_part.empty() || !only_digits(month_part) || !only_digits(year_part)) {
        return std::nullopt;
    }
    unsigned month = 0;
    for (const char c : month_part) {
        month = month * 10 + static_cast<unsigned>(c - '0');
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
    if (year_part.size() == 2) {
        year += 2000;
    } else if (year_part.size() != 4 || year < 2000 || year > 2100) {
        return std::nullopt;
    }
    return CardExpiry{static_cast<std::uint8_t>(month), static_cast<std::uint16_t>(year)};
}

std::optional<SecretString> normalize_url(std::string_view row) {
    const std::string_view trimmed = draft_detail::trimmed(row);
    if (trimmed.empty()) {
        return std::nullopt;
    }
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
    const std::string_view trimmed = draft_detail::trimmed(text);
    if (trimmed.empty()) {
        return SecretString();
    }
    if (auto e164 = format_phone_number(trimmed, region, PhoneForm::E164)) {
        return std::move(*e164);
    }
    return SecretString(trimmed);
}

PhoneDisplay display_phone_number(std::string_view stored, std::string_view region) {
    PhoneDisplay display{SecretString(), std::string(region)};
    const std::string_view trimmed = draft_detail::trimmed(stored);
    if (trimmed.empty()) {
        return display;
    }
    if (auto own = phone_region_of(stored, region)) {
        display.region = std::move(*own);
    }
    auto international = format_phone_number(stored, display.region, PhoneForm::International);
    if (!international) {
        display.text = SecretString(trimmed);
        return display;
    }
    const std::optional<std::uint32_t> number_code = leading_calling_code(international->view());
    if (number_code && number_code == country_calling_code_of(display.region)) {
        if (auto national = format_phone_number(stored, display.region, PhoneForm::National)) {
            display.text = std::move(*national);
            return display;
        }
    }
    display.text = std::move(*international);
    return display;
}

SecretString format_phone_number(std::string_view stored, std::string_view region) {
    return display_phone_number(stored, region).text;
}

std::optional<SecretString> masked_card_digits(std::string_view number) {
    const SecretString digits = digits_only(number);
    if (digits.size() < 4) {
        return std::nullopt;
    }
    SecretString masked("\u2022\u2022\u2022\u2022 ");
    masked.append(digits.view().substr(digits.size() - 4));
    return masked;
}

}  // namespace vorlamen::vault
