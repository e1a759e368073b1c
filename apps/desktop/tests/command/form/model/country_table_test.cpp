/*
 * Checks the country table and the phone country search built on it. A row's code leads through
 * country_position to its place in the table, and folded_country_names is indexed by that same
 * place, which is how the tests compare the order of results by name. Calling codes are held
 * against libphonenumber, and the ranking against both written-out lists and a Python script run
 * as a child process. Search results put exact code matches first, then names that start with the
 * query, then names that contain it.
 */
#include "command/form/model/country_table.h"

#include <gtest/gtest.h>
#include <phonenumbers/phonenumberutil.h>
#include <nlohmann/json.hpp>

#include <QProcess>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "design/regions.h"

namespace vorlamen::command::form {
namespace {

using Language = CountryNameLanguage;

// Reduces rows to their codes, keeping the order, so that rankings can be compared as plain lists.
std::vector<std::string> codes_of(const std::vector<CountryRow>& rows) {
    std::vector<std::string> codes;
    for (const auto& row : rows) {
        codes.push_back(row.code);
    }
    return codes;
}

// country_position must be the inverse of indexing the table. For a code it does not hold it
// answers country_count, one past the last index, and the lookup is exact in case: "br" is not
// found although "BR" is.
TEST(CountryTable, HoldsTheFlagCodesInOrder) {
    const auto table = country_table();
    ASSERT_EQ(table.size(), design::region_codes.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].code, design::region_codes[i]);
        EXPECT_EQ(country_position(table[i].code), i);
    }
    EXPECT_EQ(country_position("ZZ"), country_count);
    EXPECT_EQ(country_position("br"), country_count);
}

