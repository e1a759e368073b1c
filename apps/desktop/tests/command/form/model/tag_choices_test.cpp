/*
 * Checks which tags are offered while one is being typed, and how the highlight moves through
 * them. tag_suggestions takes the vault's tags, their lower-case forms, the tags the item already
 * has and the typed text; it returns matching tags and sometimes a row to create a new one. Lists
 * prepares those inputs, and tag_choice_step is tested apart from them with plain numbers.
 */
#include "command/form/model/tag_choices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vault/base/unicode.h"

namespace vorlamen::command::form {
namespace {

// lower[i] is the lower-case form of vault_tags[i]. The two vectors are filled in the same loop
// and must keep the same length and order.
struct Lists {
    std::vector<vault::SecretString> vault_tags;
    std::vector<vault::SecretString> lower;
    std::vector<vault::SecretString> item_tags;

    Lists(std::initializer_list<const char*> vault, std::initializer_list<const char*> item) {
        for (const char* tag : vault) {
            vault_tags.emplace_back(tag);
            lower.push_back(vault::to_lower_case(tag));
        }
        for (const char* tag : item) {
            item_tags.emplace_back(tag);
        }
    }
    [[nodiscard]] TagChoices choices(std::string_view typed) const {
        return tag_suggestions(vault_tags, lower, item_tags, typed);
    }
};

std::vector<std::string> texts(const TagChoices& choices) {
    return {choices.suggestions.begin(), choices.suggestions.end()};
}

TEST(TagSuggestions, FollowTheQuery) {
    const Lists lists({"bank", "Home", "Network", "OWN", "sWord", "two", "Work", "wow"},
                      {"two", "Work"});
    struct Row {
        const char* typed;
        std::vector<std::string> suggestions;
        std::optional<std::string> create;
    };
    // The typed text is trimmed and matched anywhere in a tag, ignoring case, and matches keep the
    // vault's order. "Wo" finds Network, sWord and wow; two and Work match as well but the item
    // already has them. "work" still finds Network, yet offers no create row because Work exists.
    const Row rows[] = {
        // Nothing typed: the first four the item lacks, no create row.
        {"", {"bank", "Home", "Network", "OWN"}, std::nullopt},
        {"   ", {"bank", "Home", "Network", "OWN"}, std::nullopt},
        {"Wo", {"Network", "sWord", "wow"}, "Wo"},
        {" wo ", {"Network", "sWord", "wow"}, "wo"},
        // Already a hashtag by ASCII case: suggested only when the item lacks it.
        {"work", {"Network"}, std::nullopt},
        {"HOME", {"Home"}, std::nullopt},
        {"zzz", {}, "zzz"},
        {"TWO", {"Network"}, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        const TagChoices got = lists.choices(row.typed);
        EXPECT_EQ(texts(got), row.suggestions);
        EXPECT_EQ(got.create ? std::optional<std::string>(*got.create) : std::nullopt, row.create);
        EXPECT_EQ(got.count(), row.suggestions.size() + (row.create ? 1 : 0));
    }
}

TEST(TagSuggestions, StopAfterFourMatches) {
    // All six tags match, but wb is on the item and does not use up one of the four places, so we
    // still gets in and wf does not.
    const Lists lists({"wa", "wb", "wc", "wd", "we", "wf"}, {"wb"});
    EXPECT_EQ(texts(lists.choices("W")), (std::vector<std::string>{"wa", "wc", "wd", "we"}));
}

TEST(TagSuggestions, MatchFullLowerCaseForms) {
    // "İ" lowers to "i̇"; the ASCII case rule alone decides the create row.
    const Lists lists({"İstanbul", "STRASSE"}, {});
    EXPECT_EQ(texts(lists.choices("i\u0307s")), (std::vector<std::string>{"İstanbul"}));
    EXPECT_EQ(texts(lists.choices("strasse")), (std::vector<std::string>{"STRASSE"}));
    EXPECT_FALSE(lists.choices("strasse").create);
    EXPECT_FALSE(lists.choices("İSTANBUL").create);
    EXPECT_TRUE(lists.choices("ISTANBUL").create);
}

TEST(TagSuggestions, ChoicesCountSuggestionsThenCreate) {
    const Lists lists({"alpha", "alps"}, {});
    // The create row is numbered after the suggestions: 0 and 1 are the tags, 2 is the typed text,
    // and 3 is past the end.
    const TagChoices got = lists.choices("al");
    EXPECT_EQ(got.at(0), "alpha");
    EXPECT_EQ(got.at(1), "alps");
    EXPECT_EQ(got.at(2), "al");
    EXPECT_EQ(got.at(3), std::nullopt);
}

TEST(TagChoiceStep, WrapsBothWays) {
    struct Row {
        std::size_t choice;
        int step;
        std::size_t count;
        std::size_t after;
    };
    // A stale choice is taken modulo the count: 9 + 1 over 3 rows gives 1. Clamping to the last
    // row first would give 0 instead.
    const Row rows[] = {
        {0, 1, 3, 1},
        {2, 1, 3, 0},
        {0, -1, 3, 2},
        {1, -1, 3, 0},
        // No choice: nothing moves.
        {0, 1, 0, 0},
        {5, -1, 0, 5},
        // A stale choice beyond the list lands inside it.
        {9, 1, 3, 1},
        {9, -1, 3, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.choice << " " << row.step << " " << row.count);
        const std::size_t after = tag_choice_step(row.choice, row.step, row.count);
        EXPECT_EQ(after, row.after);
        // With no rows the choice is returned as it was, so there is no range for it to lie in.
        if (row.count > 0) {
            EXPECT_LT(after, row.count);
        }
    }
}

}  // namespace
}  // namespace vorlamen::command::form
