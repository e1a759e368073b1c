#include "command/entries/entry_list.h"

#include <gtest/gtest.h>

#include "entries_fixture.h"

namespace vorlamen::command {
namespace {

using testing::EntriesTest;

TEST_F(EntriesTest, SortsByLowerCasedTitleKeepingTies) {
    add("beta");
    add("Alpha");
    add("alpha");
    const auto sorted = testing::entry_list_of(plain_, true);
    std::vector<std::string> titles;
    for (const ListEntry& entry : sorted->entries()) {
        titles.emplace_back(entry.title);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Alpha", "alpha", "beta"}));
    EXPECT_EQ(sorted->index_of(plain_[0].fields.id), 2u);
    EXPECT_FALSE(sorted->index_of(vault::ItemId{}).has_value());
}

TEST_F(EntriesTest, FoldsOnceIntoTheSearchText) {
    auto& entry = add("Ünïcödé");
    entry.detail = "Straße";
    entry.card_digits = "12";
    entry.tags = {"Wörk", "wörk"};
    entry.urls = {"https://EXAMPLE.com"};
    const auto list = testing::entry_list_of(plain_);
    const ListEntry& out = (*list)[0];
    EXPECT_EQ(out.folded_title, "unicode");
    EXPECT_EQ(out.search_text, "unicode straße 12 work work https://example.com");
    ASSERT_EQ(out.folded_tags.size(), 2u);
    EXPECT_EQ(out.folded_tags[0], "work");
    // Tags are told apart byte for byte; both fold alike.
    EXPECT_EQ(list->tag_count(), 2u);
    EXPECT_EQ(list->folded_tag(out.tag_ids[1]), "work");
}

TEST_F(EntriesTest, ACopyKeepsEveryText) {
    auto& entry = add("Title");
    entry.tags = {"A", "B"};
    entry.urls = {"u"};
    entry.sign_in_provider = "GitHub";
    entry.site_key = "example.com";
    const auto first = testing::entry_list_of(plain_);
    EntryListBuilder builder;
    ListEntry fields = (*first)[0];
    fields.favorite = true;
    builder.add_copy(fields, (*first)[0]);
    const auto copy = builder.finish(false);
    ASSERT_TRUE(copy.has_value());
    const ListEntry& a = (*first)[0];
    const ListEntry& b = (**copy)[0];
    EXPECT_TRUE(b.favorite);
    EXPECT_EQ(a.search_text, b.search_text);
    EXPECT_NE(a.search_text.data(), b.search_text.data());
    EXPECT_EQ(std::vector<std::string_view>(b.folded_tags.begin(), b.folded_tags.end()),
              (std::vector<std::string_view>{"a", "b"}));
    EXPECT_EQ(b.sign_in_provider, a.sign_in_provider);
    EXPECT_EQ(b.site_key, a.site_key);
    EXPECT_EQ(b.sort_key, "title");
}

}  // namespace
}  // namespace vorlamen::command
