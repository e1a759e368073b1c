/*
 * Checks which entries a query and a scope let through, and in which of two groups they land.
 * Title matches are primary and ranked; matches found only in other texts are secondary. The
 * fixture's `filter` parses the text, builds the list and filters it, leaving query and list
 * behind for later checks. Results are row numbers, so they mean something only together with the
 * list they came from.
 */
#include "command/entries/filter.h"

#include <gtest/gtest.h>

#include "entries_fixture.h"

namespace vorlamen::command {
namespace {

using testing::EntriesTest;

// Keeps the order of `rows`, so comparisons check ranking as well as membership.
std::vector<std::string> titles(const EntryList& list, const std::vector<std::uint32_t>& rows) {
    std::vector<std::string> out;
    for (const std::uint32_t row : rows) {
        out.emplace_back(list[row].title);
    }
    return out;
}

class FilterTest : public EntriesTest {
  protected:
    // Labels are set before parsing, which reads them. Each call replaces `list_`, so turn an
    // earlier result into titles before filtering again.
    FilterResult filter(std::string_view text, ListScope scope = ListScope::All,
                        vault::IdBytes space = {}) {
        labels_ = ListLabels::for_current_locale();
        parse_search_query(text, {}, std::nullopt, labels_, query_);
        list_ = list();
        FilterResult out;
        filter_entries(*list_, query_, scope, space, out);
        return out;
    }
    SearchQuery query_;
    std::shared_ptr<const EntryList> list_;
};

TEST_F(FilterTest, RanksPrimaryMatches) {
    // Added worst match first, so an unranked result would come out reversed.
    add("legit tools");
    add("my-github");
    add("github");
    add("git");
    const FilterResult out = filter("git");
    EXPECT_EQ(titles(*list_, out.primary),
              (std::vector<std::string>{"git", "github", "my-github", "legit tools"}));
    EXPECT_TRUE(out.secondary.empty());
    // Rank 0 is the whole title, 1 its start, 2 the start of a later word as in "my-github", and 3
    // a match inside a word as in "legit". `query_` still holds "git" from the call above.
    for (const auto& [title, rank] : std::vector<std::pair<std::string, int>>{
             {"git", 0}, {"github", 1}, {"my-github", 2}, {"legit tools", 3}}) {
        EXPECT_EQ(match_rank(query_, title), rank) << title;
    }
}

TEST_F(FilterTest, ScopesAdmitByFlags) {
    vault::IdBytes space{};
    space[0] = 7;
    auto& archived_trash = add("archived trash");
    archived_trash.fields.archived = true;
    // Both archived and trashed: the trash wins, and the entry is not listed under the archive.
    archived_trash.fields.trashed = true;
    archived_trash.fields.trashed_at = 5;
    auto& archived = add("archived");
    archived.fields.archived = true;
    auto& shared = add("shared by me");
    // Still the user's own, so it is expected under both Mine and SharedByMe.
    shared.fields.shared = true;
    auto& in_space = add("in space");
    in_space.fields.mine = false;
    in_space.fields.in_space = true;
    in_space.fields.space_id = space;
    auto& with_me = add("with me");
    with_me.fields.mine = false;
    with_me.fields.shared_with_me = true;

    struct Row {
        ListScope scope;
        std::vector<std::string> titles;
    };
    const std::vector<Row> rows{
        {ListScope::All, {"shared by me", "in space", "with me"}},
        {ListScope::Mine, {"shared by me"}},
        {ListScope::SharedWithMe, {"with me"}},
        {ListScope::SharedByMe, {"shared by me"}},
        {ListScope::OneSpace, {"in space"}},
        {ListScope::Archived, {"archived"}},
        {ListScope::Trash, {"archived trash"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.scope));
        const FilterResult out = filter("", row.scope, space);
        EXPECT_EQ(titles(*list_, out.primary), row.titles);
    }
}

TEST_F(FilterTest, SearchKeysAdmitAsEntriesDo) {
    // Six bits, one per flag, give all 64 combinations, so the compact key and the full entry are
    // compared on each of them for every scope number tried.
    for (int bits = 0; bits < 64; ++bits) {
        auto& entry = add("e" + std::to_string(bits));
        entry.fields.archived = (bits & 1) != 0;
        entry.fields.trashed = (bits & 2) != 0;
        entry.fields.mine = (bits & 4) != 0;
        entry.fields.in_space = (bits & 8) != 0;
        entry.fields.shared_with_me = (bits & 16) != 0;
        entry.fields.shared = (bits & 32) != 0;
    }
    const auto built = list();
    for (std::uint8_t scope = 0; scope < 8; ++scope) {
        for (std::size_t i = 0; i < built->size(); ++i) {
            EXPECT_EQ(scope_admits_key(built->search_keys()[i], static_cast<ListScope>(scope)),
                      scope_admits((*built)[i], static_cast<ListScope>(scope), {}))
                << int(scope) << " " << i;
        }
    }
}

TEST_F(FilterTest, SecondaryMatchesAndPickerParts) {
    auto& bank = add("Bank");
    bank.urls = {"https://mail.example.com"};
    bank.tags = {"Work"};
    auto& mail = add("Mail");
    mail.tags = {"Home"};
    add("Card", 2).card_digits = "•••• 4242";

    // "Mail" matches by title; "Bank" matches only through its address and so is secondary.
    FilterResult out = filter("mail");
    EXPECT_EQ(titles(*list_, out.primary), (std::vector<std::string>{"Mail"}));
    EXPECT_EQ(titles(*list_, out.secondary), (std::vector<std::string>{"Bank"}));

    out = filter("#wo");
    EXPECT_EQ(titles(*list_, out.primary), (std::vector<std::string>{"Bank"}));
    // The type piece narrows to cards and the word is found in the card digits, not in the title,
    // so the match is secondary.
    out = filter("$card 4242");
    EXPECT_EQ(titles(*list_, out.secondary), (std::vector<std::string>{"Card"}));
    // Only "#" and "$" pieces: every match is primary, in list order.
    out = filter("$login");
    EXPECT_EQ(titles(*list_, out.primary), (std::vector<std::string>{"Bank", "Mail"}));

    // Tags chosen as filters go in apart from the text. These calls reuse the list and labels of
    // the last `filter`.
    parse_search_query("", std::vector<std::string>{"work"}, std::nullopt, labels_, query_);
    filter_entries(*list_, query_, ListScope::All, {}, out);
    EXPECT_TRUE(out.primary.empty());  // chosen tags compare unfolded
    parse_search_query("", std::vector<std::string>{"Work"}, std::nullopt, labels_, query_);
    filter_entries(*list_, query_, ListScope::All, {}, out);
    EXPECT_EQ(titles(*list_, out.primary), (std::vector<std::string>{"Bank"}));
}

TEST_F(FilterTest, ScopeLabels) {
    vault::IdBytes space{};
    space[0] = 1;
    const std::vector<SpaceRef> spaces{{"Family", space}};
    EXPECT_EQ(scope_label(spaces, ListScope::OneSpace, space).text(), "Family");
    // A space that is not among those given has an empty label, while a scope value without a name
    // falls back to "All items".
    EXPECT_EQ(scope_label(spaces, ListScope::OneSpace, {}).text(), "");
    EXPECT_EQ(scope_label(spaces, ListScope::Mine, {}).text(), "My items");
    EXPECT_EQ(scope_label(spaces, static_cast<ListScope>(9), {}).text(), "All items");

    // A vanished space still admits its items.
    auto& entry = add("in space");
    entry.fields.in_space = true;
    entry.fields.space_id = space;
    // Filtering gets just the space id and never sees `spaces`, so it depends on the entry's own
    // `space_id`.
    EXPECT_EQ(filter("", ListScope::OneSpace, space).primary.size(), 1u);
}

}  // namespace
}  // namespace vorlamen::command
