/*
 * Checks the texts the account settings show: role labels, error messages, first names, initials,
 * joined names and the note on who keeps a new recovery code. Most tests run a table of inputs
 * through one function and compare the result with the English wording or with what translate
 * gives for a key. The current locale is shared state that some texts depend on, so the fixture
 * sets it back to English after each test.
 */
#include "account/texts/settings_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/i18n/translate.h"

namespace vorlamen::settings {
namespace {

using Kind = sync::AccountErrorKind;

class SettingsTextsTest : public ::testing::Test {
  protected:
    void TearDown() override { i18n::set_current_locale("en"); }
};

TEST_F(SettingsTextsTest, RoleLabels) {
    EXPECT_EQ(space_role_label(0), "Owner");
    EXPECT_EQ(space_role_label(1), "Admin");
    // A role number without a label of its own, such as 7, reads as the plain member role.
    EXPECT_EQ(space_role_label(2), "Member");
    EXPECT_EQ(space_role_label(7), "Member");
}

TEST_F(SettingsTextsTest, ErrorTexts) {
    struct Case {
        Kind error;
        std::string text;
    };
    // Server error names match exactly: a trailing space or another case falls back to the general
    // refusal text. An unknown name is never shown, so markup sent as a name does not reach the
    // user.
    const std::vector<Case> cases = {
        {Kind::Server{"rate_limited"}, "Too many attempts. Wait a few minutes and try again."},
        {Kind::Server{"rate_limited "}, "The server refused the request. Try again."},
        {Kind::Server{"RATE_LIMITED"}, "The server refused the request. Try again."},
        {Kind::Server{"code_unconfirmed"},
         "Couldn't confirm the new code. Make another one to be sure."},
        {Kind::Server{"<b>x</b>"}, "The server refused the request. Try again."},
        {Kind::Offline{},
         "Couldn't reach the Vorlamen server. Check your connection and try again."},
        {Kind::DeviceKeys{sync::DeviceKeyError::Unavailable},
         i18n::translate("errors.deviceKeysWindows")},
        {Kind::WeakPassword{},
         "The master password is easy to guess. Use at least 10 characters and avoid sequences "
         "and common passwords."},
        {Kind::WrongPassword{}, "Wrong master password."},
        {Kind::Internal{}, "Something went wrong. Try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error.debug());
        EXPECT_EQ(settings_error_text(c.error), c.text);
    }
    // Device key errors have more than one text; the default one must not name a platform.
    EXPECT_EQ(settings_error_text(Kind::DeviceKeys{}).find("Windows"), std::string::npos);
}

TEST_F(SettingsTextsTest, FirstNames) {
    struct Case {
        std::optional<std::string_view> name;
        std::string_view first;
    };
    // Leading white space is skipped and the name ends at the next white space, Unicode spaces
    // included. A blank or missing name gives the whole email address. Bytes that are not UTF-8
    // pass through unchanged.
    const std::vector<Case> cases = {
        {"  Ana Lima", "Ana"},   {"\u3000\u00a0Bia\u2028Souza", "Bia"}, {"   ", "ana@example.com"},
        {"", "ana@example.com"}, {std::nullopt, "ana@example.com"},     {"\xff\xfe x", "\xff\xfe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name.value_or("(none)")));
        EXPECT_EQ(first_name("ana@example.com", c.name), c.first);
    }
}

// Every White_Space code point of Unicode's own list splits a name, and no other code point
// among the spaces and controls does.
TEST_F(SettingsTextsTest, FirstNameSplitsAtExactlyWhiteSpace) {
    std::ifstream list("/usr/share/unicode/PropList.txt");
    ASSERT_TRUE(list) << "unicode-data's PropList.txt";
    std::vector<char32_t> white;
    for (std::string line; std::getline(list, line);) {
        if (line.find("; White_Space") == std::string::npos) {
            continue;
        }
        // A line starts with one code point or a range: "0009..000D ; White_Space" gives first =
        // 0x9 and last = 0xD, so five code points are added.
        const unsigned long first =
            std::stoul(line.substr(0, line.find_first_of(". ")), nullptr, 16);
        unsigned long last = first;
        // The trailing comment of a line can contain ".." as well, so only dots before the
        // semicolon mark a range.
        if (const auto dots = line.find(".."); dots != std::string::npos && dots < line.find(';')) {
            last = std::stoul(line.substr(dots + 2), nullptr, 16);
        }
        for (unsigned long cp = first; cp <= last; ++cp) {
            white.push_back(static_cast<char32_t>(cp));
        }
    }
    // Guards the parsing: with an empty or partial list the loop below would compare against the
    // wrong set.
    ASSERT_EQ(white.size(), 25U);
    // Encodes up to three bytes, enough for the range tested below. U+00A0 becomes C2 A0, and
    // U+3000 becomes E3 80 80.
    const auto utf8 = [](char32_t cp) {
        std::string out;
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
        return out;
    };
    // The range ends just past U+3000, the highest White_Space code point.
    for (char32_t cp = 0; cp < 0x3100; ++cp) {
        if (cp == 0 || (cp >= 0xD800 && cp < 0xE000)) {
            continue;
        }
        const bool is_white = std::find(white.begin(), white.end(), cp) != white.end();
        const std::string name = "Ana" + utf8(cp) + "Lima";
        // A code point outside the list must leave the name whole. U+200B, the zero width space,
        // is one of these despite its name.
        EXPECT_EQ(first_name("e", name), is_white ? "Ana" : name)
            << std::hex << static_cast<std::uint32_t>(cp);
    }
}

TEST_F(SettingsTextsTest, Initials) {
    struct Case {
        std::string_view text;
        std::string initials;
    };
    const std::vector<Case> cases = {
        {"ana lima souza", "AS"},
        {"ana", "A"},
        {"ana.lima@example.com", "A"},
        {"  ", ""},
        {"", ""},
        {"@example.com", ""},
        {"\u00dfara lima", "SSL"},
        {"\xff", "\xef\xbf\xbd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(initials(c.text), c.initials);
    }
}

TEST_F(SettingsTextsTest, JoinedNames) {
    const std::vector<std::string_view> three = {"Ana", "Bia", "Caio"};
    EXPECT_EQ(join_names({}), std::nullopt);
    EXPECT_EQ(join_names(std::span(three).first(1)), "Ana");
    EXPECT_EQ(join_names(std::span(three).first(2)), "Ana and Bia");
    // From three names on, only the first is spelled out and the rest are counted: 3 - 1 = 2.
    EXPECT_EQ(join_names(three), "Ana and 2 more");
    i18n::set_current_locale("pt-BR");
    EXPECT_EQ(join_names(std::span(three).first(2)), "Ana e Bia");
    EXPECT_EQ(join_names(three), "Ana e mais 2");
}

TEST_F(SettingsTextsTest, RecoveryCodeKeepers) {
    const KeeperName ana{"ana@example.com", "Ana Lima"};
    // Without a name the keeper is shown by email address, as in the text for two keepers below.
    const KeeperName bia{"bia@example.com", std::nullopt};
    const std::string one = i18n::translate("backup.newCodeOne", {{"name", "Ana"}});
    const std::string many =
        i18n::translate("backup.newCodeMany", {{"names", "Ana and bia@example.com"}});
    struct Case {
        std::optional<RecoveryCodeSummary> summary;
        std::string text;
    };
    const std::vector<Case> cases = {
        {std::nullopt, i18n::translate("backup.newCodeNobody")},
        {RecoveryCodeSummary{0, {}}, i18n::translate("backup.newCodeNobody")},
        {RecoveryCodeSummary{3, {ana, bia}}, i18n::translate("backup.newCodeKeepers")},
        {RecoveryCodeSummary{1, {ana}}, one},
        {RecoveryCodeSummary{2, {ana, bia}}, many},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(recovery_code_keepers_text(c.summary), c.text);
    }
    // Pins part of the real wording, because the cases above build both sides from the same
    // translation keys.
    EXPECT_NE(one.find("and Ana gets"), std::string::npos);
}

}  // namespace
}  // namespace vorlamen::settings
