/*
 * Pins how card numbers, security codes and expiry dates are recognised and reshaped while they
 * may still be incomplete. Brand detection comes first, since the expected grouping, the longest
 * number and the length of the security code all vary with the brand. Each table row feeds raw
 * text, often with separators, letters or broken UTF-8, and compares the whole result. The expiry
 * rows build on the month split, which has its own table.
 */
#include "vault/model/card.h"

#include <gtest/gtest.h>

#include <string>

namespace vorlamen::vault {
namespace {

// Numbers are the card networks' published test numbers where one exists, else prefixes chosen to
// sit on the rules' boundaries.
TEST(CardBrand, DetectsByLeadingDigitsInRuleOrder) {
    struct Row {
        const char* name;
        std::string_view number;
        std::optional<CardBrand> brand;
    } rows[] = {
        {"visa test number", "4111 1111 1111 1111", CardBrand::Visa},
        {"elo range inside visa", "4011 7812 3456 7890", CardBrand::Elo},
        {"hipercard before diners", "3841 0012 3456 7890", CardBrand::Hipercard},
        {"amex test number", "3782 822463 10005", CardBrand::AmericanExpress},
        {"mastercard 2-series low end", "2221 0000 0000 0009", CardBrand::Mastercard},
        {"mastercard 2-series high end", "2720 9900 0000 0000", CardBrand::Mastercard},
        {"just past the 2-series", "2721 0000 0000 0000", std::nullopt},
        {"mastercard 55", "5500 0000 0000 0004", CardBrand::Mastercard},
        {"diners 14 digits", "3056 9309 0259 04", CardBrand::DinersClub},
        {"diners 36", "36", CardBrand::DinersClub},
        {"discover 6011", "6011 0000 0000 0004", CardBrand::Discover},
        {"discover 65", "6500 0000 0000 0002", CardBrand::Discover},
        {"discover 644", "6440", CardBrand::Discover},
        {"jcb", "3530 1113 3330 0000", CardBrand::Jcb},
        {"jcb upper end", "3589", CardBrand::Jcb},
        {"unionpay", "6212 3456 7890 1234", CardBrand::UnionPay},
        {"maestro 67", "6700 0000 0000 0000", CardBrand::Maestro},
        {"maestro 50", "5000 0000 0000", CardBrand::Maestro},
        {"elo inside unionpay", "6277 8012 3456 7890", CardBrand::Elo},
        {"elo 509", "5090 0000", CardBrand::Elo},
        {"elo inside discover", "6500 31", CardBrand::Elo},
        {"discover at a gap between elo ranges", "6500 34", CardBrand::Discover},
        {"empty", "", std::nullopt},
        {"four digits of no brand", "1234", std::nullopt},
        {"nine", "9", std::nullopt},
        {"single four", "4", CardBrand::Visa},
        {"separators ignored", "4-1", CardBrand::Visa},
        {"letters ignored", "a4", CardBrand::Visa},
        {"other scripts' digits are not digits", "\u0664\u0661", std::nullopt},
        {"invalid utf-8 around digits",
         "\xff"
         "4\xc3",
         CardBrand::Visa},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(detect_card_brand(row.number), row.brand);
    }
}

TEST(CardBrand, NamesAndIcons) {
    EXPECT_EQ(card_brand_name(CardBrand::AmericanExpress), "American Express");
    EXPECT_EQ(card_brand_name(CardBrand::Maestro), "Maestro");
    EXPECT_EQ(card_brand_icon(CardBrand::AmericanExpress), "card-brands/amex.svg");
    EXPECT_EQ(card_brand_icon(CardBrand::DinersClub), "card-brands/diners.svg");
    EXPECT_EQ(card_brand_code(CardBrand::Maestro), 9);
    // A missing brand has a code of its own, 255, so it can't be mistaken for the 9 of Maestro.
    EXPECT_EQ(card_brand_code(std::nullopt), 255);
}

TEST(CardInput, DigitsOnlyKeepsAsciiDigits) {
    // The literal is split because a hex escape takes in every hex digit after it; written
    // together, the final 4 would become part of the escape. The Arabic-Indic four is dropped, not
    // converted.
    EXPECT_EQ(digits_only("a1 2-3\u0664\xff"
                          "4"),
              "1234");
    EXPECT_EQ(digits_only(""), "");
}

TEST(CardInput, GroupsByBrand) {
    struct Row {
        const char* name;
        std::string_view text;
        std::string_view grouped;
    } rows[] = {
        {"sixteen visa digits", "4111111111111111", "4111 1111 1111 1111"},
        {"nineteen", "4111111111111111123", "4111 1111 1111 1111 123"},
        {"twenty keep the rest in the last group", "41111111111111111234",
         "4111 1111 1111 1111 1234"},
        {"amex", "378282246310005", "3782 822463 10005"},
        {"short diners", "30569309025904", "3056 930902 5904"},
        {"diners with fifteen digits", "305693090259041", "3056 9309 0259 041"},
        {"two digits", "36", "36"},
        {"five digits", "41111", "4111 1"},
        {"separators dropped first", " 4111-1111 ", "4111 1111"},
        {"no digits", "abc", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(group_card_digits(row.text), row.grouped);
    }
}

TEST(CardInput, NumberInputCutsToTheBrandsLongest) {
    struct Row {
        const char* name;
        std::string_view typed;
        std::string_view shown;
    } rows[] = {
        {"twenty visa digits keep nineteen", "41111111111111111234", "4111 1111 1111 1111 123"},
        {"amex keeps fifteen", "3782822463100059", "3782 822463 10005"},
        {"a lone 3 still allows nineteen", "3", "3"},
        {"diners cut at fourteen", "3656930902590412", "3656 930902 5904"},
        {"unknown brand allows nineteen", "99999999999999999999", "9999 9999 9999 9999 999"},
        {"empty stays empty", "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(format_card_number_input(row.typed), row.shown);
    }
}

TEST(CardInput, SecurityCodeCutToTheBrandsLength) {
    struct Row {
        const char* name;
        std::string_view code;
        std::string_view number;
        std::string_view shown;
    } rows[] = {
        {"amex four", "12345", "3782 822463 10005", "1234"},
        {"visa three", "12345", "4111 1111 1111 1111", "123"},
        {"no number four", "12345", "", "1234"},
        {"letter dropped", "1a2", "4111", "12"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(limit_security_code(row.code, row.number), row.shown);
    }
}

TEST(CardInput, SplitExpiryMonth) {
    struct Row {
        std::string_view digits;
        std::string_view month;
        std::string_view rest;
    } rows[] = {
        {"", "", ""},          {"0", "0", ""},       {"1", "1", ""},    {"5", "05", ""},
        {"00", "0", ""},       {"0027", "02", "7"},  {"05", "05", ""},  {"0527", "05", "27"},
        {"10", "10", ""},      {"1227", "12", "27"}, {"13", "01", "3"}, {"1927", "01", "927"},
        {"2027", "02", "027"}, {"9", "09", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.digits));
        const ExpirySplit split = split_expiry_month(row.digits);
        EXPECT_EQ(split.month, row.month);
        EXPECT_EQ(split.rest, row.rest);
    }
}

TEST(CardInput, ExpiryInput) {
    struct Row {
        std::string_view typed;
        std::string_view shown;
    } rows[] = {
        {"1227", "12/27"},
        {"122027", "12/2027"},
        {"1220271", "12/2027"},
        {"5", "05"},
        {"1", "1"},
        {"13", "01/3"},
        {"0", "0"},
        {"00", "0"},
        {"5/27", "05/27"},
        {"1/27", "1/27"},
        {"1/", "01"},
        {"12/27", "12/27"},
        {"2027/5", "05/2027"},
        {"2027/13", "02/0271"},
        {"123/27", "12/27"},
        {"13/27", "01/327"},
        {"/27", "/27"},
        {" /27 ", "/27"},
        {"/", ""},
        {"ab", ""},
        {"", ""},
        {"x12 / 27", "12/27"},
        {"0/5", "0/5"},
        {"00/27", "02/7"},
        {"12/2027x9", "12/2027"},
        {"\xff"
         "1227",
         "12/27"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.typed));
        EXPECT_EQ(format_expiry_input(row.typed), row.shown);
    }
}

}  // namespace
}  // namespace vorlamen::vault
