/*
 * Checks how entries, scope, query and waiting requests turn into the titled sections of the list.
 * A test adds entries, sets fields of `input_`, calls `rebuild` with the search text and compares
 * `shown()`: headings with entry titles or, for actions, a `+` and a number. Relevance comes from
 * a fake keyed by title, so each test decides what is suggested. `input_` keeps its values between
 * rebuilds, so later steps build on earlier ones.
 */
#include "command/entries/sections.h"

#include <gtest/gtest.h>

#include "entries_fixture.h"

namespace vorlamen::command {
namespace {

using testing::EntriesTest;
using testing::Shown;

// Suggests the entries with the given titles and scores code links by title.
class FakeRelevance final : public EntryRelevance {
  public:
    void suggestions(const EntryList& list, std::size_t limit,
                     std::vector<std::uint32_t>& out) const override {
        // Rows come out in list order, not in the order of `suggested`, and the limit counts what
        // `out` already holds.
        for (std::uint32_t i = 0; i < list.size() && out.size() < limit; ++i) {
            if (std::find(suggested.begin(), suggested.end(), list[i].title) != suggested.end()) {
                out.push_back(i);
            }
        }
    }
    bool for_site(const ListEntry& entry, const PageContext&) const override {
        return std::find(site.begin(), site.end(), entry.title) != site.end();
    }
    std::uint64_t code_link_score(const ListEntry& entry, const CodeLinkWaiting&) const override {
        const auto found = scores.find(std::string(entry.title));
        return found == scores.end() ? 0 : found->second;
    }
    std::string site_label(const PageContext&) const override { return "example.com"; }

