/*
 * Runs helpers for typed draft values over tables of input: card expiry dates, web addresses,
 * masked card digits and phone numbers. A refused input is expected as an empty optional, and
 * SCOPED_TRACE names the row that failed. Secret results are copied into plain strings where an
 * optional has to be compared. Expected phone texts are computed with libphonenumber rather than
 * written out, and the text and region shown are then fed back into storage to check the round
 * trip.
 */
#include "vault/draft/draft_values.h"

#include <gtest/gtest.h>
#include <phonenumbers/phonenumberutil.h>

#include <cctype>
#include <optional>
#include <string>
#include <string_view>

namespace vorlamen::vault {
namespace {

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

// Copies the view into an owned string and keeps "no value" apart from an empty text, so a refusal
// and "" never compare equal.
std::optional<std::string> text_of(const std::optional<SecretString>& text) {
    return text ? std::optional<std::string>(text->view()) : std::nullopt;
}

TEST(ParseCardExpiry, ReadsMonthAndYear) {
    struct Row {
        const char* name;
        const char* text;
        std::optional<CardExpiry> expected;
    };
    const std::optional<CardExpiry> none;
    // The month is judged by its value, not its length: "012" and a long run of zeros before 12
    // both give 12, while twenty nines must be refused rather than wrap round. The year must have
    // two digits, counted from 2000, or four digits from 2000 to 2100, so "30" gives 2030 but
    // "030" gives nothing.
    const Row rows[] = {
        {"two-digit year", "08/30", CardExpiry{8, 2030}},
        {"spaces around all and the slash", "  8 / 2030 ", CardExpiry{8, 2030}},
        {"three-digit month with a leading zero", "012/30", CardExpiry{12, 2030}},
        {"last year", "12/2100", CardExpiry{12, 2100}},
        {"first year", "01/2000", CardExpiry{1, 2000}},
        {"year 00", "01/00", CardExpiry{1, 2000}},
        {"month 13", "13/30", none},
        {"month 00", "00/30", none},
        {"year before 2000", "08/1999", none},
        {"year after 2100", "08/2101", none},
        {"three-digit year", "08/030", none},
        {"one-digit year", "08/3", none},
        {"dash", "08-30", none},
        {"no separator", "0830", none},
        {"letter", "08/3a", none},
        {"no month", "/30", none},
        {"no year", "08/", none},
        {"sign", "+8/30", none},
        {"second slash", "08/30/1", none},
        {"long month of zeros", "0000000000000000000012/30", CardExpiry{12, 2030}},
        {"huge month", "99999999999999999999/30", none},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(parse_card_expiry(row.text), row.expected);
    }
}

TEST(NormalizeUrl, AddsTheSchemeWhereNoneIsWritten) {
    struct Row {
        const char* name;
        const char* row;
        std::optional<std::string> expected;
    };
    const Row rows[] = {
        {"host with spaces", "  example.com ", "https://example.com"},
        {"with a path", "https://example.com/a?b", "https://example.com/a?b"},
        {"another scheme", "ftp://files.example", "ftp://files.example"},
        {"scheme inside", "example.com/?next=https://x", "example.com/?next=https://x"},
        {"no slashes", "mailto:a@b.c", "https://mailto:a@b.c"},
        {"blank", " \u3000", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(text_of(normalize_url(row.row)), row.expected);
    }
}

TEST(MaskedCardDigits, ShowsTheLastFour) {
    EXPECT_EQ(text_of(masked_card_digits("4111 1111 1111 1111")), "\u2022\u2022\u2022\u2022 1111");
    // Separators are skipped before counting: "12-34" holds exactly four digits and is masked,
    // while "123" is one short and gives nothing.
    EXPECT_EQ(text_of(masked_card_digits("12-34")), "\u2022\u2022\u2022\u2022 1234");
    EXPECT_EQ(text_of(masked_card_digits("123")), std::nullopt);
    // Digits of other scripts are not card digits.
    EXPECT_EQ(text_of(masked_card_digits("12\u0663\u0664")), std::nullopt);
}

std::string upper(std::string_view region) {
    std::string out(region);
    for (char& c : out) {
        // The cast to unsigned char is needed because toupper is undefined for negative values
        // other than EOF, which a signed char can hold.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

// The library's own parse and format, the reference for the phone forms.
std::string library_format(const std::string& text, const std::string& region,
                           PhoneNumberUtil::PhoneNumberFormat form) {
    PhoneNumber number;
    const PhoneNumberUtil& util = *PhoneNumberUtil::GetInstance();
    if (util.Parse(text, region, &number) != PhoneNumberUtil::NO_PARSING_ERROR) {
        // A marker instead of an empty string, so a reference text the library cannot read stands
        // out in the failure message.
        return "unparsed";
    }
    std::string formatted;
    util.Format(number, form, &formatted);
    return formatted;
}

TEST(PhoneForms, ShowInTheNumbersOwnRegionAndStoreAsE164) {
    struct Row {
        const char* name;
        const char* stored;
        const char* region;
        const char* shown_region;
        PhoneNumberUtil::PhoneNumberFormat form;
    };
    // The form follows the number's own region: national where it has one, international for
    // "001", which stands for no country and so has no national form to show.
    const Row rows[] = {
        {"Brazilian number in Brazil", "+5511987654321", "BR", "BR", PhoneNumberUtil::NATIONAL},
        {"Brazilian number in the United States", "+5511987654321", "US", "BR",
         PhoneNumberUtil::NATIONAL},
        {"national text in its region", "(650) 253-0000", "US", "US", PhoneNumberUtil::NATIONAL},
        {"lower-case region", "+5511987654321", "br", "BR", PhoneNumberUtil::NATIONAL},
        {"non-geographic code", "+80012345678", "US", "001", PhoneNumberUtil::INTERNATIONAL},
        // Read in Brazil, "0055" would be Brazil's own call prefix and the number another one.
        {"call prefix of the region given", "0055 11 98765 4321", "DE", "BR",
         PhoneNumberUtil::NATIONAL},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const PhoneDisplay shown = display_phone_number(row.stored, row.region);
        EXPECT_EQ(shown.region, row.shown_region);
        // The number is the one read in the region given, shown in the form for its own region.
        const std::string region = upper(row.region);
        // The library knows regions by upper-case codes, so the reference gets "BR" while the
        // helper is still called with "br" as written in the row.
        EXPECT_EQ(shown.text.view(), library_format(row.stored, region, row.form));
        EXPECT_EQ(format_phone_number(row.stored, row.region).view(), shown.text.view());
        // What is shown is stored again as the same number.
        EXPECT_EQ(phone_for_storage(shown.text.view(), shown.region).view(),
                  library_format(row.stored, region, PhoneNumberUtil::E164));
    }
}

TEST(PhoneForms, KeepTextThatIsNoNumberTrimmed) {
    const PhoneDisplay shown = display_phone_number("  call the front desk ", "BR");
    EXPECT_EQ(shown.text.view(), "call the front desk");
    // With no number to take a region from, the region given is handed back.
    EXPECT_EQ(shown.region, "BR");
    EXPECT_EQ(phone_for_storage("  call the front desk ", "BR").view(), "call the front desk");
    EXPECT_EQ(phone_for_storage(" \u3000", "BR").view(), "");
    EXPECT_EQ(display_phone_number("", "BR").text.view(), "");
    // The contrast to the texts above: this one is a number in Brazil, so it is stored with +55
    // and without its punctuation.
    EXPECT_EQ(phone_for_storage("(11) 98765-4321", "BR").view(), "+5511987654321");
    // Invalid UTF-8 is carried as it is.
    EXPECT_EQ(phone_for_storage("\xff\xfe", "BR").view(), "\xff\xfe");
}

}  // namespace
}  // namespace vorlamen::vault
