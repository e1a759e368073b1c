/*
 * Checks what summarize_selection reports for several selected entries: whether there is a summary
 * at all, which ids each bulk action takes, and how the managed and archive marks add up. The
 * fixture builds the window from plain entries, lets the fake host rebuild its list, and writes
 * ids straight into the window's selection. The summary then asks back for each item's flags,
 * which the fixture finds by title in a map the test fills. A test that edits the plain entries
 * must show them again before it asks, as window and list are built from them.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "command/entries/testing/plain_entries.h"
#include "command/row_actions/bulk_actions.h"
#include "fake_list_host.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "framework/testing/fake_scheduler.h"

namespace vorlamen::command {
namespace {

using details::ItemActionFlags;

// Five notes, "a" to "e", and the flags the test gives each by title (none: unreadable).
class SelectionSummaryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* title : {"a", "b", "c", "d", "e"}) {
            plain_.push_back(testing::plain_entry(title));
        }
        show(plain_);
    }
    void show(const std::vector<testing::PlainEntry>& plain) {
        window_.entries = testing::entry_list_of(plain);
        host_.rebuild_list();
    }
    // Counts by position in plain_, not in the window's entries, so it names the same item after
    // the window's order changes. The reference lasts until plain_ grows or that entry is
    // replaced.
    const vault::ItemId& id(std::size_t i) const { return plain_[i].fields.id; }
    void select(std::initializer_list<std::size_t> items) {
        window_.multi_selection.clear();
        for (const std::size_t i : items) {
            window_.multi_selection.insert(id(i));
        }
    }
    std::optional<SelectionSummary> summary() {
        return summarize_selection(window_, [this](const vault::ItemId& item) {
            for (std::size_t i = 0; i < plain_.size(); ++i) {
                if (plain_[i].fields.id == item) {
                    const auto found = flags_.find(plain_[i].title);
                    // Three answers are possible: a title missing from flags_ gets default flags,
                    // a title mapped to nullopt is unreadable, and any other gets the flags given.
                    // An empty map therefore makes all five notes readable.
                    return found != flags_.end() ? found->second : ItemActionFlags{};
                }
            }
            return std::optional<ItemActionFlags>{};
        });
    }
    // The titles of `ids`, in order.
    std::vector<std::string> titles(const std::vector<vault::ItemId>& ids) const {
        std::vector<std::string> out;
        for (const vault::ItemId& item : ids) {
            for (const testing::PlainEntry& entry : plain_) {
                if (entry.fields.id == item) {
                    out.push_back(entry.title);
                }
            }
        }
        return out;
    }
    // Reads the indexes against the entries the window holds now, so an index taken from an older
    // list shows up as a wrong title or order.
    std::vector<std::string> entry_titles(const SelectionSummary& made) const {
        std::vector<std::string> out;
        for (const std::size_t index : made.entry_indexes) {
            out.emplace_back((*window_.entries)[index].title);
        }
        return out;
    }

    // The order matters: the context refers to the scheduler, and the host to the window and the
    // context, so each is built before its user and destroyed after it.
    framework::testing::FakeScheduler scheduler_;
    framework::AppContext context_{*framework::Application::instance(), scheduler_};
    CommandWindow window_;
    testing::FakeListHost host_{window_, context_};
    std::vector<testing::PlainEntry> plain_;
    std::map<std::string, std::optional<ItemActionFlags>> flags_;
};

TEST_F(SelectionSummaryTest, NoSummaryForOneEntryOrTheTrash) {
    select({0});
    EXPECT_FALSE(summary());
    // Two selected, one of them no longer listed by the search.
    select({0, 1});
    window_.search_text = QStringLiteral("a");
    host_.rebuild_list();
    // Set again after the rebuild, so both ids are surely selected while the search lists fewer of
    // them.
    window_.multi_selection = {id(0), id(1)};
    EXPECT_FALSE(summary());
    window_.search_text.clear();
    host_.rebuild_list();
    window_.multi_selection = {id(0), id(1)};
    EXPECT_TRUE(summary());
    // Only the scope changes after a selection that did give a summary, so the refusal comes from
    // the Trash alone.
    window_.scope = ListScope::Trash;
    EXPECT_FALSE(summary());
}

TEST_F(SelectionSummaryTest, EachEntryCountsByItsOwnFlags) {
    ItemActionFlags view_only;
    view_only.access = 0;
    view_only.move_rule = 2;
    ItemActionFlags managed;
    managed.move_rule = 0;
    ItemActionFlags managers_move;
    managers_move.access = 1;
    managers_move.move_rule = 1;
    flags_ = {{"a", managed},
              {"b", view_only},
              {"c", std::nullopt},
              {"d", managers_move},
              {"e", managed}};
    // One favourite among four readable entries, so all_favorite has to be false below.
    plain_[0].fields.favorite = true;
    show(plain_);
    select({0, 1, 2, 3, 4});
    const std::optional<SelectionSummary> made = summary();
    ASSERT_TRUE(made);
    EXPECT_EQ(entry_titles(*made), (std::vector<std::string>{"a", "b", "d", "e"}))
        << "the unreadable entry is left out whole";
    EXPECT_EQ(titles(made->favorite_ids), (std::vector<std::string>{"a", "b", "d", "e"}))
        << "the view-only item keeps its mark";
    EXPECT_EQ(titles(made->edit_ids), (std::vector<std::string>{"a", "d", "e"}));
    EXPECT_FALSE(made->all_favorite);
    EXPECT_EQ(titles(made->move_ids), (std::vector<std::string>{"a", "e"}))
        << "a move for managers only is offered but takes no id";
    EXPECT_TRUE(made->any_move);
    EXPECT_TRUE(made->any_managed);
    EXPECT_EQ(made->all_archived, ArchiveState::SomeNot);

    // In the archive: archived items offer no favourite; none here is managed.
    ItemActionFlags archived = managers_move;
    // The archive mark is set both in the flags and in the entries' own fields.
    archived.archived = 1;
    flags_ = {{"a", archived}, {"b", archived}};
    plain_[0].fields.archived = plain_[1].fields.archived = true;
    window_.scope = ListScope::Archived;
    show(plain_);
    select({0, 1});
    const std::optional<SelectionSummary> marks = summary();
    ASSERT_TRUE(marks);
    EXPECT_TRUE(marks->favorite_ids.empty());
    // With no id left to mark, "all" must not hold by default, even though "a" still has its
    // favourite field set.
    EXPECT_FALSE(marks->all_favorite);
    EXPECT_FALSE(marks->any_managed);
    EXPECT_EQ(marks->all_archived, ArchiveState::All);
}

TEST_F(SelectionSummaryTest, IndexesFollowTheWindowsEntriesWhenTheListChanged) {
    select({1, 3});
    // A reload replaced the entries, in another order, before the list was rebuilt.
    std::vector<testing::PlainEntry> reversed(plain_.rbegin(), plain_.rend());
    window_.entries = testing::entry_list_of(reversed);
    const std::optional<SelectionSummary> made = summary();
    ASSERT_TRUE(made);
    // In the reversed entries e, d, c, b, a, "b" is at 3 and "d" at 1. Indexes kept from the old
    // list, 1 then 3, would read as "d", "b", so the order checked here tells the two apart.
    EXPECT_EQ(entry_titles(*made), (std::vector<std::string>{"b", "d"}));
}

TEST_F(SelectionSummaryTest, TheAccountKeyCountsForTheArchiveOnlyWhenArchived) {
    plain_[2] = testing::plain_entry("key", 5);
    ItemActionFlags key;
    key.account_role = 0;
    key.kind = 5;
    flags_ = {{"key", key}, {"d", std::nullopt}};
    struct Case {
        const char* name;
        bool key_archived;
        // The other selected entry: "a", or the unreadable "d".
        std::size_t other;
        ArchiveState expected;
    };
    const Case cases[] = {
        {"a live key beside a live item counts the item only", false, 0, ArchiveState::SomeNot},
        {"a live key alone is never archived", false, 3, ArchiveState::None},
        {"an archived key counts", true, 3, ArchiveState::All},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plain_[2].fields.archived = c.key_archived;
        // "d" gets the same mark as the key, but its flags are unreadable, so the key alone
        // decides the result in the cases that select it.
        plain_[3].fields.archived = c.key_archived;
        window_.scope = c.key_archived ? ListScope::Archived : ListScope::All;
        show(plain_);
        select({2, c.other});
        const std::optional<SelectionSummary> made = summary();
        ASSERT_TRUE(made);
        EXPECT_EQ(made->all_archived, c.expected);
        // "a" has default flags and counts as managed; the key and the unreadable "d" do not.
        EXPECT_EQ(made->any_managed, c.other == 0) << "the key is never the user's to trash";
    }
}

}  // namespace
}  // namespace vorlamen::command