    // These are views, so the titles put here must outlive the rebuilds; the tests use string
    // literals.
    std::vector<std::string_view> suggested;
    std::vector<std::string_view> site;
    std::map<std::string, std::uint64_t> scores;
};

class SectionsTest : public EntriesTest {
  protected:
    // The input holds a pointer to the member, so a test can change `relevance_` between rebuilds
    // without setting it again.
    void SetUp() override { input_.relevance = &relevance_; }
    FakeRelevance relevance_;
};

TEST_F(SectionsTest, HomeListHoldsEachEntryOnce) {
    add("Alpha").fields.favorite = true;
    add("Beta").fields.favorite = true;
    add("Gamma");
    add("Key", 5).fields.favorite = true;  // account items are no favourites
    relevance_.suggested = {"Beta"};
    rebuild("");
    // Beta is both suggested and a favorite and shows under Suggested alone. The rows add up to 1
    // + 1 + 2 + 2 = 6.
    EXPECT_EQ(shown(), (Shown{{"Suggested", {"Beta"}},
                              {"Favorites", {"Alpha"}},
                              {"Actions", {"+0", "+1"}},
                              {"All items", {"Gamma", "Key"}}}));
    // `Alpha` and `Beta` already have rows: the list below leaves them out.
    EXPECT_EQ(flat_rows(result_).size(), 6u);
}

TEST_F(SectionsTest, HomeListLeavesOutPlacedEntries) {
    add("Alpha").fields.favorite = true;
    add("Gamma");
    rebuild("");
    EXPECT_EQ(
        shown(),
        (Shown{{"Favorites", {"Alpha"}}, {"Actions", {"+0", "+1"}}, {"All items", {"Gamma"}}}));
}

TEST_F(SectionsTest, ScopesAndTheReviewCount) {
    add("Mine").fields.favorite = true;
    auto& other = add("Theirs");
    other.fields.mine = false;
    auto& archived = add("Old");
    archived.fields.archived = true;

    std::vector<vault::ItemId> review{plain_[0].fields.id, plain_[1].fields.id};
    std::sort(review.begin(), review.end());
    input_.review_items = review;
    input_.scope = ListScope::Mine;
    rebuild("");
    // `+2` is there because one item of this scope is up for review; further down, with a count of
    // 0, it is gone.
    EXPECT_EQ(shown(), (Shown{{"My items", {"Mine"}}, {"Actions", {"+0", "+1", "+2"}}}));
    EXPECT_EQ(result_.review_count, 1u) << "the other person's item is of another scope";
    input_.scope = ListScope::All;
    rebuild("");
    EXPECT_EQ(result_.review_count, 2u);
    // Only the other person's item to review: my items offer no review.
    review = {plain_[1].fields.id};
    input_.review_items = review;
    input_.scope = ListScope::Mine;
    rebuild("");
    EXPECT_EQ(shown(), (Shown{{"My items", {"Mine"}}, {"Actions", {"+0", "+1"}}}));
    EXPECT_EQ(result_.review_count, 0u);
    input_.scope = ListScope::Archived;
    rebuild("");
    EXPECT_EQ(shown(), (Shown{{"Archived", {"Old"}}}));
}

TEST_F(SectionsTest, SearchesOfferMatchingActions) {
    // The query `gera` is in this title; the three entries below match through a URL or a tag
    // instead, and Bolo counts once although both of its URLs match.
    add("Geradores");
    auto& bank = add("Bank");
    bank.urls = {"https://geral.example"};
    add("Bolo").urls = {"https://gera.example", "gera"};
    add("Caixa").tags = {"Geral"};
    i18n::set_current_locale("en");
    rebuild("gera");
    // Other results is the last section here, so no action matches in English; in Portuguese `+1`
    // does.
    EXPECT_EQ(shown().back().first, "Other results · 3");
    i18n::set_current_locale("pt-BR");
    rebuild("gera");
    EXPECT_EQ(shown(), (Shown{{"Resultados", {"Geradores"}},
                              {"Outros resultados · 3", {"Bank", "Bolo", "Caixa"}},
                              {"Ações", {"+1"}}}));
    rebuild("$login gera");
    EXPECT_EQ(shown(), (Shown{{"Resultados", {"Geradores"}},
                              {"Outros resultados · 3", {"Bank", "Bolo", "Caixa"}}}));
}

TEST_F(SectionsTest, TrashOrdersByTrashTime) {
    for (const auto& [title, at] : std::vector<std::pair<std::string, std::optional<std::int64_t>>>{
             {"a early", 10}, {"b none", std::nullopt}, {"c late", 30}, {"a live", std::nullopt}}) {
        auto& entry = add(title);
        // The live entry also holds an `e`, so its absence below comes from the scope and not from
        // the query.
        entry.fields.trashed = title != "a live";
        // An entry without a time sorts after those with one: 30, 10, none.
        entry.fields.trashed_at = at;
    }
    input_.scope = ListScope::Trash;
    // By trash time, not by rank: "b none" would rank first.
    rebuild("b");
    EXPECT_EQ(shown(), (Shown{{"Deleted for good after 30 days", {"b none"}}}));
    rebuild("e");
    EXPECT_EQ(shown(),
              (Shown{{"Deleted for good after 30 days", {"c late", "a early", "b none"}}}));
    rebuild("");
    EXPECT_EQ(shown(),
              (Shown{{"Deleted for good after 30 days", {"c late", "a early", "b none"}}}));
}

TEST_F(SectionsTest, ACodeLinkPicksALogin) {
    add("Best");
    add("Good");
    add("Plain");
    add("Note", 1);
    // Neither Note, of another type, nor Locked, which cannot be edited, turns up in any section
    // below.
    add("Locked").fields.can_edit = false;
    relevance_.scores = {{"Best", 9}, {"Good", 3}};
    const CodeLinkWaiting link;
    input_.code_link = &link;
    rebuild("");
    EXPECT_EQ(
        shown(),
        (Shown{{"Suggested", {"Best", "Good"}}, {"Actions", {"+3"}}, {"All items", {"Plain"}}}));
    // No title holds `code`, but the action `+3` still matches; `zzz` matches neither and leaves
    // no section at all.
    rebuild("code");
    EXPECT_EQ(shown(), (Shown{{"Actions", {"+3"}}}));
    rebuild("zzz");
    EXPECT_EQ(shown(), Shown{});
    rebuild("go");
    EXPECT_EQ(shown(), (Shown{{"Results", {"Good"}}}));
}

TEST_F(SectionsTest, APageRequestShowsItsSiteOnly) {
    add("Old").fields.updated_at = 1;
    add("New").fields.updated_at = 5;
    add("Elsewhere");
    const PageContext page;
    input_.page = &page;
    rebuild("");
    EXPECT_EQ(shown(), Shown{});
    relevance_.site = {"Old", "New"};
    rebuild("");
    EXPECT_EQ(shown(), (Shown{{"For example.com", {"New", "Old"}}}));
    rebuild("ol");
    EXPECT_EQ(shown(), (Shown{{"For example.com", {"Old"}}}));
}

TEST_F(SectionsTest, FirstEntryRow) {
    rebuild("");
    // With no entry to point at the answer is 0, the same as for an entry in the first row.
    EXPECT_EQ(first_entry_row(result_), 0u);
    add("Alpha");
    rebuild("");
    // Rows 0 and 1 are the two actions, which stand above All items.
    EXPECT_EQ(first_entry_row(result_), 2u);
}

}  // namespace
}  // namespace vorlamen::command
