#include "command/details/history/item_history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/i18n/translate.h"
#include "tests/command/details/fields/fixture_items.h"

namespace vorlamen::command::details {
namespace {

using Kind = HistoryRow::Kind;
using testing::s;

vault::Item login_with_previous(std::vector<std::string> passwords) {
    vault::Item item = testing::sample_login();
    std::int64_t at = 1'000;
    for (const auto& p : passwords) {
        item.content.login()->previous_passwords.push_back({s(p), at});
        at += 1'000;
    }
    item.updated_at = 50'000;
    return item;
}

sync::ItemVersion version_of(std::string title, std::uint64_t number) {
    sync::ItemVersion v;
    v.item = testing::sample_login();
    v.item.title = s(title);
    v.version = number;
    return v;
}

// The vault, clipboard and window as the test sets them.
struct FakeHost {
    std::optional<vault::Item> stored;
    std::optional<std::expected<void, vault::VaultError>> restore_outcome =
        std::expected<void, vault::VaultError>{};
    std::vector<std::string> restored_titles;
    std::vector<std::string> copied;
    bool clipboard_works = true;
    bool clears = true;
    std::vector<std::string> toasts;
    std::vector<ItemHistoryEvent> events;
    int notices = 0;
    int syncs = 0;
    int reads = 0;