// CLDR's standard display names for telling rows (territories, "&" in English, the typographic
// apostrophe), in both languages, and the one name the generator sets over ICU's data (CLDR 42
// still says "Turkey").
TEST(CountryTable, NamesAreTheStandardDisplayNames) {
    struct Row {
        std::string_view code;
        std::string_view english;
        std::string_view portuguese;
    };
    const Row rows[] = {
        {"AC", "Ascension Island", "Ilha de Ascensão"},
        {"AG", "Antigua & Barbuda", "Antígua e Barbuda"},
        {"BR", "Brazil", "Brasil"},
        {"CD", "Congo - Kinshasa", "Congo - Kinshasa"},
        {"CI", "Côte d’Ivoire", "Costa do Marfim"},
        {"HK", "Hong Kong SAR China", "Hong Kong, RAE da China"},
        {"MM", "Myanmar (Burma)", "Mianmar (Birmânia)"},
        {"PS", "Palestinian Territories", "Territórios palestinos"},
        {"ST", "São Tomé & Príncipe", "São Tomé e Príncipe"},
        {"TA", "Tristan da Cunha", "Tristão da Cunha"},
        {"TR", "Türkiye", "Turquia"},
        {"US", "United States", "Estados Unidos"},
        {"XK", "Kosovo", "Kosovo"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        const auto position = country_position(row.code);
        // The answer for an unknown code equals the table's size, so the test has to stop here
        // before that value is used as an index.
        ASSERT_LT(position, country_count);
        EXPECT_EQ(country_table()[position].english, row.english);
        EXPECT_EQ(country_table()[position].portuguese, row.portuguese);
    }
}

// Checked against the phone library's own answer, not through our metadata reader.
TEST(CountryRows, CallingCodesAreTheLibrarys) {
    const auto& util = *i18n::phonenumbers::PhoneNumberUtil::GetInstance();
    const auto rows = phone_country_rows("", Language::English);
    std::set<std::string> listed;
    for (const auto& row : rows) {
        listed.insert(row.code);
        EXPECT_EQ(row.calling_code, util.GetCountryCodeForRegion(row.code)) << row.code;
    }
    // Checks both directions: a region for which the library has a calling code must be listed,
    // and one for which it answers 0 must not be.
    for (const auto& entry : country_table()) {
        const bool known = util.GetCountryCodeForRegion(std::string(entry.code)) != 0;
        EXPECT_EQ(listed.contains(std::string(entry.code)), known) << entry.code;
    }
    EXPECT_EQ(rows.size(), country_count);
}

// A query of nothing but spaces is trimmed to an empty one and lists the whole table.
TEST(CountryRows, EmptySearchIsAlphabeticalByFoldedName) {
    for (const auto language : {Language::English, Language::Portuguese}) {
        const auto rows = phone_country_rows("  ", language);
        ASSERT_EQ(rows.size(), country_count);
        const auto names = folded_country_names(language);
        for (std::size_t i = 1; i < rows.size(); ++i) {
            // The names stand in table order, not in result order, so each row's code is first
            // turned into its table position.
            const auto a = names[country_position(rows[i - 1].code)];
            const auto b = names[country_position(rows[i].code)];
            EXPECT_LE(a, b) << rows[i - 1].code << " " << rows[i].code;
        }
    }
    // "Åland Islands" folds to "aland islands" and sorts among the a's, not after z.
    const auto rows = phone_country_rows("", Language::English);
    EXPECT_EQ(rows.front().code, "AF");
    // If "AX" were missing, find would return the end and the distance would be the size of the
    // whole list, which is above 20, so the check fails in that case too.
    EXPECT_LT(std::ranges::find(rows, std::string("AX"), &CountryRow::code) - rows.begin(), 20);
}

// Each row gives the leading codes and the total. For "br" that is the code BR, then three names
// starting with "br" (IO, VG, BN), then two that only contain it (CG, GI), each group in order of
// name.
TEST(CountryRows, FindByCodeCallingCodeAndName) {
    struct Row {
        const char* name;
        std::string_view query;
        Language language;
        std::vector<std::string> first;  // the leading codes, in order
        std::size_t count;
    };
    const Row rows[] = {
        {"calling code alone", "55", Language::English, {"BR"}, 1},
        {"plus signs are dropped", "+++55", Language::English, {"BR"}, 1},
        {"a plus sign alone", "+", Language::English, {}, 0},
        {"code first, then names",
         "br",
         Language::English,
         {"BR", "IO", "VG", "BN", "CG", "GI"},
         6},
        {"trimmed query", " br ", Language::English, {"BR", "IO", "VG", "BN", "CG", "GI"}, 6},
        {"code in capitals", "BR", Language::English, {"BR", "IO", "VG", "BN", "CG", "GI"}, 6},
        {"digits and letters match only names", "5a", Language::English, {}, 0},
        {"name in Portuguese", "alemanha", Language::Portuguese, {"DE"}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto codes = codes_of(phone_country_rows(row.query, row.language));
        ASSERT_GE(codes.size(), row.first.size());
        EXPECT_TRUE(std::equal(row.first.begin(), row.first.end(), codes.begin()))
            << testing::PrintToString(codes);
        // A count of 0 next to leading codes skips the size check; with no leading codes it
        // requires an empty result.
        if (row.count != 0 || row.first.empty()) {
            EXPECT_EQ(codes.size(), row.count);
        }
    }
}

TEST(CountryRows, CallingCodeOneListsItsRegionsByName) {
    const auto rows = phone_country_rows("+1", Language::English);
    const auto& util = *i18n::phonenumbers::PhoneNumberUtil::GetInstance();
    // Counted from the library and the table alone, so the number of regions sharing code 1 does
    // not rest on the search being tested.
    std::size_t code_one = 0;
    for (const auto& entry : country_table()) {
        code_one += util.GetCountryCodeForRegion(std::string(entry.code)) == 1 ? 1 : 0;
    }
    EXPECT_EQ(code_one, 25u);
    // Rank 0 are the 25 regions of code 1; codes beginning 1 and longer do not exist.
    ASSERT_EQ(rows.size(), 25u);
    const auto names = folded_country_names(Language::English);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].calling_code, 1);
        if (i > 0) {
            // Strictly less, so apart from the order this also rules out a region being listed
            // twice in a row.
            EXPECT_LT(names[country_position(rows[i - 1].code)],
                      names[country_position(rows[i].code)]);
        }
    }
}

TEST(CountryRows, BrRanksCodeThenNameStartThenContains) {
    const auto rows = phone_country_rows("br", Language::English);
    const auto names = folded_country_names(Language::English);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0].code, "BR");
    // Works out the rank again from the code and the folded name: 0 for BR itself, 1 for "british
    // indian ocean territory", 2 for "congo - brazzaville". The loop then requires ranks that
    // never fall, and names that rise within one rank.
    auto rank = [&](const CountryRow& row) {
        const std::string_view name = names[country_position(row.code)];
        return row.code == "BR" ? 0 : name.starts_with("br") ? 1 : 2;
    };
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const int a = rank(rows[i - 1]);
        const int b = rank(rows[i]);
        EXPECT_LE(a, b);
        if (a == b) {
            EXPECT_LT(names[country_position(rows[i - 1].code)],
                      names[country_position(rows[i].code)]);
        }
        EXPECT_NE(names[country_position(rows[i].code)].find("br"), std::string::npos);
    }
    EXPECT_EQ(rank(rows.back()), 2);  // "Gibraltar"
}

