/*
 * Exercises the command window's list against a real vault store in a temporary directory: how
 * changes to the vault reach the rows, and when the vault may be read at all. A change is
 * announced by notice_vault_change, read off the main thread once the wait after the previous read
 * is over, and then applied to the window's record. Unlocking, locking and reload_vault_view take
 * effect at once instead. A new search, scope or page only rebuilds the rows from entries already
 * in memory. After a notice, a test has to move both the fake clock and the Qt event loop, as
 * settle_reads does, before it looks at the list.
 */
#include <QCoreApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "../../design/design_fixture.h"
#include "base/actions/bindings.h"
#include "base/globals/code_links.h"
#include "base/globals/created_spaces.h"
#include "base/globals/globals.h"
#include "base/globals/window_globals.h"
#include "base/i18n/translate.h"
#include "command/details/details_source.h"
#include "command/list/list_globals.h"
#include "command/list/list_selection.h"
#include "command/notices/created_space_notice.h"
#include "command/row_actions/row_action_strip.h"
#include "command/trash_move/move_window.h"
#include "command/window/app_menu_targets.h"
#include "command/window/command_window_view.h"
#include "session/session.h"
#include "shared/forward/hide_app.h"
#include "sync/keys/circle_cache.h"
#include "sync/testing/circle_fixture.h"
#include "vault/store/items.h"
#include "vault/store/pending.h"
#include "vault/testing/sample_items.h"
#include "vault/testing/store_fixture.h"
#include "window/testing/fake_window_system.h"
#include "window/toast.h"
#include "window/window_animation.h"

namespace vorlamen::command {
namespace {

using namespace std::chrono_literals;

class WindowListTest : public design::testing::DesignTest {
  protected:
    void SetUp() override {
        DesignTest::SetUp();
        context_.globals().set(
            window::WindowSystemChoice{std::make_shared<window::testing::FakeWindowSystem>()});
        context_.globals().set(window::AnimationSetting{[] { return false; }});
        install_start_up_globals(context_);
        install_session(context_);
        install_page_request(context_);
        view_.reset(CommandWindow::open(context_, nullptr));
        // ReviewContextGlobal is written when a reload is applied, which makes it something to
        // count. Observing starts after the window is open, so the first unlock brings the count
        // to 1.
        reloads_ = context_.globals().observe<ReviewContextGlobal>(
            [this](const ReviewContextGlobal&) { ++reloads; });
    }
    void TearDown() override { view_.reset(); }

    // Runs the events, and the clock past each frame's wait, until no read of the vault runs or
    // waits.
    void settle_reads() {
        CommandWindow& record = view_->record();
        // Two clocks are at work. The wait between reads runs on the fake scheduler and ends only
        // by advancing it, while a read runs on a real thread and needs real time, then an event
        // round to deliver its result. The bound turns a read that never ends into a failure after
        // some 20 s of sleeping.
        for (int i = 0; i < 20000; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (!record.reload_task.active() && !record.reload_wait.active()) {
                return;
            }
            if (record.reload_wait.active()) {
                scheduler_.advance(reload_frame);
            } else {
                std::this_thread::sleep_for(1ms);
            }
        }
        ADD_FAILURE() << "the read of the vault never ended";
    }
    // Saves without a notice, so the window learns nothing until the test calls
    // notice_vault_change. The guard is released on return, which a background read needs to get
    // at the vault. A failed ASSERT leaves only this helper, not the test that called it.
    void save_note(const char* title) {
        auto guard = context_.globals().find<Session>()->vault->lock();
        ASSERT_TRUE(guard.has_value());
        ASSERT_TRUE(vault::save_item(guard->store(), vault::testing::note_item(title)));
    }