    HistoryServices services() {
        HistoryServices h;
        h.read_current = [this] {
            ++reads;
            return stored;
        };
        h.restore = [this](const vault::Item& version) {
            restored_titles.emplace_back(version.title.view());
            return restore_outcome;
        };
        h.copy = [this](const vault::SecretString& text) {
            if (clipboard_works) {
                copied.emplace_back(text.view());
            }
            return clipboard_works;
        };
        h.clears_clipboard = [this] { return clears; };
        h.toast = [this](const std::string& t) { toasts.push_back(t); };
        h.send_event = [this](const ItemHistoryEvent& e) { events.push_back(e); };
        h.notice_vault_change = [this] { ++notices; };
        h.sync_now = [this] { ++syncs; };
        return h;
    }
};

class ItemHistoryTest : public ::testing::Test {
  protected:
    void SetUp() override { i18n::set_current_locale("en"); }
    ItemHistory make(vault::Item item, bool can_restore = true, bool fetching = true) {
        host_.stored = item;
        return ItemHistory(std::move(item), can_restore, fetching, host_.services());
    }
    FakeHost host_;
};

TEST_F(ItemHistoryTest, VersionsArriveOnceAndMoveTheSelection) {
    ItemHistory history = make(login_with_previous({"old-1", "old-2"}));
    EXPECT_EQ(history.versions_state(), VersionsState::Loading);
    EXPECT_EQ(history.selected(), 0u);
    EXPECT_EQ(history.rows().size(), 3u);
    history.set_versions(std::vector<sync::ItemVersion>{});
    // No versions: the first previous password is selected.
    EXPECT_EQ(history.versions_state(), VersionsState::Loaded);
    EXPECT_EQ(history.selected(), 1u);
    EXPECT_EQ(history.rows()[1], (HistoryRow{Kind::PreviousPassword, 0}));
    // A second answer changes nothing.
    history.set_versions(
        std::unexpected(sync::AccountErrorKind(sync::AccountErrorKind::Offline{})));
    EXPECT_EQ(history.versions_state(), VersionsState::Loaded);

    ItemHistory offline = make(login_with_previous({}));
    offline.set_versions(
        std::unexpected(sync::AccountErrorKind(sync::AccountErrorKind::Offline{})));
    EXPECT_EQ(offline.versions_state(), VersionsState::Unavailable);
    EXPECT_EQ(offline.selected(), 0u);
    // Without the account service nothing fetches, so nothing resets the selection.
    ItemHistory unfetched = make(login_with_previous({"a"}), true, false);
    EXPECT_EQ(unfetched.versions_state(), VersionsState::Unavailable);
    unfetched.set_versions(std::vector<sync::ItemVersion>{version_of("v", 1)});
    EXPECT_EQ(unfetched.selected(), 0u);
    EXPECT_EQ(unfetched.rows().size(), 2u);
}

TEST_F(ItemHistoryTest, SelectionWrapsBothWays) {
    struct Case {
        const char* name;
        std::size_t previous;
        std::vector<int> steps;
        std::vector<std::size_t> selected;
    };
    const std::vector<Case> cases = {
        {"only the current row", 0, {1, -1}, {0, 0}},
        {"up from the first", 2, {-1, 1, 1}, {2, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> passwords(c.previous, "p");
        ItemHistory history = make(login_with_previous(passwords), true, false);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            history.move_selection(c.steps[i]);
            EXPECT_EQ(history.selected(), c.selected[i]) << "step " << i;
        }
    }
}

TEST_F(ItemHistoryTest, RevealReadsAgainAndAnyMoveHidesIt) {
    ItemHistory history = make(login_with_previous({"old-1", "old-2"}), true, false);
    history.toggle_reveal();  // the current row: nothing
    EXPECT_FALSE(history.revealed_index());
    history.select_row(2);
    history.toggle_reveal();
    ASSERT_TRUE(history.revealed_text());
    EXPECT_EQ(*history.revealed_text(), "old-2");
    EXPECT_EQ(history.revealed_index(), 1u);
    history.toggle_reveal();
    EXPECT_FALSE(history.revealed_text());
    history.toggle_reveal();
    history.move_selection(1);
    EXPECT_FALSE(history.revealed_text());
    // The item went meanwhile: nothing is revealed.
    host_.stored.reset();
    history.select_row(1);
    history.toggle_reveal();
    EXPECT_FALSE(history.revealed_text());
}

TEST_F(ItemHistoryTest, EnterCopiesAPreviousPasswordWithTheClearingDetail) {
    struct Case {
        const char* name;
        bool works;
        bool clears;
        std::vector<ItemHistoryEvent> events;
        std::vector<std::string> toasts;
    };
    const std::vector<Case> cases = {
        {"clearing on",
         true,
         true,
         {{ItemHistoryEvent::Kind::Toast, "Password copied",
           std::string("Leaves the clipboard in 90 s")}},
         {}},
        {"clearing off",
         true,
         false,
         {{ItemHistoryEvent::Kind::Toast, "Password copied", std::nullopt}},
         {}},
        {"clipboard refused", false, true, {}, {"Something went wrong. Try again."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host_ = FakeHost{};
        host_.clipboard_works = c.works;
        host_.clears = c.clears;
        ItemHistory history = make(login_with_previous({"old-1"}), true, false);
        history.confirm();  // the current row
        history.select_row(1);
        history.confirm();
        EXPECT_EQ(host_.events, c.events);
        EXPECT_EQ(host_.toasts, c.toasts);
        EXPECT_EQ(host_.copied,
                  c.works ? std::vector<std::string>{"old-1"} : std::vector<std::string>{});
    }
}

TEST_F(ItemHistoryTest, RestoreSavesTheVersionOrShowsItsFailure) {
    ItemHistory history = make(login_with_previous({}));
    history.set_versions(
        std::vector<sync::ItemVersion>{version_of("first", 4), version_of("second", 3)});
    history.move_selection(1);
    history.confirm();
    EXPECT_EQ(host_.restored_titles, (std::vector<std::string>{"second"}));
    EXPECT_EQ(host_.notices, 1);
    EXPECT_EQ(host_.syncs, 1);
    EXPECT_EQ(
        host_.events,
        (std::vector<ItemHistoryEvent>{{ItemHistoryEvent::Kind::Restored, {}, std::nullopt}}));

    // Trashed meanwhile: the view stays and says so.
    host_.restore_outcome = std::unexpected(vault::VaultError::item_not_found(vault::ItemId{}));
    history.confirm();
    EXPECT_EQ(host_.notices, 2);
    EXPECT_EQ(host_.syncs, 1);
    EXPECT_EQ(host_.events.size(), 1u);
    EXPECT_EQ(host_.toasts, (std::vector<std::string>{"Something went wrong. Try again."}));
    // Locked: nothing at all.
    host_.restore_outcome.reset();
    history.confirm();
    EXPECT_EQ(host_.notices, 2);

    ItemHistory read_only = make(login_with_previous({}), false);
    read_only.set_versions(std::vector<sync::ItemVersion>{version_of("first", 4)});
    read_only.confirm();
    EXPECT_EQ(host_.restored_titles.size(), 3u);  // the three above, none from here
    read_only.go_back();
    EXPECT_EQ(host_.events.back().kind, ItemHistoryEvent::Kind::Close);
}

}  // namespace
}  // namespace vorlamen::command::details
