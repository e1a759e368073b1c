// Typed and imported texts (card numbers, security codes, expiry texts, phone texts, passwords)
// may be any bytes. The formatters never fail, card inputs come back as digits and single spaces,
// a phone text holding a letter, "*" or "#" comes back exactly as typed, and the strength verdict
// always carries a reason exactly when it is Weak. A stored phone's one reading gives the forms,
// calling code and region the separate phone functions give, a region's calling code has at most
// three digits, and a login address shows the host the URL parser finds in it (or behind
// "https://") without a leading "www.".
//
// Input: bytes 0 and 1 are the phone region code; the rest is the typed text.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <optional>
#include <string>

#include "fuzz_check.h"
#include "vault/base/unicode.h"
#include "vault/model/card.h"
#include "vault/model/display_text.h"
#include "vault/model/password_strength.h"
#include "vault/model/phone.h"
#include "vault/web/url.h"

namespace {

using namespace vorlamen::vault;

using vorlamen::fuzz::require;

bool digits_and_spaces(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ') {
            require(i > 0 && i + 1 < text.size() && text[i - 1] != ' ');
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

bool has_letter_star_or_hash(std::string_view text) {
    for (char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '*' || c == '#') {
            return true;
        }
    }
    return false;
}

void check_phone_reading(std::string_view text, std::string_view region) {
    const PhoneReading reading = read_phone_number(text, region);
    require(reading.region() == phone_region_of(text, region).value_or(std::string(region)));
    require(reading.country_calling_code().has_value() == reading.parsed());
    for (const PhoneForm form : {PhoneForm::E164, PhoneForm::National, PhoneForm::International}) {
        require(reading.form(form) == format_phone_number(text, region, form));
    }
    const std::optional<SecretString> e164 = reading.form(PhoneForm::E164);
    require(e164.has_value() == reading.parsed());
    if (e164) {
        const std::string prefix = "+" + std::to_string(*reading.country_calling_code());
        require(e164->view().starts_with(prefix));
    }
    if (const auto code = country_calling_code_of(region)) {
        require(*code >= 1 && *code <= 999);
    }
}

// The host of the trimmed text as a URL, else of "https://" and it; an empty host (or none) shows
// nothing, and a leading "www." goes when something is left after it.
std::optional<std::string> expected_display_host(std::string_view text) {
    const std::string_view trimmed = trim(text);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    auto url = parse_url(trimmed);
    if (!url || !url->host) {
        url = parse_url("https://" + std::string(trimmed));
    }
    if (!url || !url->host || url->host->kind == HostKind::Empty) {
        return std::nullopt;
    }
    std::string host = serialize_host(*url->host);
    if (host.empty()) {
        return std::nullopt;
    }
    if (host.size() > 4 && host.starts_with("www.")) {
        host.erase(0, 4);
    }
    return host;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::string_view region(reinterpret_cast<const char*>(data), 2);
    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);

    const SecretString number = format_card_number_input(text);
    require(digits_and_spaces(number.view()));
    require(digits_and_spaces(group_card_digits(text).view()));
    require(limit_security_code(text, number.view()).size() <= 4);
    (void)detect_card_brand(text);

    const SecretString expiry = format_expiry_input(text);
    require(expiry.size() <= 7);  // "MM/YYYY" at most

    const SecretString phone = format_phone_input(text, region);
    if (has_letter_star_or_hash(text)) {
        require(phone == text);
    }
    (void)phone_region_of(text, region);
    check_phone_reading(text, region);

    const std::optional<SecretString> host = display_host_of(text);
    const std::optional<std::string> expected_host = expected_display_host(text);
    require(host.has_value() == expected_host.has_value());
    if (host) {
        require(host->view() == *expected_host);
    }

    const PasswordStrength verdict = estimate_password_strength(text);
    require(verdict.weak_reason().has_value() == !verdict.is_acceptable());
    require(verdict.level_number() >= 1 && verdict.level_number() <= 4);
    (void)password_strength_bits(text);
    (void)to_upper_case(text);
    return 0;
}
