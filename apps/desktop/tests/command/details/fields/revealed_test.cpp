#include "command/details/fields/revealed.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "base/i18n/translate.h"

namespace vorlamen::command::details {
namespace {

std::string utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    return out;
}

// The code points a Unicode data file gives `property` ("0041..005A ; Alphabetic # ...").
std::set<char32_t> property_set(const std::string& path, std::string_view property) {
    std::set<char32_t> out;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        const auto semi = line.find(';');
        if (line.empty() || line[0] == '#' || semi == std::string::npos) {
            continue;
        }
        std::string name = line.substr(semi + 1, line.find('#') - semi - 1);
        name.erase(0, name.find_first_not_of(' '));
        name.erase(name.find_last_not_of(' ') + 1);
        if (name != property) {
            continue;
        }
        const std::string range = line.substr(0, semi);
        const auto dots = range.find("..");
        const auto first = static_cast<char32_t>(std::stoul(range.substr(0, dots), nullptr, 16));
        const auto last =
            dots == std::string::npos
                ? first
                : static_cast<char32_t>(std::stoul(range.substr(dots + 2), nullptr, 16));
        for (char32_t c = first; c <= last; ++c) {
            out.insert(c);
        }
    }
    return out;
}

TEST(RevealRuns, TileTheValueByClass) {
    struct Row {
        const char* name;
        std::string value;
        std::vector<RevealRun> runs;
    };
    const Row rows[] = {
        {"password of four runs",
         "ab12!?cd",
         {{0, 2, RunClass::Plain},
          {2, 4, RunClass::Digit},
          {4, 6, RunClass::Symbol},
          {6, 8, RunClass::Plain}}},
        {"empty", "", {}},
        {"spaces are plain", "a b", {{0, 3, RunClass::Plain}}},
        {"accented letters are plain", "é1", {{0, 2, RunClass::Plain}, {2, 3, RunClass::Digit}}},
        {"non-ASCII digits are symbols", "\u0663", {{0, 2, RunClass::Symbol}}},
        {"emoji is a symbol", "x\U0001F600", {{0, 1, RunClass::Plain}, {1, 5, RunClass::Symbol}}},
        {"an invalid byte is a symbol",
         "a\xFF"
         "1",
         {{0, 1, RunClass::Plain}, {1, 2, RunClass::Symbol}, {2, 3, RunClass::Digit}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(reveal_runs(row.value), row.runs);
    }
}

// Reference: Debian's unicode-data 15.0, the version ICU 72 carries.
TEST(RevealRuns, ClassesMatchTheUnicodeTables) {
    const auto alphabetic =
        property_set("/usr/share/unicode/DerivedCoreProperties.txt", "Alphabetic");
    const auto white = property_set("/usr/share/unicode/PropList.txt", "White_Space");
    ASSERT_GT(alphabetic.size(), 100'000u);
    ASSERT_EQ(white.size(), 25u);
    for (char32_t c = 1; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) {
            continue;
        }
        const RunClass expected = (c >= U'0' && c <= U'9') ? RunClass::Digit
                                  : (alphabetic.contains(c) || white.contains(c))
                                      ? RunClass::Plain
                                      : RunClass::Symbol;
        const std::string text = utf8(c);
        const auto runs = reveal_runs(text);
        ASSERT_EQ(runs.size(), 1u) << std::hex << std::uint32_t(c);
        ASSERT_EQ(runs[0].kind, expected) << std::hex << std::uint32_t(c);
        ASSERT_EQ(runs[0].end, text.size());
    }
}

TEST(GroupRevealedCard, FoursFromTheStart) {
    struct Row {
        const char* number;
        const char* grouped;
    };
    const Row rows[] = {
        {"4111111111111111", "4111 1111 1111 1111"},
        {"4111 1111 1111 1111", "4111 1111 1111 1111"},
        {" 4111\t11 11 1111 1111\n", "4111 1111 1111 1111"},
        {"378282246310005", "3782 8224 6310 005"},
        {"", ""},
        {"12", "12"},
        {"ééééé", "éééé é"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.number);
        EXPECT_EQ(group_revealed_card(row.number).view(), row.grouped);
    }
}

TEST(CopyLabel, LowersTheFirstCharacterUnlessTheSecondIsUpper) {
    struct Row {
        const char* label;
        const char* text;
    };
    const Row rows[] = {
        {"Password", "Copy password"},
        {"PIN", "Copy PIN"},
        {"Éclair", "Copy éclair"},
        {"X", "Copy X"},
        {"", "Copy "},
        {"ÀÉ", "Copy ÀÉ"},
        {"1st", "Copy 1st"},
        {"\u00A9Mark", "Copy \u00A9Mark"},
        {"İstanbul", "Copy i\u0307stanbul"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(copy_label(row.label), row.text);
    }
    i18n::set_current_locale("pt-BR");
    EXPECT_EQ(copy_label("Senha"), "Copiar senha");
    i18n::set_current_locale("en");
}

// Reference: UnicodeData.txt's Lu letters and simple lower mappings, with SpecialCasing.txt's
// unconditional ones, over U+00C0..U+1F3FF.
TEST(CopyLabel, MatchesTheUnicodeTables) {
    std::map<char32_t, std::u32string> lower;
    std::set<char32_t> upper;
    std::ifstream data("/usr/share/unicode/UnicodeData.txt");
    std::string line;
    while (std::getline(data, line)) {
        std::vector<std::string> parts;
        std::stringstream in(line);
        std::string part;
        while (std::getline(in, part, ';')) {
            parts.push_back(part);
        }
        if (parts.size() < 14) {
            continue;
        }
        const auto c = static_cast<char32_t>(std::stoul(parts[0], nullptr, 16));
        if (parts[2] == "Lu") {
            upper.insert(c);
        }
        if (!parts[13].empty()) {
            lower[c] = std::u32string(1, static_cast<char32_t>(std::stoul(parts[13], nullptr, 16)));
        }
    }
    std::ifstream special("/usr/share/unicode/SpecialCasing.txt");
    while (std::getline(special, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::vector<std::string> parts;
        std::stringstream in(line);
        std::string part;
        while (std::getline(in, part, ';')) {
            parts.push_back(part);
        }
        if (parts.size() != 5) {
            continue;  // conditional mappings carry a condition field
        }
        std::u32string mapped;
        std::stringstream codes(parts[1]);
        std::string code;
        while (codes >> code) {
            mapped.push_back(static_cast<char32_t>(std::stoul(code, nullptr, 16)));
        }
        lower[static_cast<char32_t>(std::stoul(parts[0], nullptr, 16))] = mapped;
    }
    ASSERT_GT(upper.size(), 1000u);
    for (char32_t c = 0xC0; c <= 0x1F3FF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) {
            continue;
        }
        // An upper-case second character keeps the label; any other lowers the "Y".
        const std::string first_kept = "Y" + utf8(c);
        ASSERT_EQ(copy_field_name(first_kept), upper.contains(c) ? first_kept : "y" + utf8(c))
            << std::hex << std::uint32_t(c);
        // First character: the lower mapping, the rest unchanged.
        std::string expected;
        const auto mapping = lower.find(c);
        if (mapping == lower.end()) {
            expected = utf8(c);
        } else {
            for (char32_t m : mapping->second) {
                expected += utf8(m);
            }
        }
        expected += "ab";
        ASSERT_EQ(copy_field_name(utf8(c) + "ab"), expected) << std::hex << std::uint32_t(c);
    }
}

}  // namespace
}  // namespace vorlamen::command::details