    vault::VaultStore stocked_store() {
        vault::VaultStore store = vault::testing::create_store(dir_ / "vault.sqlite", account_);
        // EXPECT rather than ASSERT, since ASSERT can only be used in a function that returns
        // void.
        EXPECT_TRUE(vault::save_item(store, vault::testing::note_item("Bank")).has_value());
        EXPECT_TRUE(vault::save_item(store, vault::testing::note_item("Mail")).has_value());
        return store;
    }
    // Gives what the record holds whatever the search or scope, where rows() gives what is shown.
    // While the vault is locked entries is null and the result is empty.
    std::vector<std::string> titles() const {
        std::vector<std::string> out;
        if (const auto& list = view_->record().entries) {
            for (const ListEntry& entry : list->entries()) {
                out.emplace_back(entry.title);
            }
        }
        return out;
    }
    // The entry titles of the rows shown, in order.
    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        const CommandWindow& record = view_->record();
        // A row's entry is an index into the list of the rebuild, not into record.entries, so the
        // title has to be looked up there. With no rows the loop never touches the rebuild.
        for (const ListRow& row : window_rows(record)) {
            if (!row.quick_action) {
                out.emplace_back((*record.rebuild()->list)[row.entry].title);
            }
        }
        return out;
    }

    // The flat index of the row of the entry titled `title`.
    static std::size_t kept_row(const CommandWindow& record, std::string_view title) {
        const auto rows = window_rows(record);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (!rows[i].quick_action && (*record.rebuild()->list)[rows[i].entry].title == title) {
                return i;
            }
        }
        ADD_FAILURE() << "no row " << title;
        return 0;
    }

    vault::testing::TempDir dir_;
    vault::testing::TestAccount account_ = vault::testing::make_account();
    std::unique_ptr<CommandWindowView> view_;
    framework::Subscription reloads_;
    int reloads = 0;
};

TEST_F(WindowListTest, TheSessionReloadsTheList) {
    open_session(context_, stocked_store());
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(titles(), (std::vector<std::string>{"Bank", "Mail"}));
    EXPECT_EQ(rows(), (std::vector<std::string>{"Bank", "Mail"}));
    EXPECT_NE(context_.globals().find<ReviewContextGlobal>()->context, nullptr);

    // A save elsewhere, then its notice: one reload.
    {
        // The guard has a block of its own so that the vault is free before the read begins. Held
        // any longer, it would keep the read waiting while settle_reads waits for the read.
        auto guard = context_.globals().find<Session>()->vault->lock();
        ASSERT_TRUE(guard.has_value());
        ASSERT_TRUE(vault::save_item(guard->store(), vault::testing::note_item("Card")));
    }
    notice_vault_change(context_);
    settle_reads();
    EXPECT_EQ(reloads, 2);
    EXPECT_EQ(titles(), (std::vector<std::string>{"Bank", "Card", "Mail"}));

    lock_vault(context_);
    // Locking writes the review context as well, now with a null context, and does so before
    // lock_vault returns, so nothing has to be settled first.
    EXPECT_EQ(reloads, 3);
    EXPECT_EQ(view_->record().entries, nullptr);
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(context_.globals().find<ReviewContextGlobal>()->context, nullptr);
}

