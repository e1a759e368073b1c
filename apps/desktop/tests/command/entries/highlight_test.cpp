/*
 * Checks which text is shown to explain a match, and which parts of it are marked. A rebuild
 * produces the result, and the highlight is then asked for by entry index. Only entries matched
 * outside their title have one; for others the answer is null. Candidates are the detail,
 * addresses, tags and card digits, and the text holding the most query words wins.
 */
#include "command/entries/highlight.h"

#include <gtest/gtest.h>

#include "entries_fixture.h"

namespace vorlamen::command {
namespace {

using testing::EntriesTest;

class HighlightTest : public EntriesTest {
  protected:
    // The highlight of the only entry for `text`, as (text, ranges as substrings, monospace).
    std::optional<std::tuple<std::string, std::vector<std::string>, bool>> highlight(
        std::string_view text) {
        rebuild(text);
        const MatchHighlight* found = result_.highlights.highlight_for(0);
        if (found == nullptr) {
            return std::nullopt;
        }
        std::vector<std::string> parts;
        for (const HighlightRange range : found->ranges) {
            // Ranges are byte offsets with the end left out, so an accented letter such as "é" has
            // to be covered with both its bytes.
            parts.emplace_back(found->text.view().substr(range.start, range.end - range.start));
        }
        return std::tuple{std::string(found->text.view()), parts, found->monospace};
    }
};

TEST_F(HighlightTest, ChoosesTheTextWithTheMostWords) {
    using Highlight = std::tuple<std::string, std::vector<std::string>, bool>;
    auto& entry = add("Vault");
    entry.detail = "José";
    entry.fields.detail_monospace = true;
    entry.urls = {"https://ana.example", "https://other.example"};
    entry.tags = {"Work", "Home"};
    entry.card_digits = "•••• 1234";
    struct Row {
        const char* name;
        std::string_view query;
        std::optional<Highlight> expected;
    };
    // In "vault se" the first word is met by the title and marks nothing, while "se" finds "sé" in
    // the detail. In "jos 123" detail and card digits hold one word each, and the tie goes to the
    // detail.
    const std::vector<Row> rows{
        {"an accented last character", "e", Highlight{"José", {"é"}, true}},
        {"a title word gives no range", "vault se", Highlight{"José", {"sé"}, true}},
        {"overlapping words in order", "ana an",
         Highlight{"https://ana.example", {"ana", "an"}, false}},
        {"first occurrence only", "example", Highlight{"https://ana.example", {"example"}, false}},
        {"a tag range after the mark", "hom", Highlight{"#Home", {"Hom"}, false}},
        {"detail beats card digits", "jos 123", Highlight{"José", {"Jos"}, true}},
        {"card digits", "1234", Highlight{"•••• 1234", {"1234"}, true}},
        {"title only", "vau", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(highlight(row.query), row.expected);
    }
}

TEST_F(HighlightTest, AConcealedDetailIsNeverFound) {
    auto& person = add("Me", 3);
    person.detail = "••••••••••••";
    person.fields.detail_concealed = true;
    person.fields.detail_monospace = true;
    rebuild("•");
    // Searching for the very character that conceals the detail must not list the entry; at most
    // the actions section remains.
    EXPECT_TRUE(result_.rows.empty() || result_.sections.back().title.key == "command.actions");
    EXPECT_EQ(result_.highlights.highlight_for(0), nullptr);
}

TEST_F(HighlightTest, OnlySecondaryMatchesAreAsked) {
    add("Mail").urls = {"https://mail.example"};
    add("Other").urls = {"https://mail.example"};
    rebuild("mail");
    EXPECT_EQ(result_.highlights.highlight_for(0), nullptr);  // a primary match
    ASSERT_NE(result_.highlights.highlight_for(1), nullptr);
    // Asking twice gives the same pointer, so the highlight is kept and not made anew for each
    // call.
    EXPECT_EQ(result_.highlights.highlight_for(1), result_.highlights.highlight_for(1));
}

}  // namespace
}  // namespace vorlamen::command
