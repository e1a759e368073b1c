#include "command/command_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "command/entries/testing/plain_entries.h"
#include "framework/app_context.h"
#include "framework/testing/fake_scheduler.h"

namespace vorlamen::command {
namespace {

using namespace std::chrono_literals;

// A stand-in child view that notes when it goes, as a real one's subscription would end.
class StandInView final : public ChildView {
  public:
    // `gone` may be null, in which case nothing is recorded. Otherwise the vector is borrowed and
    // must still exist when the view is destroyed, because the destructor writes to it.
    StandInView(ChildViewKind kind, std::vector<int>* gone, int name)
        : kind_(kind), gone_(gone), name_(name) {}
    ~StandInView() override {
        if (gone_ != nullptr) {
            gone_->push_back(name_);
        }
    }
    [[nodiscard]] ChildViewKind kind() const override { return kind_; }
    [[nodiscard]] QWidget* widget() override { return nullptr; }
    void focus() override {}
    [[nodiscard]] int name() const { return name_; }

  private:
    ChildViewKind kind_;
    std::vector<int>* gone_;
    int name_;
};

// Gives fixed answers throughout. The reset test needs its presence in `lock_view` and nothing
// more, since that is what marks the window as locked.
class StandInLock final : public LockView {
  public:
    [[nodiscard]] QWidget* widget() override { return nullptr; }
    [[nodiscard]] std::uint64_t wave_generation() const override { return 0; }
    void set_wave_generation(std::uint64_t /*generation*/) override {}
    [[nodiscard]] bool help_shown() const override { return false; }
    [[nodiscard]] bool keeps_window_open() const override { return false; }
};

// The cast is unchecked, so this may be used only on windows whose child views are all
// `StandInView`s. The names come out from the bottom of the stack to the shown view.
std::vector<int> names(const CommandWindow& window) {
    std::vector<int> out;
    for (const auto& view : window.child_views) {
        out.push_back(static_cast<const StandInView&>(*view).name());
    }
    return out;
}

std::unique_ptr<ChildView> view(ChildViewKind kind, int name, std::vector<int>* gone = nullptr) {
    return std::make_unique<StandInView>(kind, gone, name);
}

TEST(ChildViews, OnePerKindInKindOrder) {
    CommandWindow window;
    std::vector<int> gone;
    push_child_view(window, view(ChildViewKind::ItemForm, 6));
    // A generator opened over the form stays beneath it; the form stays shown.
    ChildView* shown = push_child_view(window, view(ChildViewKind::Generator, 5));
    // The call returns the view that is shown, which is not necessarily the one just pushed:
    // adding the generator gives back the form above it.
    EXPECT_EQ(shown->kind(), ChildViewKind::ItemForm);
    push_child_view(window, view(ChildViewKind::Details, 1, &gone));
    // The views were pushed as form, generator, details, yet they stand in the reverse order, so
    // position depends on kind and not on time of opening.
    EXPECT_EQ(names(window), (std::vector<int>{1, 5, 6}));
    // The same kind again replaces the first in place, ending it.
    push_child_view(window, view(ChildViewKind::Details, 11));
    EXPECT_EQ(names(window), (std::vector<int>{11, 5, 6}));
    // View 1 has been destroyed by the time the push returns, so a replaced view does not linger
    // until the window closes.
    EXPECT_EQ(gone, (std::vector<int>{1}));
    // Removal keeps the others' order.
    EXPECT_TRUE(remove_child_view(window, ChildViewKind::Generator));
    // Removing a kind that is absent is harmless and answers false.
    EXPECT_FALSE(remove_child_view(window, ChildViewKind::Generator));
    EXPECT_EQ(names(window), (std::vector<int>{11, 6}));
    EXPECT_TRUE(remove_child_view(window, ChildViewKind::ItemForm));
    EXPECT_EQ(shown_child_view(window)->kind(), ChildViewKind::Details);
    EXPECT_TRUE(remove_child_view(window, ChildViewKind::Details));
    EXPECT_EQ(shown_child_view(window), nullptr);
}

// A window in the middle of some work: a search, a view, a menu, prompts and filters.
CommandWindow busy_window(Instant hidden_at) {
    // Each field set here differs from its empty state, so a reset that forgets one of those
    // checked later leaves a visible trace. A field added to the window's passing state should be
    // filled here as well.
    CommandWindow window;
    window.search_text = QStringLiteral("bank");
    push_child_view(window, view(ChildViewKind::Details, 1));
    window.open_menu = CommandMenuKind::Item;
    window.menu_highlight = 2;
    window.item_subject = ItemMenuSubject{};
    window.trash_prompt = TrashPrompt{{vault::ItemId{}}, QStringLiteral("Bank")};
    window.purge_prompt = PurgePrompt{vault::ItemId{}, QStringLiteral("Bank")};
    window.picker = std::vector<PickerChoice>{{PickerChoice::Kind::Tag, "work", 0, 1}};
    window.picker_dismissed = true;
    window.tag_filters = {QStringLiteral("work")};
    window.kind_filter = 1;
    window.hidden_at = hidden_at;
    return window;
}

TEST(ResetAfterAbsence, OnlyAfterNinetySecondsUnpinnedAndUnlocked) {
    // Any fixed point will do, as only the difference between leaving and returning counts.
    const Instant left{};
    struct Row {
        const char* name;
        std::chrono::seconds away;
        bool pinned;
        bool locked;
        bool resets;
    };
    // The limit is inclusive: 89 s keeps the window and 90 s resets it. The pinned and locked rows
    // use a full hour, so time cannot be what prevents their reset.
    const Row rows[] = {
        {"89 s", 89s, false, false, false},     {"90 s", 90s, false, false, true},
        {"an hour", 3600s, false, false, true}, {"pinned", 3600s, true, false, false},
        {"locked", 3600s, false, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CommandWindow window = busy_window(left);
        if (row.locked) {
            window.lock_view = std::make_unique<StandInLock>();
        }
        EXPECT_EQ(reset_after_absence(window, left + row.away, row.pinned), row.resets);
        // The mark is used up even when nothing is reset, so one absence cannot be counted again
        // at a later call.
        EXPECT_FALSE(window.hidden_at.has_value());  // taken in every case
        if (row.resets) {
            EXPECT_TRUE(window.search_text.isEmpty());
            EXPECT_TRUE(window.child_views.empty());
            EXPECT_FALSE(window.open_menu || window.menu_highlight || window.item_subject ||
                         window.trash_prompt || window.purge_prompt || window.picker ||
                         window.kind_filter);
            EXPECT_TRUE(window.tag_filters.empty());
            EXPECT_EQ(window.scope, ListScope::All);
        } else {
            // A refused reset must leave the work as it was, not half cleared.
            EXPECT_EQ(window.search_text, QStringLiteral("bank"));
            EXPECT_EQ(window.child_views.size(), 1U);
            EXPECT_TRUE(window.trash_prompt.has_value());
        }
    }
    // Never hidden: nothing to reset.
    CommandWindow window = busy_window(left);
    // Without a hiding time even a gap of an hour does not count as an absence.
    window.hidden_at.reset();
    EXPECT_FALSE(reset_after_absence(window, left + 3600s, false));
}

TEST(CopiedMark, StaysTwoSecondsAfterTheLastCopy) {
    framework::testing::FakeScheduler scheduler;
    framework::AppContext context(*framework::Application::instance(), scheduler);
    CommandWindow window;
    int redraws = 0;
    const CopiedMark first{CopiedMark::What::Field, vault::ItemId{}};
    // The callback counts redraws, which makes the mark's changes visible without a real window.
    mark_copied(window, scheduler, context.root(), first, [&] { redraws += 1; });
    scheduler.advance(1s);
    const CopiedMark second{CopiedMark::What::Code, vault::ItemId{}};
    mark_copied(window, scheduler, context.root(), second, [&] { redraws += 1; });
    scheduler.advance(1500ms);
    // The first copy's two seconds ended at 2 s, while the second mark was showing. That expiry
    // must not remove the newer mark, which lasts from 1 s to 3 s.
    EXPECT_EQ(window.copied, second);  // 2.5 s after the first, 1.5 s after the second
    scheduler.advance(500ms);
    EXPECT_FALSE(window.copied.has_value());
    // Three redraws fit two copies and one expiry, so the replaced timer caused none of its own.
    EXPECT_EQ(redraws, 3);
    // Nothing may stay scheduled once the mark is gone, neither the last timer nor the one it
    // replaced.
    EXPECT_EQ(scheduler.waiting(), 0U);
}

TEST(ClearForLock, WipesCodesAndClosesEverything) {
    CommandWindow window = busy_window(Instant{});
    // `busy_window` leaves out what comes from the vault's contents, so entries, spaces, the
    // review count and a row's code are added here. Locking must drop these as well as the passing
    // state.
    testing::PlainEntry entry = testing::plain_entry("Bank");
    entry.fields.time_based_code = true;
    window.entries = testing::entry_list_of(std::vector{entry});
    window.spaces = {SpaceRef{"Family", {}}};
    window.review_count = 2;
    window.row_codes[vault::ItemId{}] = RowCode{vault::SecretString("123456"), Instant{}, 30};
    clear_for_lock(window);
    EXPECT_TRUE(window.row_codes.empty());
    // The whole list is released, not just emptied, so code that reads `entries` has to allow for
    // null while the window is locked.
    EXPECT_EQ(window.entries, nullptr);
    EXPECT_TRUE(window.spaces.empty());
    EXPECT_EQ(window.review_count, 0u);
    // `busy_window` set this to true, so the check shows that locking also forgets a dismissed
    // picker.
    EXPECT_FALSE(window.picker_dismissed);
    EXPECT_TRUE(window.child_views.empty());
    EXPECT_FALSE(window.trash_prompt || window.purge_prompt || window.open_menu);
    EXPECT_TRUE(window.search_text.isEmpty());
}

}  // namespace
}  // namespace vorlamen::command
