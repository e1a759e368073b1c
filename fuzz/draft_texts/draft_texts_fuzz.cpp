// Typed and imported day, time and expiry texts may be any bytes. Each reader gives a value or
// nothing and never fails otherwise; a day that reads is written back by `format_day` as a text
// that reads as the same day; a time that reads lies in the years 0000 to 9999 (give or take the
// offset); and a draft's check of a value agrees with the reader behind it.
//
// An input whose first byte is 1 to 4 hands the rest to other readers of typed and stored values:
//   1  a URL row: nothing exactly when blank, else trimmed, with "https://" in front unless it
//      holds "://"; a saved row saves as itself
//   2  a region (two bytes), then a phone or card text: the saved phone is the E.164 form of the
//      trimmed text or the trimmed text itself; the shown phone comes from its one reading (its
//      region, the national form for the region's own calling code, else the international one;
//      the trimmed text when it does not read), and its text is `format_phone_number`'s; the
//      masked card digits are "•••• " and the last four ASCII digits, from four on
//   3  a locale byte (bit 0 the date style), then item JSON: the draft of an item that reads has
//      its kind, URL rows only for a login (at least one), every passkey and sign-in kept, and
//      builds back or fails on one of the three values that can fail to read
//   4  two sign-in texts split at the first NUL: `same_account` is symmetric, reflexive and true
//      when either is blank; a known provider shows its known name, any other its trimmed text

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <algorithm>
#include <string>

#include "fuzz_check.h"
#include "vault/base/unicode.h"
#include "vault/draft/draft.h"
#include "vault/draft/draft_dates.h"
#include "vault/draft/draft_values.h"
#include "vault/draft/sign_ins.h"
#include "vault/item_reader/item_reader.h"
#include "vault/model/phone.h"

namespace {

using namespace vorlamen::vault;

using vorlamen::fuzz::require;

// 0000-01-01T00:00:00+23:59 and 9999-12-31T23:59:60-23:59.
constexpr std::int64_t earliest_time = -62'167'305'540'000;
constexpr std::int64_t latest_time = 253'402'387'200'999;

void url_row(std::string_view row) {
    const std::optional<SecretString> url = normalize_url(row);
    const std::string_view trimmed = trim(row);
    require(url.has_value() == !trimmed.empty());
    if (!url) {
        return;
    }
    if (trimmed.find("://") != std::string_view::npos) {
        require(url->view() == trimmed);
    } else {
        require(url->view() == "https://" + std::string(trimmed));
    }
    require(normalize_url(url->view()) == url);
}

void phone_and_card(std::string_view input) {
    const std::string_view region = input.substr(0, std::min<std::size_t>(2, input.size()));
    const std::string_view text = input.substr(region.size());
    const std::string_view trimmed = trim(text);

    const SecretString saved = phone_for_storage(text, region);
    const std::optional<SecretString> e164 = format_phone_number(trimmed, region, PhoneForm::E164);
    require(saved.view() == (e164 ? e164->view() : trimmed));

    const PhoneDisplay shown = display_phone_number(text, region);
    const PhoneReading reading = read_phone_number(text, region);
    require(shown.region == reading.region());
    if (!reading.parsed()) {
        require(shown.text.view() == trimmed);
    } else {
        const PhoneForm form =
            reading.country_calling_code() == country_calling_code_of(shown.region)
                ? PhoneForm::National
                : PhoneForm::International;
        require(reading.form(form) == shown.text);
    }
    require(format_phone_number(text, region) == shown.text);

    std::string digits;
    std::copy_if(text.begin(), text.end(), std::back_inserter(digits),
                 [](char c) { return c >= '0' && c <= '9'; });
    const std::optional<SecretString> masked = masked_card_digits(text);
    require(masked.has_value() == (digits.size() >= 4));
    if (masked) {
        require(masked->view() == "\u2022\u2022\u2022\u2022 " + digits.substr(digits.size() - 4));
    }
}

void item_draft(std::string_view input) {
    if (input.empty()) {
        return;
    }
    const DraftLocale locale{"BR", (input[0] & 1) ? DateStyle::YearFirst : DateStyle::DayFirst};
    const auto item = read_item_json(input.substr(1));
    if (!item) {
        return;
    }
    const Draft draft = Draft::from_item(*item, locale);
    require(draft.kind == item->content.kind());
    const Login* login = item->content.login();
    require(login ? !draft.urls.empty() : draft.urls.empty());
    if (login) {
        require(draft.kept_passkeys.size() == login->passkeys.size());
        require(draft.kept_sign_ins.size() == login->sign_ins.size());
    }
    const auto content = draft.build_content(login, 1700000000000);
    require(content.has_value() || content.error() == FieldId::OneTimeCode ||
            content.error() == FieldId::Expiry || content.error() == FieldId::ExpiresAt);
}

void sign_in_texts(std::string_view input) {
    const std::size_t nul = input.find('\0');
    const std::string_view a = input.substr(0, nul);
    const std::string_view b =
        nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);
    require(same_account(a, b) == same_account(b, a));
    require(same_account(a, a));
    if (trim(a).empty() || trim(b).empty()) {
        require(same_account(a, b));
    }
    const SecretString shown = provider_display_name(a);
    const auto known =
        std::find(known_provider_names.begin(), known_provider_names.end(), shown.view());
    if (is_known_provider(a)) {
        require(known != known_provider_names.end());
    } else {
        require(shown.view() == trim(a));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0 && data[0] >= 1 && data[0] <= 4) {
        const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
        switch (data[0]) {
            case 1:
                url_row(rest);
                break;
            case 2:
                phone_and_card(rest);
                break;
            case 3:
                item_draft(rest);
                break;
            default:
                sign_in_texts(rest);
                break;
        }
        return 0;
    }
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (const auto time = parse_timestamp(text)) {
        require(*time >= earliest_time && *time <= latest_time);
    }

    for (const DateStyle style : {DateStyle::DayFirst, DateStyle::YearFirst}) {
        const auto day = parse_day(text, style);
        if (day) {
            require(*day % 86'400'000 == 0);
            // Negative years are written with "-", which splits a year-first text.
            if (style == DateStyle::DayFirst || *day >= -62'167'219'200'000) {
                require(parse_day(format_day(*day, style), style) == day);
            }
        }
        Draft draft = Draft::make(ContentKind::ApiKey, DraftLocale{"US", style});
        draft.set(FieldId::ExpiresAt, text);
        draft.set(FieldId::Expiry, text);
        draft.set(FieldId::OneTimeCode, text);
        require(!draft.field_status(FieldId::Username));
        if (day) {
            require(!draft.field_status(FieldId::ExpiresAt));
        }
        if (parse_card_expiry(text)) {
            require(!draft.field_status(FieldId::Expiry));
        }
        (void)draft.field_status(FieldId::OneTimeCode);
        // A draft whose values do not read fails with one of their ids, never otherwise.
        const auto content = draft.build_content(nullptr, 0);
        require(content.has_value() || content.error() == FieldId::ExpiresAt);
    }

    if (const auto expiry = parse_card_expiry(text)) {
        require(expiry->month >= 1 && expiry->month <= 12);
        require(expiry->year >= 2000 && expiry->year <= 2100);
    }
    return 0;
}
