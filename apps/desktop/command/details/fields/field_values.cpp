/*
 * Produces the text a field shows, together with whether it is concealed, and formats dates and
 * Wi-Fi security names for display. field_display_value settles the fields that do not depend on
 * one content type, then hands the rest to the helper for the content the item holds. Stored texts
 * go through value_of, which turns an empty one into nullopt, so a caller can read nullopt as
 * nothing to show. Dates take one of two routes: short_date counts in UTC, while local_date uses
 * the system's time zone and falls back on short_date.
 */
#include "command/details/fields/field_values.h"

#include <ctime>
#include <string>

#include "base/i18n/locale.h"
#include "base/i18n/translate.h"
#include "vault/base/unicode.h"
#include "vault/model/display_text.h"

namespace vorlamen::command::details {
namespace {

using vault::SecretString;

// Both month tables are indexed from 0, so January is element 0, and both need exactly twelve
// entries in calendar order.
constexpr std::array<std::string_view, 12> english_months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 12> portuguese_months{
    "jan.", "fev.", "mar.", "abr.", "mai.", "jun.", "jul.", "ago.", "set.", "out.", "nov.", "dez."};

std::string format_date(std::int64_t year, unsigned month, unsigned day, bool portuguese) {
    // A month outside 1 to 12 is shown as January, which keeps the index inside the tables. Year
    // 2024, month 3, day 5 gives "Mar 5, 2024", or "5 de mar. de 2024" in Portuguese.
    const std::size_t m = month >= 1 && month <= 12 ? month - 1 : 0;
    std::string out;
    if (portuguese) {
        out = std::to_string(day);
        out += " de ";
        out += portuguese_months[m];
        out += " de ";
        out += std::to_string(year);
    } else {
        out = english_months[m];
        out += ' ';
        out += std::to_string(day);
        out += ", ";
        out += std::to_string(year);
    }
    return out;
}

// Rounds towards minus infinity, where the built-in division rounds towards zero. One millisecond
// before 1970, -1 / 86'400'000 would give day 0; this gives day -1, the last of 1969. `b` must not
// be zero.
std::int64_t floor_div(std::int64_t a, std::int64_t b) noexcept {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::optional<FieldValue> value_of(std::string_view text, bool concealed) {
    if (text.empty()) {
        return std::nullopt;
    }
    return FieldValue{SecretString(text), concealed};
}

// Takes over a text that was built for display, so the finished buffer moves into the result.
std::optional<FieldValue> value_of(SecretString&& text, bool concealed) {
    if (text.empty()) {
        return std::nullopt;  // the empty buffer wipes as it goes
    }
    return FieldValue{std::move(text), concealed};
}

std::optional<FieldValue> login_value(const vault::Login& login, DetailField field,
                                      std::size_t index) {
    // Only Url uses the index; the other fields ignore it.
    switch (field) {
        case DetailField::Username:
            return value_of(login.username.view(), false);
        case DetailField::Password:
            return value_of(login.password.view(), true);
        case DetailField::Url:
            if (index >= login.urls.size()) {
                return std::nullopt;
            }
            return value_of(login.urls[index].view(), false);
        default:
            return std::nullopt;
    }
}

std::optional<FieldValue> card_value(const vault::CreditCard& card, DetailField field) {
    switch (field) {
        case DetailField::CardIssuer:
            return value_of(card.issuer.view(), false);
        case DetailField::CardholderName:
            // The test for empty runs on the trimmed text, so a name that trimming leaves empty
            // has no value. The stored name keeps its own case.
            return value_of(vault::to_upper_case(vault::trim(card.cardholder_name.view())), false);
        case DetailField::CardNumber:
            return value_of(card.number.view(), true);
        case DetailField::CardExpiry: {
            if (!card.expiry) {
                return std::nullopt;
            }
            // Builds a two-digit month and the year as stored: month 9 of 2027 becomes "09/2027".
            // The text always holds at least the slash, so value_of is not needed.
            const unsigned month = card.expiry->month;
            SecretString text;
            text.push_back(static_cast<char>('0' + (month / 10) % 10));
            text.push_back(static_cast<char>('0' + month % 10));
            text.push_back('/');
            text.append(std::to_string(card.expiry->year));
            return FieldValue{std::move(text), false};
        }
        case DetailField::SecurityCode:
            return value_of(card.security_code.view(), true);
        case DetailField::Pin:
            return value_of(card.pin.view(), true);
        default:
            return std::nullopt;
    }
}

std::optional<FieldValue> identity_value(const vault::Identity& identity, DetailField field) {
    switch (field) {
        case DetailField::FullName:
        case DetailField::ContactName:
            return value_of(vault::identity_display_name(identity), false);
        case DetailField::Email:
            return value_of(identity.email.view(), false);
        case DetailField::Phone:
            return value_of(identity.phone.view(), false);
        case DetailField::Company:
            return value_of(identity.company.view(), false);
        // TaxId and CompanyId read the same stored text and differ only in concealment: the first
        // is masked, the second shown openly.
        case DetailField::TaxId:
            return value_of(identity.tax_id.view(), true);
        case DetailField::CompanyId:
            return value_of(identity.tax_id.view(), false);
        case DetailField::Address:
            return value_of(vault::address_text(identity.address), false);
        case DetailField::LegalName:
            return value_of(identity.legal_name.view(), false);
        case DetailField::TradeName:
            return value_of(identity.trade_name.view(), false);
        case DetailField::StateRegistration:
            return value_of(identity.state_registration.view(), false);
        default:
            return std::nullopt;
    }
}

std::optional<FieldValue> api_key_value(const vault::ApiKey& key, DetailField field) {
    switch (field) {
        case DetailField::KeyId:
            return value_of(key.key_id.view(), false);
        case DetailField::ApiSecret:
            return value_of(key.secret.view(), true);
        case DetailField::Host:
            return value_of(key.host.view(), false);
        case DetailField::ExpiresOn:
            if (!key.expires_at) {
                return std::nullopt;
            }
            // short_date counts in UTC, so the day shown does not shift with the machine's time
            // zone.
            return value_of(short_date(*key.expires_at), false);
        default:
            return std::nullopt;
    }
}

std::optional<FieldValue> account_value(const vault::AccountCode& account, DetailField field) {
    switch (field) {
        case DetailField::Account:
            return value_of(account.email.view(), false);
        case DetailField::Code:
            return value_of(account.code.view(), true);
        default:
            return std::nullopt;
    }
}

std::optional<FieldValue> wifi_value(const vault::Wifi& wifi, DetailField field) {
    switch (field) {
        case DetailField::Ssid:
            return value_of(wifi.ssid.view(), false);
        case DetailField::Password:
            return value_of(wifi.password.view(), true);
        case DetailField::WifiSecurity:
            if (!wifi.security) {
                return std::nullopt;
            }
            return value_of(wifi_security_label(*wifi.security), false);
        default:
            return std::nullopt;
    }
}

}  // namespace

std::optional<FieldValue> field_display_value(const vault::Item& item, DetailField field,
                                              std::size_t index) {
    const vault::ItemContent& content = item.content;
    const bool note_kind = content.kind() == vault::ContentKind::SecureNote;
    // These fields are settled before the content is looked at: custom fields and notes belong to
    // the item itself, and the ones that return nullopt have no plain text to give for any kind.
    switch (field) {
        case DetailField::Custom: {
            if (index >= item.fields.size()) {
                return std::nullopt;
            }
            const vault::CustomField& custom = item.fields[index];
            // Here the stored kind of the custom field decides on masking, while for the built-in
            // fields it is fixed in code.
            return value_of(custom.value.view(), custom.kind == vault::FieldKind::Concealed);
        }
        case DetailField::Notes:
            // One stored text serves two field names, and the kind picks which of them has a
            // value, so a page asking for both never shows it twice.
            return note_kind ? std::nullopt : value_of(item.notes.view(), false);
        case DetailField::Note:
            return note_kind ? value_of(item.notes.view(), false) : std::nullopt;
        case DetailField::KeptBy:
        case DetailField::Totp:
        case DetailField::Passkey:
        case DetailField::SignIn:
            return std::nullopt;
        default:
            break;
    }
    if (const vault::Login* login = content.login()) {
        return login_value(*login, field, index);
    }
    if (const vault::CreditCard* card = content.credit_card()) {
        return card_value(*card, field);
    }
    if (const vault::Identity* identity = content.identity()) {
        return identity_value(*identity, field);
    }
    if (const vault::ApiKey* key = content.api_key()) {
        return api_key_value(*key, field);
    }
    if (const vault::AccountCode* account = content.account()) {
        return account_value(*account, field);
    }
    if (const vault::Wifi* wifi = content.wifi()) {
        return wifi_value(*wifi, field);
    }
    return std::nullopt;
}

std::string short_date(std::int64_t ms, bool portuguese) {
    // Days to civil over the proleptic Gregorian calendar in eras of 400 years. |days| < 2^37,
    // so nothing below overflows 64 bits.
    const std::int64_t days = floor_div(ms, 86'400'000);
    // Moves day 0 from 1970-01-01 to 0000-03-01. With years that start in March, the leap day is
    // the last day of a year and needs no special case in the month arithmetic.
    const std::int64_t z = days + 719'468;
    // An era is 400 years, or 146'097 days. Flooring keeps `doe` within 0 to 146'096 for dates
    // before year 0 too.
    const std::int64_t era = floor_div(z, 146'097);
    const std::int64_t doe = z - era * 146'097;
    // Takes out the leap days so that dividing by 365 gives a year of the era from 0 to 399. The
    // last term matters on the era's final day: 146'096 - 100 + 4 - 1 = 145'999 gives 399, where
    // 146'000 would give 400.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0 to February as 11. For 29 February 2024, z is 739'250, era 5,
    // doe 8'765, yoe 23 and doy 365, which makes mp 11 and the day 365 - 337 + 1 = 29.
    const std::int64_t mp = (5 * doy + 2) / 153;
    const auto day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
    const auto month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
    // January and February close a year that began in March, so they belong to the next calendar
    // year: 23 + 2000 + 1 = 2024 in the example above.
    const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    return format_date(year, month, day, portuguese);
}

std::string short_date(std::int64_t ms) {
    return short_date(ms, i18n::current_locale_is_portuguese());
}

std::string local_date(std::int64_t ms, bool portuguese) {
    // Flooring keeps a time just before 1970 in the second it belongs to: -1 ms is second -1, not
    // 0.
    const std::int64_t seconds = floor_div(ms, 1000);
    const auto clock = static_cast<std::time_t>(seconds);
    std::tm parts{};
    // The round trip through time_t catches a narrower type that cannot hold the seconds, and
    // localtime_r returns null when the year does not fit. Either way the UTC date is shown
    // instead of none.
    if (static_cast<std::int64_t>(clock) != seconds || localtime_r(&clock, &parts) == nullptr) {
        return short_date(ms, portuguese);
    }
    // tm counts years from 1900 and months from 0, while format_date expects the full year and
    // months from 1.
    return format_date(static_cast<std::int64_t>(parts.tm_year) + 1900,
                       static_cast<unsigned>(parts.tm_mon + 1),
                       static_cast<unsigned>(parts.tm_mday), portuguese);
}

std::string local_date(std::int64_t ms) {
    return local_date(ms, i18n::current_locale_is_portuguese());
}

std::string wifi_security_label(vault::WifiSecurity security) {
    switch (security) {
        case vault::WifiSecurity::Wpa2:
            return "WPA2";
        case vault::WifiSecurity::Wpa3:
            return "WPA3";
        case vault::WifiSecurity::Wep:
            return "WEP";
        case vault::WifiSecurity::Open:
            // Open leaves the switch for the translated text, as would a value outside the
            // enumerators; the standards' names are the same in every language.
            break;
    }
    return i18n::translate("fields.wifiOpen");
}

}  // namespace vorlamen::command::details