TEST_F(WindowListTest, ABurstOfChangesIsReadOnceOffTheMainThread) {
    open_session(context_, stocked_store());
    ASSERT_EQ(reloads, 1);
    CommandWindow& record = view_->record();
    const std::size_t selected = record.selected_index;
    // Ten saves, each noticed as it is made, within the frame of the unlock's read.
    for (int i = 0; i < 10; ++i) {
        save_note(("Note " + std::to_string(i)).c_str());
        notice_vault_change(context_);
    }
    // Events run but the clock stands still, so the frame cannot end here. settle_reads would not
    // do, because it advances the clock.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    // Nothing was read on the main thread, and the list still shows what it showed.
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(titles(), (std::vector<std::string>{"Bank", "Mail"}));
    EXPECT_TRUE(record.reload_wait.active());

    // The frame over, one read gives the vault as it is after the last change.
    settle_reads();
    EXPECT_EQ(reloads, 2);
    // The two stocked notes and the ten new ones. Ten notices raised the count of reloads by one
    // only, from 1 to 2.
    EXPECT_EQ(titles().size(), 12u);
    EXPECT_EQ(rows().size(), 12u);
    EXPECT_EQ(record.selected_index, selected);

    // A change during a read is read once more after it; a direct reload replaces both.
    save_note("Zeta");
    // With a full frame gone by, the next notice starts its read at once instead of waiting. No
    // events run before the second notice, so that one meets a read still under way and is
    // remembered in reload_again.
    scheduler_.advance(reload_frame);
    notice_vault_change(context_);
    EXPECT_TRUE(record.reload_task.active());
    save_note("Omega");
    notice_vault_change(context_);
    EXPECT_TRUE(record.reload_again);
    settle_reads();
    // Two more than before: the read under way and the one repeated after it. The 14 entries are
    // the 12 from above with Zeta and Omega.
    EXPECT_EQ(reloads, 4);
    EXPECT_EQ(titles().size(), 14u);
    save_note("Alpha");
    scheduler_.advance(reload_frame);
    notice_vault_change(context_);
    // Reads before it returns, so Alpha is there without settling. The background read it replaces
    // must add nothing later, which is why the count ends at 5 and not 6.
    view_->reload_vault_view();
    EXPECT_FALSE(record.reload_task.active());
    EXPECT_EQ(titles().size(), 15u);
    settle_reads();
    EXPECT_EQ(reloads, 5);
    EXPECT_EQ(titles().size(), 15u);

    // The lock is applied at once, the read under way dropped.
    save_note("Beta");
    scheduler_.advance(reload_frame);
    notice_vault_change(context_);
    lock_vault(context_);
    EXPECT_EQ(record.entries, nullptr);
    // Settling after the lock gives a late result its chance to arrive. It must not put entries
    // back into a locked window.
    settle_reads();
    EXPECT_EQ(record.entries, nullptr);
}

// The ids of the strip's buttons and the entry its "fill" runs.
std::pair<std::vector<std::string>, std::optional<std::size_t>> strip_summary(
    const CommandWindowView& view) {
    std::vector<std::string> ids;
    for (const StripButton& button : view.row_action_strip()->state().buttons) {
        ids.push_back(button.id);
    }
    return {ids, view.row_action_strip()->state().fill_entry};
}

TEST_F(WindowListTest, KeysAreHandledWhileAnotherThreadHoldsTheVault) {
    open_session(context_, stocked_store());
    settle_reads();
    const auto pump = [] {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
    };
    pump();
    const std::vector<std::string> entry_buttons{"app-menu", "fill", "details", "more-actions"};
    ASSERT_EQ(strip_summary(*view_), std::pair(entry_buttons, std::optional<std::size_t>(0)));

    // A sync round holds the vault until the keys were handled, or for 5 s at most.
    const std::shared_ptr<sync::SharedVault> vault = context_.globals().find<Session>()->vault;
    // held tells the main thread that the vault is taken, and keys_done lets it go. gave_up stays
    // false unless the holder ran into its deadline, which happens if the main thread is itself
    // stuck waiting for the vault. The deadline makes that a failed check rather than a test that
    // hangs.
    std::atomic<bool> held = false;
    std::atomic<bool> keys_done = false;
    std::atomic<bool> gave_up = false;
    std::thread holder([&] {
        auto guard = vault->lock();
        held = true;
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!keys_done && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
        gave_up = !keys_done.load();
    });
    // Keys typed before the holder has the vault would prove nothing, so the main thread waits for
    // it here.
    while (!held) {
        std::this_thread::yield();
    }
    QTest::keyClicks(view_->search_field(), "mail");
    pump();
    const auto strip_while_held = strip_summary(*view_);
    keys_done = true;
    holder.join();
    EXPECT_FALSE(gave_up) << "the main thread waited for the vault";
    // The search needs only the entries in memory, so the rows are already down to Mail although
    // the vault was held. The strip still names entry 0, Bank, as it did before the keys.
    EXPECT_EQ(rows(), std::vector<std::string>{"Mail"});
    EXPECT_EQ(strip_while_held, std::pair(entry_buttons, std::optional<std::size_t>(0)));
    // Meanwhile the strip kept what it showed; once the vault is free it offers the new entry.
    for (int i = 0; i < 20000 && strip_summary(*view_).second != 1u; ++i) {
        pump();
        std::this_thread::sleep_for(1ms);
    }
    // The strip counts in the full list, Bank 0 and Mail 1, not in the narrowed rows, where Mail
    // stands first.
    EXPECT_EQ(strip_summary(*view_), std::pair(entry_buttons, std::optional<std::size_t>(1)));
}