// The three spellings must give the same list, since accents, case and outer spaces are removed
// before matching.
TEST(CountryRows, AccentsAndCaseAreIgnored) {
    for (const auto language : {Language::English, Language::Portuguese}) {
        const auto sao = codes_of(phone_country_rows("são", language));
        EXPECT_EQ(codes_of(phone_country_rows("SAO", language)), sao);
        EXPECT_EQ(codes_of(phone_country_rows(" sao ", language)), sao);
        EXPECT_NE(std::ranges::find(sao, "ST"), sao.end());
        // Only the Portuguese name folds to one containing "sao"; in English the region is
        // "Ascension Island", so the check would fail there.
        if (language == Language::Portuguese) {
            EXPECT_NE(std::ranges::find(sao, "AC"), sao.end());  // "Ilha de Ascensão"
        }
    }
}

// No region has 35 itself as its calling code, so the hits are longer codes that begin with it,
// such as 351 and 353. They share one rank, which leaves the name alone to order them.
TEST(CountryRows, ThirtyFiveListsByNameAtRankTwo) {
    const auto rows = phone_country_rows("35", Language::English);
    ASSERT_GT(rows.size(), 5u);
    const auto names = folded_country_names(Language::English);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_TRUE(std::to_string(rows[i].calling_code).starts_with("35"));
        if (i > 0) {
            EXPECT_LT(names[country_position(rows[i - 1].code)],
                      names[country_position(rows[i].code)]);
        }
    }
}

TEST(CountryRows, AnyBytesGiveASubsetOfTheTable) {
    const std::string long_query(5000, 'a');
    // The explicit length 3 keeps the zero byte at the front; built from the bare literal, the
    // view would end there and be empty. The first query is not valid UTF-8, and long_query has to
    // outlive the view that points into it.
    const std::string_view queries[] = {"\xff\xfe", std::string_view("\0br", 3), "🇧🇷", "+55a",
                                        long_query};
    for (const auto query : queries) {
        for (const auto& row : phone_country_rows(query, Language::English)) {
            EXPECT_LT(country_position(row.code), country_count);
        }
    }
}

// The same codes in the same order as a reference ranking written apart in Python (NFD, marks
// removed, lower case), over the library's own calling codes.
TEST(CountryRows, MatchAnIndependentReference) {
    const auto& util = *i18n::phonenumbers::PhoneNumberUtil::GetInstance();
    const std::vector<std::string> queries{"",   "br", " BR ", "são",   "SAO",  "+",
                                           "+1", "5",  "35",   "+++55", "ilha", "guin"};
    // The two inner name and value pairs make this a JSON object. The script receives the table
    // and the queries in it, so both sides rank the same data.
    nlohmann::json given{{"rows", nlohmann::json::array()}, {"queries", queries}};
    for (const auto& entry : country_table()) {
        // The library answers 0 for a region it does not know; this is passed on as null so that
        // it cannot be taken for a calling code.
        const int code = util.GetCountryCodeForRegion(std::string(entry.code));
        given["rows"].push_back({entry.code, entry.english, entry.portuguese,
                                 code == 0 ? nlohmann::json(nullptr) : nlohmann::json(code)});
    }
    QProcess python;
    python.start("/usr/bin/python3", {VORLAMEN_COUNTRY_RANK_REFERENCE});
    ASSERT_TRUE(python.waitForStarted());
    python.write(QByteArray::fromStdString(given.dump()));
    // Signals the end of the input. A script that reads until then would otherwise wait, and the
    // test would run into the timeout below.
    python.closeWriteChannel();
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QList<QByteArray> lines = python.readAllStandardOutput().split('\n');
    // At least, not exactly: splitting output that ends in a line break leaves an empty last
    // element. Twelve queries in two languages need 24 lines.
    ASSERT_GE(lines.size(), static_cast<qsizetype>(2 * queries.size()));
    // Runs on across both languages, so the script must print all English answers first and then
    // the Portuguese ones, in the order of the queries.
    std::size_t line = 0;
    for (const auto language : {Language::English, Language::Portuguese}) {
        for (const auto& query : queries) {
            SCOPED_TRACE(query);
            // Codes joined by single spaces, the form of the script's lines. A query without hits
            // gives an empty string and must meet an empty line.
            std::string ours;
            for (const auto& code : codes_of(phone_country_rows(query, language))) {
                ours += (ours.empty() ? "" : " ") + code;
            }
            EXPECT_EQ(ours, lines[static_cast<qsizetype>(line++)].toStdString());
        }
    }
}

}  // namespace
}  // namespace vorlamen::command::form
