/*
 * Checks phone number handling at three levels: the metadata looked up by region or calling code,
 * the layout shown while a number is being typed, and the reading of a whole number into its
 * region and written forms. Typing is laid out from templates built out of that metadata and
 * tolerates unfinished input, while whole numbers are expected to match libphonenumber, which
 * several tests call directly as the reference. Most cases sit in tables whose rows give the text,
 * the region it is read in and the expected result. Region codes are accepted in either case, and
 * a leading plus overrides the region.
 */
#include "vault/model/phone.h"

#include <phonenumbers/asyoutypeformatter.h>
#include <phonenumbers/phonenumberutil.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>

namespace vorlamen::vault {
namespace {

namespace pn = i18n::phonenumbers;

// Lookup ignores the case of the region code and returns a null pointer for an unknown or empty
// one. The expected figures come from the metadata edition in use, so a newer edition may change
// them.
TEST(PhoneMetadata, ReadsTheCompiledEdition) {
    const PhoneMetadata* us = metadata_for_region("us");
    ASSERT_NE(us, nullptr);
    EXPECT_EQ(us->id, "US");
    EXPECT_EQ(us->country_calling_code, 1u);
    EXPECT_TRUE(us->main_country_for_code);
    EXPECT_EQ(us->national_prefix, "1");
    // Fixed-line and mobile list no lengths: they equal the general description's 10.
    EXPECT_EQ(us->shortest_length, 10u);

    const PhoneMetadata* br = metadata_for_region("BR");
    ASSERT_NE(br, nullptr);
    EXPECT_EQ(br->country_calling_code, 55u);
    EXPECT_EQ(br->national_prefix, "0");
    EXPECT_EQ(br->shortest_length, 10u);
    EXPECT_FALSE(br->international_formats.empty());

    // A type marked -1 has no numbers; a type that lists no lengths has the general ones. TA:
    // fixed-line lists none (general: 4), mobile is -1. ZW: fixed-line lists none (general
    // shortest 5), mobile lists 9.
    EXPECT_EQ(metadata_for_region("TA")->shortest_length, 4u);
    EXPECT_EQ(metadata_for_region("ZW")->shortest_length, 5u);

    EXPECT_EQ(metadata_for_region("XX"), nullptr);
    EXPECT_EQ(metadata_for_region("001"), nullptr) << "non-geographic entries have no region";
    EXPECT_EQ(metadata_for_region(""), nullptr);
}

// The compiled rules carry the national prefix written in; it is read back as "$NP" only where
// the rule begins with it, directly or after "(".
TEST(PhoneMetadata, NationalPrefixRulesReadBack) {
    // `compiled_looked_like` only labels the row in the trace. What is compared is `rule`, and one
    // national format of the region carrying it is enough.
    struct Row {
        const char* region;
        std::string_view compiled_looked_like;
        std::string_view rule;
    } rows[] = {
        {"BR", "0$1", "$NP$1"},
        {"BR", "($1)", "($1)"},
        {"RU", "8 ($1)", "$NP ($1)"},
        {"BY", "8 0$1", "$NP 0$1"},
        {"HU", "(06 $1)", "($NP $1)"},
        {"LT", "(8-$1)", "($NP-$1)"},
        {"GA", "0$1 without a national prefix", "0$1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.region) + " " + std::string(row.compiled_looked_like));
        const PhoneMetadata* m = metadata_for_region(row.region);
        ASSERT_NE(m, nullptr);
        bool found = false;
        for (const PhoneFormat& f : m->national_formats) {
            found = found || f.national_prefix_formatting_rule == row.rule;
        }
        EXPECT_TRUE(found);
    }
}

// Asks whether the first `n` digits, taken exactly, are a calling code. A code shared by several
// regions gives its main one, and a code tied to no region gives "001". Anything else, including
// an `n` of 0 or beyond the text, gives no match.
TEST(PhoneMetadata, CountryCodePrefixes) {
    struct Row {
        const char* name;
        std::string_view digits;
        std::size_t n;
        std::optional<std::string_view> id;
    } rows[] = {
        {"1 is the United States", "1202", 1, "US"},
        {"7 is Russia, not Kazakhstan", "7", 1, "RU"},
        {"44 is the United Kingdom", "44", 2, "GB"},
        {"55", "5511", 2, "BR"},
        {"non-geographic 800", "800", 3, "001"},
        {"unassigned", "999", 3, std::nullopt},
        {"more than there are digits", "55", 3, std::nullopt},
        {"not digits", "5a", 2, std::nullopt},
        {"no code begins with 0", "01", 2, std::nullopt},
        {"zero digits", "55", 0, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto match = phone_metadata_for_prefix(row.digits, row.n);
        // Both sides must agree on having a value before `*row.id` is read below.
        ASSERT_EQ(match.has_value(), row.id.has_value());
        if (match) {
            EXPECT_EQ(match->metadata->id, *row.id);
            EXPECT_EQ(match->code, row.digits.substr(0, row.n));
        }
    }
}

// There are two fallbacks. Text made of digits and the usual punctuation that fits no template is
// shown as bare digits, so "+(999) 12" becomes "+99912". Text with a letter, a star, a second plus
// or broken UTF-8, or a national number in an unknown region, comes back exactly as typed, leading
// spaces included. After a plus the calling code is tried from one digit up: "+1202" splits into 1
// and 202.
TEST(PhoneInput, Layouts) {
    struct Row {
        const char* name;
        std::string_view typed;
        std::string_view region;
        std::string_view shown;
    } rows[] = {
        {"plus alone", "+", "US", "+"},
        {"code alone has no trailing space", "+1", "US", "+1"},
        {"shortest code first", "+1202", "BR", "+1 202"},
        {"one national digit is not laid out", "+12", "US", "+1 2"},
        {"international US", "+1 (202) 555-0123", "BR", "+1 202-555-0123"},
        {"international BR", "+55 11 98765 4321", "US", "+55 11 98765-4321"},
        {"unknown code keeps the digits", "+(999) 12", "US", "+99912"},
        {"no code begins with 0", "+01 202", "US", "+01202"},
        {"too long for every template", "+1 2025550123999", "US", "+1 2025550123999"},
        {"seven-digit format skipped below the shortest length", "2025550", "US", "(202) 555-0"},
        {"no separator after a full group", "202555", "US", "(202) 555"},
        {"two digits bare", "20", "US", "20"},
        {"BR toll free", "8001234567", "BR", "800 123 4567"},
        {"BR toll free with the prefix", "08001234567", "BR", "0800 123 4567"},
        {"BR mobile", "11987654321", "br", "(11) 98765-4321"},
        {"leading white space dropped", " \u00a0 2025550", "US", "(202) 555-0"},
        {"longer than every template", "202555012345678", "US", "202555012345678"},
        {"letter unchanged", " 202-555-CALL", "US", " 202-555-CALL"},
        {"star unchanged", "*123#", "US", "*123#"},
        {"second plus unchanged", "+1+202", "US", "+1+202"},
        {"unknown region unchanged", "  12345", "XX", "  12345"},
        {"plus ignores the region", "+55 8001234567", "XX", "+55 800 123 4567"},
        {"invalid utf-8 unchanged", "202\xff", "US", "202\xff"},
        {"empty", "", "US", ""},
    };
    // In the seven-digit row, a three-and-four layout would give "202-5550". US numbers have at
    // least 10 digits, so the ten-digit layout is filled instead and gives "(202) 555-0".
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(format_phone_input(row.typed, row.region), row.shown);
    }
}

// No template is this long, so each digit must come back in place, neither cut off nor grouped.
// With a plus, the calling code is still split off and followed by one space.
TEST(PhoneInput, LongPasteShownBare) {
    const std::string digits(100'000, '5');
    EXPECT_EQ(format_phone_input(digits, "US"), digits);
    EXPECT_EQ(format_phone_input("+1" + digits, "US"), "+1 " + digits);
}

// Typing a number digit by digit never shows a separator at the end.
TEST(PhoneInput, NeverEndsWithASeparator) {
    // The samples mix national numbers with and without a prefix and international ones, so the
    // layouts with parentheses, spaces and dashes are all cut at every length.
    struct Row {
        std::string_view digits;
        std::string_view region;
    } rows[] = {
        {"+5511987654321", "US"}, {"+12025550123", "BR"},  {"2025550123", "US"},
        {"11987654321", "BR"},    {"08001234567", "BR"},   {"84951234567", "RU"},
        {"0612345678", "HU"},     {"+442079460000", "US"},
    };
    for (const auto& row : rows) {
        // Starts at 1 because empty input gives empty output, which has no last character.
        for (std::size_t n = 1; n <= row.digits.size(); ++n) {
            const std::string typed(row.digits.substr(0, n));
            SCOPED_TRACE(typed);
            const SecretString shown = format_phone_input(typed, row.region);
            // Guards `back()` below, which is undefined on an empty view.
            ASSERT_FALSE(shown.empty());
            const char last = shown.view().back();
            // A lone "+" is the one output allowed to end in something other than a digit, since
            // nothing has been typed after it yet.
            EXPECT_TRUE((last >= '0' && last <= '9') || shown == "+") << shown.view();
        }
    }
}

// Drives `format_with_templates` with invented formats, so each rule for choosing or skipping one
// is tested apart from real metadata. A format's template comes from matching its pattern against
// a run of nines: "(\d{2})(\d{4})" with "$1-$2" gives 99-9999, whose places are then filled with
// the typed digits. The first format that fits wins, so the order of the list matters.
TEST(PhoneInput, TemplatesFromHandMadeFormats) {
    PhoneMetadata m;
    m.id = "ZZ";
    m.national_prefix = "0";
    // A template with fewer places than this is skipped, which rules out the second format, with
    // five.
    m.shortest_length = 6;
    auto format = [](std::string pattern, std::string layout, std::vector<std::string> leading,
                     std::string rule) {
        PhoneFormat f;
        f.pattern = std::move(pattern);
        f.format = std::move(layout);
        f.leading_digits_patterns = std::move(leading);
        f.national_prefix_formatting_rule = std::move(rule);
        return f;
    };
    const std::vector<PhoneFormat> formats{
        format("(\\d{3})(\\d{3})", "NA", {}, ""),  // never used
        format("(\\d)(\\d{4})", "$1 $2", {}, ""),  // fewer nines than 6
        format("(1)(\\d{5})", "$1 $2", {}, ""),    // no match in the nines
        format("(\\d{2}", "$1", {}, ""),           // does not compile
        format("(\\d{2})(\\d{4})", "$1-$2", {"7", "7[0-4]", "7[0-4]5"}, "$NP $FG"),
        format("(\\d{3})(\\d{4})", "$1 $2", {}, "($NP$1)"),
    };
    struct Row {
        const char* name;
        std::string_view national;
        // The national prefix, already split from the digits in `national`; no value means that
        // none was typed.
        std::optional<std::string_view> prefix;
        bool international;
        std::optional<std::string_view> shown;
    } rows[] = {
        {"two digits give nothing", "12", std::nullopt, false, std::nullopt},
        // leading pattern index min(count - 1, length - 3): "7" for three digits
        {"leading pattern by length", "723", "0", false, "0 72-3"},
        {"second leading pattern refuses 75", "7512", std::nullopt, false, "(751) 2"},
        {"third leading pattern at five digits", "74512", std::nullopt, false, "74-512"},
        {"rule without a prefix is trimmed", "123456", std::nullopt, false, "(123) 456"},
        {"rule with a prefix", "1234567", "0", false, "(0123) 4567"},
        {"international ignores the rule", "1234567", std::nullopt, true, "123 4567"},
        {"too long for every template", "12345678", std::nullopt, false, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto shown =
            format_with_templates(row.national, m, formats, row.prefix, row.international);
        ASSERT_EQ(shown.has_value(), row.shown.has_value());
        if (shown) {
            EXPECT_EQ(*shown, *row.shown) << shown->view();
        }
    }
}

// libphonenumber's AsYouTypeFormatter is an approximate reference: typed digit by digit, both
// layouts agree except at the listed prefix lengths, for the reasons given. The formatter also
// shows a space right after a country code ("+55 "), which a layout here never ends with.
TEST(PhoneInput, AgreesWithAsYouTypeFormatterExceptByDesign) {
    struct Row {
        const char* reason;
        std::string_view region;
        std::string_view digits;
        std::vector<std::size_t> differing_lengths;
    } rows[] = {
        {"international BR", "US", "+5511987654321", {}},
        {"international US", "BR", "+12025550123", {}},
        {"international GB", "US", "+442079460000", {}},
        {"the US seven-digit format is skipped: the shortest number has 10 digits",
         "US",
         "2025550123",
         {3, 4, 5, 6, 7}},
        {"the national rule \"($1)\" applies from the third digit on",
         "BR",
         "11987654321",
         {3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"the template is the longest match in the nines, so 3 digits before 4",
         "BR",
         "08001234567",
         {10}},
        {"a prefix without a rule is written directly before the format",
         "US",
         "12025550123",
         {3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"the national rule \"$NP ($1)\" applies while typing",
         "RU",
         "84951234567",
         {4, 5, 6, 7, 8, 9, 10, 11}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.reason);
        // The caller owns the formatter the library returns. It remembers the digits it has been
        // given, so each row needs a new one.
        std::unique_ptr<pn::AsYouTypeFormatter> formatter(
            pn::PhoneNumberUtil::GetInstance()->GetAsYouTypeFormatter(std::string(row.region)));
        std::string theirs;
        for (std::size_t n = 1; n <= row.digits.size(); ++n) {
            const std::string typed(row.digits.substr(0, n));
            SCOPED_TRACE(typed);
            // Has to run for each character in turn, even at lengths where a difference is
            // expected, because the formatter builds its output from all earlier input.
            formatter->InputDigit(static_cast<pn::char32>(row.digits[n - 1]), &theirs);
            std::string reference = theirs;
            // Works on a copy and drops the one trailing space the formatter shows after a calling
            // code or a finished group.
            if (reference.ends_with(' ')) {
                reference.pop_back();
            }
            const bool expect_same =
                std::find(row.differing_lengths.begin(), row.differing_lengths.end(), n) ==
                row.differing_lengths.end();
            const SecretString ours = format_phone_input(typed, row.region);
            EXPECT_EQ(ours == reference, expect_same) << ours.view() << " | " << reference;
        }
    }
}

// The library decides when it can read the number, which tells Canada from the United States under
// the shared code 1. When it cannot, a leading plus with a known code still gives that code's main
// region, even with broken UTF-8 behind it. Without a plus there is nothing to fall back on, and
// the result has no value.
TEST(PhoneRegion, FromTheNumberOrItsCode) {
    struct Row {
        const char* name;
        std::string_view text;
        std::string_view region;
        std::optional<std::string_view> found;
    } rows[] = {
        {"plus number elsewhere", "+55 11 98765-4321", "US", "BR"},
        {"plus and a shared code alone", "+1", "BR", "US"},
        {"too few digits to decide gives the main region", "+7", "US", "RU"},
        {"national number in its region", "(11) 98765-4321", "BR", "BR"},
        {"region read in any case", "2025550123", "us", "US"},
        {"library region of a shared code", "+1 416 555 0123", "US", "CA"},
        {"non-geographic code", "+800 1234 5678", "US", "001"},
        {"no plus, does not parse", "abc", "US", std::nullopt},
        {"unknown code", "+999", "US", std::nullopt},
        {"invalid utf-8 after the code", "+55\xff", "US", "BR"},
        {"empty", "", "US", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(phone_region_of(row.text, row.region), row.found);
    }
}

// Texts beyond the library's 250 characters are not handed to its parser, whose extraction is
// quadratic in a long run of letters; the leading code still gives the region.
TEST(PhoneRegion, LongTextsByTheirLeadingCode) {
    // About a million letters, enough for quadratic work to be felt as a hang.
    const std::string letters(1 << 20, 'a');
    EXPECT_EQ(phone_region_of("+55" + letters, "US"), "BR");
    EXPECT_EQ(phone_region_of(letters, "US"), std::nullopt);
    // Formatting has no such fallback: the calling code alone does not make a number, so an
    // overlong text gives no value even though it starts with a complete one.
    EXPECT_EQ(format_phone_number("+55 11 98765-4321" + letters, "US", PhoneForm::E164),
              std::nullopt);
    // Up to the limit after trimming, the library still reads it.
    const std::string padded = std::string(300, ' ') + "+55 11 98765-4321" + std::string(300, ' ');
    EXPECT_EQ(phone_region_of(padded, "US"), "BR");
    const auto e164 = format_phone_number(padded, "US", PhoneForm::E164);
    ASSERT_TRUE(e164);
    EXPECT_EQ(e164->view(), "+5511987654321");
}

// The library's own Format is the reference.
TEST(PhoneNumber, FormsFromTheLibrary) {
    const auto* util = pn::PhoneNumberUtil::GetInstance();
    struct Row {
        std::string_view text;
        std::string_view region;
        std::string_view e164;
    } rows[] = {
        {"(11) 98765-4321", "BR", "+5511987654321"},
        {"+55 11 98765-4321", "US", "+5511987654321"},
        {"202-555-0123", "us", "+12025550123"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.text));
        pn::PhoneNumber number;
        std::string region(row.region);
        for (char& c : region) {
            // The library is called directly here and expects region codes in capitals, whereas
            // the functions under test take either case. The cast to unsigned char is needed
            // because `toupper` is undefined for negative values.
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        ASSERT_EQ(util->Parse(std::string(row.text), region, &number),
                  pn::PhoneNumberUtil::NO_PARSING_ERROR);
        for (auto [form, library_form] :
             {std::pair{PhoneForm::E164, pn::PhoneNumberUtil::E164},
              std::pair{PhoneForm::National, pn::PhoneNumberUtil::NATIONAL},
              std::pair{PhoneForm::International, pn::PhoneNumberUtil::INTERNATIONAL}}) {
            std::string expected;
            util->Format(number, library_form, &expected);
            const auto ours = format_phone_number(row.text, row.region, form);
            ASSERT_TRUE(ours.has_value());
            EXPECT_EQ(*ours, expected);
        }
        EXPECT_EQ(*format_phone_number(row.text, row.region, PhoneForm::E164), row.e164);
    }
    // Text without a number and text that is not UTF-8 both give no value.
    EXPECT_FALSE(format_phone_number("not a number", "US", PhoneForm::E164));
    EXPECT_FALSE(format_phone_number("\xff\xfe", "US", PhoneForm::E164));
    EXPECT_EQ(country_calling_code_of("br"), 55u);
    EXPECT_EQ(country_calling_code_of("XX"), std::nullopt);
}

// Copies the secret into an ordinary string so that two optional results can be compared and
// printed by gtest. A missing value stays distinct from an empty text.
std::optional<std::string> text_of(const std::optional<SecretString>& text) {
    return text ? std::optional<std::string>(text->view()) : std::nullopt;
}

// One reading gives what `phone_region_of` and `format_phone_number` give for the same text and
// region, and the library's country calling code of the number.
TEST(PhoneReading, OneParseGivesTheRegionAndEveryForm) {
    const auto* util = pn::PhoneNumberUtil::GetInstance();
    struct Row {
        const char* name;
        std::string_view text;
        std::string_view region;
    } rows[] = {
        {"plus number elsewhere", "+55 11 98765-4321", "US"},
        {"national number in its region", "(11) 98765-4321", "br"},
        {"shared code, another region's number", "+1 416 555 0123", "US"},
        {"national number of a region sharing the code", "613 555 0100", "US"},
        {"call prefix of the region", "011 55 11 98765 4321", "US"},
        {"non-geographic code", "+800 1234 5678", "US"},
        {"extension", "+1 650 253 0000 ext. 12", "BR"},
        {"plus and too few digits", "+55 1", "US"},
        {"no number", "front desk", "BR"},
        {"unknown region", "11 98765-4321", "XX"},
        {"invalid utf-8", "+55\xff", "US"},
        {"empty", "", "US"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const PhoneReading reading = read_phone_number(row.text, row.region);
        // The reading always names a region: where `phone_region_of` finds none, it keeps the
        // region it was given, unchanged, as "XX" shows.
        EXPECT_EQ(reading.region(),
                  phone_region_of(row.text, row.region).value_or(std::string(row.region)));
        for (PhoneForm form : {PhoneForm::E164, PhoneForm::National, PhoneForm::International}) {
            EXPECT_EQ(text_of(reading.form(form)),
                      text_of(format_phone_number(row.text, row.region, form)));
        }
        // For a parsed number the calling code is taken from a separate library parse. Otherwise
        // there must be no code, even if the leading digits were enough to name a region, as with
        // "+55" followed by a broken byte.
        if (reading.parsed()) {
            std::string region(row.region);
            for (char& c : region) {
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            }
            pn::PhoneNumber number;
            ASSERT_EQ(util->Parse(std::string(row.text), region, &number),
                      pn::PhoneNumberUtil::NO_PARSING_ERROR);
            EXPECT_EQ(reading.country_calling_code(),
                      static_cast<std::uint32_t>(number.country_code()));
        } else {
            EXPECT_FALSE(reading.form(PhoneForm::E164).has_value());
            EXPECT_EQ(reading.country_calling_code(), std::nullopt);
        }
    }
}

// A number given with the call prefix of the region it is read in belongs to another region,
// where the same digits read as another number; the reading keeps the first one.
TEST(PhoneReading, IsNotReadAgainInTheNumbersOwnRegion) {
    // In Germany 00 is the call prefix, so 55 is read as the calling code and the rest as a
    // Brazilian number.
    const PhoneReading reading = read_phone_number("0055 11 98765 4321", "DE");
    EXPECT_EQ(reading.region(), "BR");
    EXPECT_EQ(reading.country_calling_code(), 55u);
    EXPECT_EQ(text_of(reading.form(PhoneForm::E164)), "+5511987654321");
    EXPECT_EQ(text_of(reading.form(PhoneForm::National)), "(11) 98765-4321");
    // Shows what a second reading would do. In Brazil all four digits 0055 are dropped as a call
    // prefix, and the remaining 11987654321 is taken as the full international number, so the 55
    // is lost. A form must therefore come from the stored reading and not from parsing the text
    // again with `region()`.
    EXPECT_EQ(text_of(format_phone_number("0055 11 98765 4321", "BR", PhoneForm::E164)),
              "+11987654321");
}

}  // namespace
}  // namespace vorlamen::vault