TEST_F(WindowListTest, AReadThatTookLongIsFollowedOnlyAsLongAfter) {
    open_session(context_, stocked_store());
    settle_reads();
    CommandWindow& record = view_->record();
    const std::shared_ptr<sync::SharedVault> vault = context_.globals().find<Session>()->vault;

    // A read that waits 100 ms for a sync round holding the vault.
    save_note("Zeta");
    scheduler_.advance(reload_frame);
    std::atomic<bool> held = false;
    std::atomic<bool> release = false;
    std::thread holder([&] {
        auto guard = vault->lock();
        held = true;
        while (!release) {
            std::this_thread::sleep_for(1ms);
        }
    });
    while (!held) {
        std::this_thread::yield();
    }
    notice_vault_change(context_);
    ASSERT_TRUE(record.reload_task.active());
    // The fake clock moves while the read is stuck behind the guard, so the read counts as 100 ms
    // long however little real time goes by.
    scheduler_.advance(100ms);
    release = true;
    holder.join();
    // This loop leaves the fake clock alone, so the time since the read ended is exactly the two
    // frames added below.
    for (int i = 0; i < 20000 && record.reload_task.active(); ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(titles().size(), 3u);

    // The next change two frames later waits out as long again, then is read.
    save_note("Omega");
    // Two frames are less than the 100 ms the last read took, so the notice must start a wait and
    // not a read. After a quick read a single frame is enough, as the other tests show.
    scheduler_.advance(2 * reload_frame);
    notice_vault_change(context_);
    EXPECT_FALSE(record.reload_task.active());
    EXPECT_TRUE(record.reload_wait.active());
    settle_reads();
    EXPECT_EQ(titles().size(), 4u);
}

TEST_F(WindowListTest, AReadThatFindsTheSameEntriesRebuildsNothing) {
    open_session(context_, stocked_store());
    settle_reads();
    CommandWindow& record = view_->record();
    // Kept to compare by identity: equal contents could not tell a list left alone from one built
    // again with the same entries.
    const auto list = record.entries;
    const RebuildResult* before = record.rebuild();
    const std::uint64_t applied = record.applied_read;

    // A change that leaves every entry as it was: read, and the list and its rows stay.
    {
        auto guard = context_.globals().find<Session>()->vault->lock();
        // Moving the sync cursor writes to the store without touching an item.
        ASSERT_TRUE(guard.has_value());
        ASSERT_TRUE(vault::write_sync_cursor(guard->store(), 5).has_value());
    }
    scheduler_.advance(reload_frame);
    notice_vault_change(context_);
    settle_reads();
    // This has to rise, or the unchanged list and rows below could just mean that no read took
    // place.
    EXPECT_GT(record.applied_read, applied);
    EXPECT_EQ(record.entries, list);
    EXPECT_EQ(record.rebuild(), before);

    // A new entry is listed and shown.
    save_note("Card");
    scheduler_.advance(reload_frame);
    notice_vault_change(context_);
    settle_reads();
    EXPECT_NE(record.entries, list);
    EXPECT_NE(record.rebuild(), before);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Bank", "Card", "Mail"}));
}

TEST_F(WindowListTest, CodesWaitForTheVaultAndOutliveReadsThatKeepTheirItem) {
    vault::VaultStore store = stocked_store();
    const vault::Item login = vault::testing::sample_login();
    ASSERT_TRUE(vault::save_item(store, login).has_value());
    open_session(context_, std::move(store));
    settle_reads();
    // Codes are read for the rows of the list's band: the entry must be a row.
    view_->refresh();
    CommandWindow& record = view_->record();
    int reads = 0;
    // Wraps the real reader to count its calls. Setting it reads the codes that are due straight
    // away, which gives one read for the login and none for the two notes.
    view_->set_read_current_code(
        [&reads, read = details::session_code_reader(context_, platform::system_clock())](
            const vault::ItemId& id) {
            ++reads;
            return read(id);
        });
    ASSERT_EQ(reads, 1);
    ASSERT_TRUE(record.row_codes.contains(login.id));

    // A read that leaves the item as it was keeps its code.
    scheduler_.advance(reload_frame);
    notice_vault_change(context_);
    settle_reads();
    EXPECT_EQ(reads, 1);
    EXPECT_TRUE(record.row_codes.contains(login.id));

    // While a sync round holds the vault, a code to read waits; it is read once the vault is free.
    record.row_codes.clear();
    const std::shared_ptr<sync::SharedVault> vault = context_.globals().find<Session>()->vault;
    std::atomic<bool> held = false;
    std::atomic<bool> release = false;
    std::thread holder([&] {
        auto guard = vault->lock();
        held = true;
        // The deadline frees the vault even if the main thread blocks on it, so the test goes on
        // to its checks instead of hanging.
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!release && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
    });
    while (!held) {
        std::this_thread::yield();
    }
    // Lets a timed refresh of the codes come due while the vault is taken. The reader must not be
    // called at all, since its call would wait for the vault on the main thread.
    scheduler_.advance(1s);
    EXPECT_EQ(reads, 1);
    EXPECT_FALSE(record.row_codes.contains(login.id));
    release = true;
    holder.join();
    for (int i = 0; i < 20000 && !record.row_codes.contains(login.id); ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(reads, 2);
    EXPECT_TRUE(record.row_codes.contains(login.id));
}

TEST_F(WindowListTest, RebuildsReadNoStore) {
    open_session(context_, stocked_store());
    ASSERT_EQ(reloads, 1);
    // Nothing is settled in this test, so each step below has to show its effect before its call
    // returns. The list is compared by identity, as a reload could bring an equal one.
    const auto list = view_->record().entries;
    const RebuildResult* before = view_->record().rebuild();

    // A new page: a rebuild over the same list, no reload.
    details::set_foreground_context(context_, std::nullopt);
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(view_->record().entries, list);
    EXPECT_NE(view_->record().rebuild(), before);

    // The search narrows the list without reading the vault.
    view_->record().search_text = QStringLiteral("mai");
    view_->refresh_entries();
    EXPECT_EQ(rows(), std::vector<std::string>{"Mail"});

    // The reset after a long absence lists everything again, still without a reload.
    view_->record().hidden_at = scheduler_.now();
    scheduler_.advance(absence_reset_after);
    shell::raise_show_generation(context_);
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(view_->record().entries, list);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Bank", "Mail"}));
}

TEST_F(WindowListTest, SelectionSurvivesAReload) {
    open_session(context_, stocked_store());
    CommandWindow& record = view_->record();
    // Nothing remembered: the first entry row (after no home sections here).
    EXPECT_EQ(record.selected_index, first_entry_row(*record.rebuild()));
    // Bank is the first entry row and Mail the next, so one further is Mail.
    const std::size_t mail = record.selected_index + 1;
    record.selected_index = mail;
    notice_vault_change(context_);
    settle_reads();
    {
        auto guard = context_.globals().find<Session>()->vault->lock();
        ASSERT_TRUE(vault::save_item(guard->store(), vault::testing::note_item("Aaa")));
    }
    notice_vault_change(context_);
    settle_reads();
    ASSERT_EQ(rows(), (std::vector<std::string>{"Aaa", "Bank", "Mail"}));
    // The selection follows the item, not the position. If the first entry row is f, Mail was at f
    // + 1, and with Aaa coming in at f it is now at f + 2.
    EXPECT_EQ(record.selected_index, mail + 1);  // still Mail

    // A quick action is found again by its kind.
    record.selected_index = 0;
    ASSERT_TRUE(window_rows(record)[0].quick_action);
    const QuickAction action = window_rows(record)[0].action;
    notice_vault_change(context_);
    settle_reads();
    {
        auto guard = context_.globals().find<Session>()->vault->lock();
        ASSERT_TRUE(vault::save_item(guard->store(), vault::testing::note_item("Aab")));
    }
    notice_vault_change(context_);
    settle_reads();
    // Compared by action rather than by index, so this holds even if the quick actions change
    // places.
    EXPECT_EQ(window_rows(record)[record.selected_index].action, action);
    // Found by title, because Aab has moved the entries down since Mail was last selected.
    record.selected_index = kept_row(record, "Mail");

    // A vanished item keeps the index.
    const std::size_t kept = record.selected_index;
    {
        auto guard = context_.globals().find<Session>()->vault->lock();
        // Goes from the row to the rebuild's list for the id, and from the id to the record's own
        // entries. The item is on show, so index_of finds it. The reference points into
        // record.entries and must not be used once a reload has replaced them.
        const ListEntry& shown = (*record.entries)[*record.entries->index_of(
            (*record.rebuild()->list)[window_rows(record)[kept].entry].id)];
        ASSERT_TRUE(vault::delete_item_everywhere(guard->store(), shown.id));
    }
    notice_vault_change(context_);
    settle_reads();
    EXPECT_EQ(record.selected_index, kept);
}

TEST_F(WindowListTest, ThePickerFollowsTheSearch) {
    open_session(context_, stocked_store());
    CommandWindow& record = view_->record();
    // Set beyond the end on purpose: with six choices the last index is 5, so 10 has to come down
    // to 5.
    record.picker_highlight = 10;
    record.search_text = QStringLiteral("$");
    view_->refresh_entries();
    ASSERT_TRUE(record.picker.has_value());
    EXPECT_EQ(record.picker_kind, PickerChoice::Kind::Type);
    ASSERT_EQ(record.picker->size(), 6u);
    EXPECT_EQ((*record.picker)[1].count, 2u);  // the two notes
    EXPECT_EQ(record.picker_highlight, 5u);    // lowered to the last, never raised
    // The search text is still "$", yet a refresh must not bring back a picker that was dismissed.
    record.picker_dismissed = true;
    view_->refresh_entries();
    EXPECT_FALSE(record.picker.has_value());
}

TEST_F(WindowListTest, ACodeLinkAndAPageRequestRebuild) {
    open_session(context_, stocked_store());
    auto totp = vault::TotpRecord::make(vault::SecretBytes(std::vector<std::uint8_t>{1, 2, 3}),
                                        vault::TotpAlgorithm::SHA1, 6, 30);
    ASSERT_TRUE(totp.has_value());
    // The test never asks for a refresh: setting the global has to rebuild the rows by itself, and
    // the same goes for the page requests below.
    code_links::set_waiting_link(
        context_, vault::OtpauthEntry{vault::SecretString("Bank"), {}, std::move(*totp)});
    const auto waiting = code_link_waiting(context_.globals());
    ASSERT_TRUE(waiting.has_value());
    EXPECT_EQ(waiting->issuer.view(), "Bank");
    // Notes are no logins: only the action to make one.
    ASSERT_EQ(window_rows(view_->record()).size(), 1u);
    EXPECT_EQ(window_rows(view_->record())[0].action, QuickAction::NewLoginWithCode);

    // The link is taken away before a page is requested, so that each result has a single cause.
    context_.globals().set(code_links::Waiting{});
    // A request holding an empty page differs from no request. The first leaves no rows, since no
    // entry matches the page, and the second, below, lists everything again.
    context_.globals().set(PageRequest{PageContext{}});
    EXPECT_TRUE(bridge_page_context(context_.globals()).has_value());
    EXPECT_TRUE(window_rows(view_->record()).empty());  // no entry for the page
    context_.globals().set(PageRequest{});
    EXPECT_EQ(rows(), (std::vector<std::string>{"Bank", "Mail"}));
}

TEST_F(WindowListTest, HomeNoticesFollowTheirGlobalsAndTheSearch) {
    open_session(context_, stocked_store());
    CommandWindow& record = view_->record();
    sync::Invites invites;
    invites.loaded = true;
    for (const char* space : {"Home", "Work"}) {
        sync::SpaceInvitation invite;
        invite.space_name = space;
        invite.invited_by = "ana@example.com";
        invites.invitations.push_back(invite);
    }
    context_.globals().set(invites);
    // Two invitations, one notice for the first; the block above the rows holds its bar.
    ASSERT_EQ(record.notices.size(), 1u);
    EXPECT_EQ(record.notices[0], (Notice{Notice::SpaceInvitation{"ana@example.com", "Home"}}));
    EXPECT_GT(record.list_scroll.notice_height, 0.0);

    backup::State state = backup::empty_backup_state();
    state.loaded = true;
    context_.globals().set(state);
    EXPECT_EQ(record.spare_key_status,
              (SpareKeyStatus{2, {backup::CodeKind::RecoveryCode}, std::nullopt}));

    // The invitations stay in their global all along. The search text alone takes the notice away,
    // and clearing it brings the notice back without the global being set again.
    record.search_text = QStringLiteral("b");
    view_->refresh_entries();
    view_->refresh();
    EXPECT_TRUE(record.notices.empty());
    EXPECT_FALSE(record.spare_key_status.has_value());
    EXPECT_EQ(record.list_scroll.notice_height, 0.0);
    record.search_text.clear();
    view_->refresh_entries();
    EXPECT_EQ(record.notices.size(), 1u);
}

// A weak password among the personal items and spaces with nothing in them: the list of a space
// has nothing to review and offers no review, while the vault's own count stays.
TEST_F(WindowListTest, TheSecurityRowCountsTheItemsOfItsScope) {
    const sync::testing::CircleFixture& fixture = sync::testing::circle_fixture();
    // Made for the circle fixture's account and not for account_, as the contacts, spaces and
    // groups stored next come from that same fixture.
    vault::VaultStore store = vault::testing::create_store(dir_ / "vault.sqlite", fixture.account);
    for (const vault::ContactRow& contact : fixture.contacts) {
        ASSERT_TRUE(vault::upsert_contact(store, contact).has_value());
    }
    ASSERT_TRUE(sync::store_circles(store, fixture.spaces, fixture.groups).has_value());
    // Router, with its weak password, is the one item to review. Mail is a note and adds nothing
    // to the count.
    ASSERT_TRUE(vault::save_item(store, vault::testing::login_item("Router", "abc")).has_value());
    ASSERT_TRUE(vault::save_item(store, vault::testing::note_item("Mail")).has_value());
    open_session(context_, std::move(store));
    CommandWindow& record = view_->record();
    // The cases below take the front and the back of this list, which must not be empty. With a
    // single space both would name the same one.
    ASSERT_FALSE(record.spaces.empty());
    ASSERT_EQ(record.review_count, 1u);
    const auto offers_review = [&record] {
        const auto rows = window_rows(record);
        return std::any_of(rows.begin(), rows.end(), [](const ListRow& row) {
            return row.quick_action && row.action == QuickAction::Security;
        });
    };
    // Router belongs to no space, so it counts under all items and under my items, 1 each, and in
    // the other scopes the count is 0 and the review row is gone.
    const struct {
        const char* name;
        ScopeChoice choice;
        std::size_t count;
    } cases[] = {
        {"all items", {ListScope::All, {}, std::nullopt}, 1},
        {"my items", {ListScope::Mine, {}, std::nullopt}, 1},
        {"an empty space", {ListScope::OneSpace, record.spaces.front().id, std::nullopt}, 0},
        {"another empty space", {ListScope::OneSpace, record.spaces.back().id, std::nullopt}, 0},
        {"shared with me", {ListScope::SharedWithMe, {}, std::nullopt}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        choose_scope(record, *view_, c.choice);
        ASSERT_EQ(record.scope, c.choice.scope);
        ASSERT_NE(record.rebuild(), nullptr);
        EXPECT_EQ(record.rebuild()->review_count, c.count);
        EXPECT_EQ(offers_review(), c.count != 0);
    }
    // Two counts are kept apart: the record's covers the whole vault, the rebuild's only the
    // chosen scope. Changing the scope must leave the first as it was.
    EXPECT_EQ(record.review_count, 1u);
}

TEST_F(WindowListTest, ACreatedSpaceIsGreetedOnceItIsListed) {
    // The messages checked below are English text, so the locale is fixed first.
    i18n::set_current_locale("en");
    vault::IdBytes family{};
    family[0] = 5;
    // Created while locked: dropped, never shown later.
    context_.globals().set(CreatedSpaces{CreatedSpace{family, 2}});
    EXPECT_FALSE(context_.globals().find<CreatedSpaces>()->value.has_value());
    open_session(context_, stocked_store());
    CommandWindow& record = view_->record();
    EXPECT_FALSE(record.created_space.has_value());

    context_.globals().set(CreatedSpaces{CreatedSpace{family, 2}});
    EXPECT_FALSE(context_.globals().find<CreatedSpaces>()->value.has_value()) << "taken out";
    ASSERT_TRUE(record.created_space.has_value()) << "waits for the space to be listed";
    EXPECT_EQ(record.scope, ListScope::All);

    // Lists the space by hand and asks for the greeting directly, so no sync or read of the vault
    // is needed. The greeting also switches the scope to the new space.
    record.spaces.push_back(SpaceRef{"Family", family});
    view_->greet_created_space();
    EXPECT_FALSE(record.created_space.has_value());
    EXPECT_EQ(record.scope, ListScope::OneSpace);
    EXPECT_EQ(record.scope_space, family);
    const auto* toast = context_.globals().find<window::ToastState>();
    ASSERT_NE(toast, nullptr);
    // The toast state holds a plain window. The cast gives null if that is not a toast view, which
    // the next check catches before the message is read.
    const auto* shown = qobject_cast<const toast::ToastView*>(toast->window.data());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->toast().message.toStdString(), "Family is ready. 2 invitations sent.");
    delete toast->window.data();

    // The wording has three forms: none sent suggests inviting people, one takes the singular, and
    // two, checked above, the plural.
    EXPECT_EQ(created_space_toast("Family", 0),
              "Family is ready. Invite people whenever you like.");
    EXPECT_EQ(created_space_toast("Family", 1), "Family is ready. 1 invitation sent.");

    record.created_space = CreatedSpace{family, 0};
    clear_for_lock(record);
    EXPECT_FALSE(record.created_space.has_value()) << "locking drops a waiting greeting";
}

TEST_F(WindowListTest, TheMoveViewIsAChildViewOfTheWindow) {
    i18n::set_current_locale("en");
    // The bindings go in before the window is shown, as the test works the view with Return and
    // Left.
    ASSERT_TRUE(context_.keymap().install(default_key_bindings()));
    std::vector<std::string> pages;
    AppMenuTargets targets;
    // The function captures pages by reference and stays in the globals when the test body has
    // ended, so it must not be called from TearDown.
    targets.open_settings_page = [&](framework::AppContext&, QWidget*, std::string_view page) {
        pages.emplace_back(page);
    };
    context_.globals().set(std::move(targets));
    open_session(context_, stocked_store());
    view_->show();
    CommandWindow& record = view_->record();
    ASSERT_TRUE(record.entries != nullptr && !record.entries->empty());
    const vault::ItemId id = (*record.entries)[0].id;
    const auto settle = [] {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    };

    // A personal item and no stored space: the no-space state, whose Enter opens the spaces
    // page and keeps the view.
    open_move_to_space(*view_, context_, id, nullptr);
    details::move_to::MoveToSpaceView* shown = shown_move_view(record);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_TRUE(shown->controller().state().targets.empty());
    QTest::keyClick(shown, Qt::Key_Return);
    settle();
    EXPECT_EQ(pages, std::vector<std::string>{"spaces"});
    // The same pointer as before, so the view was kept and not closed and opened again.
    ASSERT_EQ(shown_move_view(record), shown);

    // Left leaves: the list shows again.
    QTest::keyClick(shown, Qt::Key_Left);
    settle();
    EXPECT_EQ(shown_move_view(record), nullptr);
    EXPECT_TRUE(view_->list()->isVisible());
}

}  // namespace
}  // namespace vorlamen::command
