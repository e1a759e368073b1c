/*
 * Runs typed text through parse_search_query and compares the words, kinds, tag prefixes and
 * picked tags it leaves in a SearchQuery. The labels behind "$" follow the current locale, which
 * outlives a test, so the fixture sets it back to English after each one.
 */
#include "command/entries/query.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/i18n/translate.h"

namespace vorlamen::command {
namespace {

std::vector<std::string> texts(const std::vector<std::string_view>& views) {
    return {views.begin(), views.end()};
}

class QueryTest : public ::testing::Test {
  protected:
    void TearDown() override { i18n::set_current_locale("en"); }
    // Labels are read from the locale at the time of the call, so a row sets its locale before
    // parsing.
    SearchQuery parse(std::string_view text) {
        SearchQuery query;
        ListLabels labels = ListLabels::for_current_locale();
        parse_search_query(text, {}, std::nullopt, labels, query);
        return query;
    }
};

TEST_F(QueryTest, SplitsWordsTagPrefixesAndKinds) {
    struct Row {
        const char* name;
        std::string_view locale;
        std::string_view text;
        std::vector<std::string> words;
        std::vector<std::uint8_t> kinds;
        std::vector<std::string> prefixes;
    };
    const std::vector<Row> rows{
        {"accents and a tag", "en", "Café #Trabalho", {"cafe"}, {}, {"trabalho"}},
        {"keyword", "en", "$login", {}, {0}, {}},
        {"keyword in capitals", "en", "$Login", {}, {0}, {}},
        {"no kind is a word", "en", "$logins", {"$logins"}, {}, {}},
        {"labels in scan order", "en", "$a", {}, {4, 5}, {}},
        {"exact keyword only", "en", "$secure_note", {}, {1}, {}},
        {"portuguese card", "pt-BR", "$cartao", {}, {2}, {}},
        {"portuguese note", "pt-BR", "$nota", {}, {1}, {}},
        {"lone marks", "en", "# $ git", {"git"}, {}, {}},
        {"double spaces", "en", "a  b\u3000c", {"a", "b", "c"}, {}, {}},
        {"repeated word", "en", "git git", {"git", "git"}, {}, {}},
        {"every white space", "en", "\u00A0x\u2028y\u0085", {"x", "y"}, {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        i18n::set_current_locale(row.locale);
        const SearchQuery query = parse(row.text);
        EXPECT_EQ(texts(query.words), row.words);
        EXPECT_EQ(query.kinds, row.kinds);
        EXPECT_EQ(texts(query.tag_prefixes), row.prefixes);
    }
}

TEST_F(QueryTest, RepeatedWordsAreTestedOnce) {
    // The words x and y alternate 3000 times: words keeps every repeat, while distinct_words keeps
    // one of each in order of first appearance.
    std::string text;
    for (int i = 0; i < 3000; ++i) {
        text += i % 2 == 0 ? "x " : "y ";
    }
    const SearchQuery query = parse(text);
    EXPECT_EQ(query.words.size(), 3000u);
    EXPECT_EQ(texts(query.distinct_words), (std::vector<std::string>{"x", "y"}));
}

TEST_F(QueryTest, EmptinessCountsThePickers) {
    SearchQuery query;
    const ListLabels labels = ListLabels::for_current_locale();
    parse_search_query("  # $ ", {}, std::nullopt, labels, query);
    EXPECT_TRUE(query_is_empty(query));
    // No text is typed here, so the picked kind alone makes the query count as not empty.
    parse_search_query("", {}, std::uint8_t{2}, labels, query);
    EXPECT_FALSE(query_is_empty(query));
    const std::vector<std::string> tags{"Work"};
    // The same query object is parsed into again with no kind picked, so what makes it non-empty
    // now is the picked tag.
    parse_search_query("", tags, std::nullopt, labels, query);
    EXPECT_FALSE(query_is_empty(query));
    EXPECT_EQ(query.tags, tags);
}

// The last piece runs from the last white space to the end, mark included, so a trailing space
// leaves it empty.
TEST_F(QueryTest, LastPiece) {
    EXPECT_EQ(last_piece("a #wo"), "#wo");
    EXPECT_EQ(last_piece("#work "), "");
    EXPECT_EQ(last_piece(""), "");
    EXPECT_EQ(last_piece("$"), "$");
}

}  // namespace
}  // namespace vorlamen::command
