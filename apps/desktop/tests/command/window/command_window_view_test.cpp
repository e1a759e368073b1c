/*
 * Checks how the command window turns its record, the globals and the clock into what it shows and
 * does. The fixture opens a real CommandWindowView over a fake window system and answerers that
 * only record. A test then writes the record's fields and calls refresh(), sets a global, or
 * advances the fake scheduler, and reads back widgets, recorded answers or the record itself.
 * Changes written to the record show up at the next refresh, while those made through a global or
 * a show generation reach the window by themselves. Locking is played by handing the window a
 * StandInLock.
 */
#include "command/window/command_window_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../../design/design_fixture.h"
#include "base/actions/actions.h"
#include "base/actions/bindings.h"
#include "base/globals/window_globals.h"
#include "base/i18n/translate.h"
#include "command/entries/testing/plain_entries.h"
#include "design/palette.h"
#include "session/locking.h"
#include "session/sync/sync_state.h"
#include "shared/forward/hide_app.h"
#include "tests/command/stand_in_lock.h"
#include "tests/layout/layout_expect.h"
#include "window/frameless_window.h"
#include "window/testing/fake_window_system.h"
#include "window/window_animation.h"

namespace vorlamen::command {
namespace {

using namespace std::chrono_literals;
using testing::StandInLock;

// A child view with a bare widget, for tests that only care that some child view lies over the
// list. The widget is held by a QPointer because a Qt parent may delete it first: the pointer is
// then null and the delete in the destructor does nothing.
class StandInView final : public ChildView {
  public:
    explicit StandInView(ChildViewKind kind) : kind_(kind), widget_(new QWidget) {}
    ~StandInView() override { delete widget_.data(); }
    [[nodiscard]] ChildViewKind kind() const override { return kind_; }
    [[nodiscard]] QWidget* widget() override { return widget_; }
    void focus() override { widget_->setFocus(); }

  private:
    ChildViewKind kind_;
    QPointer<QWidget> widget_;
};

// Takes the place of whatever passes pairing answers on. Answers are kept in the order given, each
// with its request id, so a test can tell both which prompt was answered and how.
class RecordedAnswers final : public PairingAnswers {
  public:
    void answer_pairing(std::uint32_t request_id, bool accept) override {
        answers.push_back({request_id, accept});
    }
    std::vector<std::pair<std::uint32_t, bool>> answers;
};

// One open, shown command window per test. context_ and scheduler_ come from the base fixture, and
// time moves only when a test advances the scheduler.
class CommandWindowViewTest : public design::testing::DesignTest {
  protected:
    // The globals are set before the window opens: the fake window system must already be there to
    // record the calls made while opening, which the first test reads.
    void SetUp() override {
        DesignTest::SetUp();
        context_.globals().set(window::WindowSystemChoice{fake_});
        // Animations are on here, since the wave test needs the pop to start and run its course.
        context_.globals().set(window::AnimationSetting{[] { return true; }});
        context_.globals().set(PairingAnswerer{&bridge_});
        view_.reset(CommandWindow::open(context_, nullptr));
        // A confirmed trash prompt lands here instead of in a vault: the ids are only noted down,
        // one inner vector for each confirmation.
        view_->set_confirm_trash(
            [this](const std::vector<vault::ItemId>& ids) { confirmed_.push_back(ids); });
        view_->show();
    }
    // The window goes first, while the context, the scheduler and the recorders it was given still
    // stand.
    void TearDown() override { view_.reset(); }

    // Sends the action from the search field, where the user's keys usually go, without needing a
    // key binding for it.
    bool dispatch(const framework::Action& action) {
        return context_.keys().dispatch(action, view_->search_field());
    }

    // Gives null for a missing panel as well as for a missing button, so one ASSERT_NE on the
    // result covers both.
    [[nodiscard]] QAbstractButton* button(QWidget* panel, const char* name) const {
        return panel != nullptr ? panel->findChild<QAbstractButton*>(QString::fromUtf8(name))
                                : nullptr;
    }

    std::shared_ptr<window::testing::FakeWindowSystem> fake_ =
        std::make_shared<window::testing::FakeWindowSystem>();
    RecordedAnswers bridge_;
    std::vector<std::vector<vault::ItemId>> confirmed_;
    std::unique_ptr<CommandWindowView> view_;
};

// One id shared by the prompts and entries below. Where a list holds it twice, the tests count the
// elements, not the different ids.
const vault::ItemId first_id{};

TEST_F(CommandWindowViewTest, OpensAsTheCommandWindow) {
    EXPECT_EQ(shell::command_window(context_.globals()), view_.get());
    // The size without the shadow margin, so it stays the same whether or not the window system
    // composites.
    EXPECT_EQ(window::content_size(*view_), QSize(800, 540));
    EXPECT_EQ(view_->windowTitle(), QStringLiteral("Vorlamen"));
    // Unpinned: no task-bar entry, above the others.
    EXPECT_EQ(fake_->calls(view_.get()).skip_taskbar, true);
    EXPECT_EQ(fake_->calls(view_.get()).kept_above.back(), true);
}

TEST_F(CommandWindowViewTest, FirstPullWhileTheFirstSyncRuns) {
    // No refresh() in this test: setting the global must be enough to change the record.
    // first_pull needs both the first-sync flag and a running round, so it goes false, true,
    // false.
    EXPECT_FALSE(view_->record().first_pull);
    syncing::Syncing running;
    running.status.first_sync = true;
    running.run = syncing::RunState::Running;
    context_.globals().set(std::move(running));
    EXPECT_TRUE(view_->record().first_pull);
    syncing::Syncing done;
    done.status.first_sync = true;  // still flagged, but no round runs
    context_.globals().set(std::move(done));
    EXPECT_FALSE(view_->record().first_pull);
}

TEST_F(CommandWindowViewTest, ATrashPromptHoldsTheListStill) {
    view_->record().trash_prompt = TrashPrompt{{first_id, first_id}, QStringLiteral("Bank")};
    view_->refresh();
    ASSERT_NE(view_->trash_panel(), nullptr);
    const QWidget* panel = view_->trash_panel();
    view_->refresh();
    EXPECT_EQ(view_->trash_panel(), panel);  // unchanged state: not rebuilt
    // The actions are of different types, so they are held by base pointers and made with new. The
    // checks in the loop are EXPECT, which do not leave it, so the delete at its end is reached.
    for (const auto* action : std::initializer_list<const framework::Action*>{
             new command_window::SelectNext, new command_window::ToggleArchive,
             new command_window::CreateItem}) {
        // True says that the action was taken, not that it did anything: the prompt swallows it,
        // and the selection stays at 0.
        EXPECT_TRUE(dispatch(*action));
        delete action;
    }
    EXPECT_EQ(view_->record().selected_index, 0U);
    EXPECT_TRUE(dispatch(command_window::Confirm{}));
    ASSERT_EQ(confirmed_.size(), 1U);
    // The prompt's ids are passed on as they are: the same id given twice comes out twice.
    EXPECT_EQ(confirmed_.front().size(), 2U);
    EXPECT_TRUE(dispatch(command_window::Dismiss{}));
    EXPECT_FALSE(view_->record().trash_prompt.has_value());
    EXPECT_EQ(view_->trash_panel(), nullptr);
    EXPECT_TRUE(view_->isVisible());  // Escape closed the prompt, not the window
}

TEST_F(CommandWindowViewTest, TheDialogLayerCoversTheContentNotTheShadow) {
    const window::WindowChrome* chrome = window::WindowChrome::of(view_.get());
    ASSERT_NE(chrome, nullptr);
    ASSERT_GT(chrome->margin(), 0);  // composited: a shadow margin around the content
    view_->record().trash_prompt = TrashPrompt{{first_id}, QStringLiteral("Bank")};
    view_->refresh();
    QWidget* layer = view_->trash_panel();
    ASSERT_NE(layer, nullptr);
    // The layer's corner is mapped into the window's coordinates, the ones the chrome gives its
    // content rectangle in, so that the two can be compared.
    const QRect covered(layer->mapTo(view_.get(), QPoint(0, 0)), layer->size());
    EXPECT_EQ(covered, chrome->content_rect());
}

// Each confirmation the window asks on its dialog layer fits it, in both languages: the trash of
// one item of a long name and of many, the deletion for good, and a browser's pairing.
TEST_F(CommandWindowViewTest, EveryPromptFitsTheWindow) {
    const QString long_title =
        QStringLiteral("The bank of a rather long name with its branch office downtown");
    // A prompt left as nullopt is not shown. The last case sets two, to lay out a pairing above a
    // waiting trash prompt.
    struct Case {
        const char* name;
        std::optional<TrashPrompt> trash;
        std::optional<PurgePrompt> purge;
        std::optional<PairingPrompt> pairing;
    };
    const Case cases[] = {
        {"trash one", TrashPrompt{{first_id}, long_title}, std::nullopt, std::nullopt},
        {"trash many", TrashPrompt{{first_id, first_id, first_id}, QStringLiteral("Bank")},
         std::nullopt, std::nullopt},
        {"delete for good", std::nullopt, PurgePrompt{first_id, long_title}, std::nullopt},
        {"pairing a named browser", std::nullopt, std::nullopt,
         PairingPrompt{"Firefox Developer Edition", "123456", 4}},
        {"pairing over a trash prompt", TrashPrompt{{first_id}, QStringLiteral("Bank")},
         std::nullopt, PairingPrompt{"", "123456", 5}},
    };
    for (const char* language : {"en", "pt-BR"}) {
        i18n::set_current_locale(language);
        for (const Case& c : cases) {
            view_->record().trash_prompt = c.trash;
            view_->record().purge_prompt = c.purge;
            // The first two prompts live in the record and need this refresh; the pairing prompt
            // goes through the context, and its setter brings the window up to date.
            view_->refresh();
            set_shown_pairing_prompt(context_, c.pairing);
            layout_testing::expect_layout_fits(*view_, std::string(language) + ", " + c.name);
            // Panels are kept while their state is unchanged, so each case takes its prompts down
            // and the next one builds its own, in the language then set.
            view_->record().trash_prompt.reset();
            view_->record().purge_prompt.reset();
            set_shown_pairing_prompt(context_, std::nullopt);
            view_->refresh();
        }
    }
    // The locale is not part of the fixture and would outlast this test, so it is put back for
    // those that follow.
    i18n::set_current_locale("en");
}

// What the home list draws around its rows fits the window, in both languages: the notices above
// the rows (an invitation and keeping requests of long names), the banner at their foot (a
// recovery, an item shared with the user), the bar of a multi-selection and its menu.
TEST_F(CommandWindowViewTest, TheHomeListsNoticesAndSelectionFit) {
    ASSERT_TRUE(context_.keymap().install(default_key_bindings()).has_value());
    std::vector<testing::PlainEntry> plain;
    for (int i = 0; i < 12; ++i) {
        plain.push_back(testing::plain_entry("item " + std::to_string(i)));
        plain.back().fields.can_manage = true;
    }
    const auto entries = testing::entry_list_of(plain);
    const std::string long_name = "Maria Aparecida dos Santos Oliveira Lima";
    const std::string long_email = "maria.aparecida.dos.santos@a-long-domain.example";
    // The notice points at the id of the first entry, an item that is really in the list.
    const ReceivedNotice received{long_email,
                                  vault::SecretString("The bank of a rather long name downtown"),
                                  (*entries)[0].id, 1};
    // Without the last two members a case has no selection and no menu, only its notices.
    struct Case {
        const char* name;
        std::vector<Notice> notices;
        std::size_t selected = 0;
        bool bulk_menu = false;
    };
    const std::vector<Case> cases = {
        {"home notices",
         {{Notice::SpaceInvitation{long_email, "The household of a rather long name"}},
          {Notice::BackupAsked{long_email, long_name, {}}},
          {Notice::BackupOnItsWay{"dora@example.com", long_name, {}}}}},
        {"recovery banner", {{Notice::Recovery{"2026-01-08T00:00:00Z"}}}},
        {"received banner", {{Notice::Received{received}}}},
        {"notices and a banner",
         {{Notice::Recovery{"2026-01-08T00:00:00Z"}},
          {Notice::SpaceInvitation{"ana@example.com", "Home"}}}},
        {"several selected", {}, 3},
        {"bulk menu", {}, 3, true},
    };
    for (const char* language : {"en", "pt-BR"}) {
        i18n::set_current_locale(language);
        for (const Case& c : cases) {
            const std::string state = std::string(language) + ", " + c.name;
            SCOPED_TRACE(state);
            CommandWindow& record = view_->record();
            record.entries = entries;
            record.scope = ListScope::All;
            // The rows come first; the notices, the selection and the menu set below are then
            // brought in by the single refresh() at the end.
            view_->rebuild_list();
            record.notices = c.notices;
            record.multi_selection.clear();
            // Written by hand to match the selection: with 3 selected it holds the indexes 0, 1
            // and 2, and the same three ids for editing, favorites and moving. It is used only
            // when the case opens the bulk menu.
            SelectionSummary summary;
            for (std::size_t i = 0; i < c.selected; ++i) {
                record.multi_selection.insert((*entries)[i].id);
                summary.entry_indexes.push_back(i);
                summary.edit_ids.push_back((*entries)[i].id);
                summary.favorite_ids.push_back((*entries)[i].id);
                summary.move_ids.push_back((*entries)[i].id);
            }
            summary.any_move = true;
            summary.any_managed = true;
            summary.all_archived = ArchiveState::SomeNot;
            // The subject and the open menu are set or cleared together, so the bulk menu is never
            // open without the items it is about.
            record.bulk_subject = c.bulk_menu ? std::optional(summary) : std::nullopt;
            record.open_menu = c.bulk_menu ? std::optional(CommandMenuKind::Bulk) : std::nullopt;
            view_->refresh();
            layout_testing::expect_layout_fits(*view_, state);
        }
        // The last case leaves the bulk menu open over three selected rows; all of it is cleared
        // before the language changes.
        view_->record().open_menu.reset();
        view_->record().bulk_subject.reset();
        view_->record().multi_selection.clear();
        view_->record().notices.clear();
        view_->refresh();
    }
    i18n::set_current_locale("en");
}

TEST_F(CommandWindowViewTest, TheCancelButtonClosesThePrompt) {
    view_->record().trash_prompt = TrashPrompt{{first_id}, QStringLiteral("Bank")};
    view_->refresh();
    QAbstractButton* cancel = button(view_->trash_panel(), "list-trash-cancel");
    ASSERT_NE(cancel, nullptr);
    // click() runs the button's handlers before it returns, so the record can be checked right
    // away.
    cancel->click();
    EXPECT_FALSE(view_->record().trash_prompt.has_value());
}

TEST_F(CommandWindowViewTest, OnlyTheConnectButtonConnects) {
    view_->record().trash_prompt = TrashPrompt{{first_id}, QStringLiteral("Bank")};
    // No refresh() was called for the trash prompt, yet both panels are expected below: setting
    // the pairing prompt refreshes the window. The 4 is the request id the answer must carry.
    set_shown_pairing_prompt(context_, PairingPrompt{"  ", "123456", 4});
    ASSERT_NE(view_->pairing_panel(), nullptr);
    ASSERT_NE(view_->trash_panel(), nullptr);
    // On top of the trash prompt.
    const QObjectList& layers = view_->pairing_panel()->parentWidget()->children();
    // Qt draws later siblings over earlier ones, so the higher index is the panel on top.
    EXPECT_GT(layers.indexOf(view_->pairing_panel()), layers.indexOf(view_->trash_panel()));
    const auto* code = view_->pairing_panel()->findChild<QLabel*>(QStringLiteral("pairing-code"));
    ASSERT_NE(code, nullptr);
    // The six digits are shown in two groups of three.
    EXPECT_EQ(code->text(), QStringLiteral("123 456"));

    // Enter, typed or dispatched, answers nothing and reaches nothing.
    QTest::keyClick(view_->search_field(), Qt::Key_Return);
    // The pairing layer takes Confirm and drops it. It must not fall through either, or Enter
    // would confirm the trash prompt waiting beneath.
    EXPECT_TRUE(dispatch(command_window::Confirm{}));
    EXPECT_TRUE(bridge_.answers.empty());
    EXPECT_TRUE(confirmed_.empty());
    // Space on the focused Connect button accepts.
    QAbstractButton* accept = button(view_->pairing_panel(), "pairing-accept");
    ASSERT_NE(accept, nullptr);
    accept->setFocus();
    // A Qt button clicks when Space is released; keyClick sends both the press and the release.
    QTest::keyClick(accept, Qt::Key_Space);
    EXPECT_EQ(bridge_.answers, (std::vector<std::pair<std::uint32_t, bool>>{{4, true}}));
    EXPECT_EQ(view_->pairing_panel(), nullptr);
    EXPECT_TRUE(view_->record().trash_prompt.has_value());  // still waits beneath

    set_shown_pairing_prompt(context_, PairingPrompt{"Firefox", "12345", 5});
    // Escape declines the pairing, and only that: the same key press must not also close the trash
    // prompt. The earlier answer is still in the list, hence back().
    QTest::keyClick(view_->search_field(), Qt::Key_Escape);
    EXPECT_EQ(bridge_.answers.back(), (std::pair<std::uint32_t, bool>{5, false}));
    EXPECT_TRUE(view_->record().trash_prompt.has_value());
}

TEST_F(CommandWindowViewTest, TheTickRenewsCodesAndTheLockWipesThem) {
    int reads = 0;
    command::testing::PlainEntry entry = command::testing::plain_entry("Bank");
    entry.fields.id = first_id;
    entry.fields.time_based_code = true;
    view_->record().entries = command::testing::entry_list_of(std::vector{entry});
    // Codes are read for the rows of the list's band: the entry must be a row.
    view_->refresh_entries();
    view_->refresh();
    // The reader answers with 10, and the next read follows 10 seconds later: none at 9 s, the
    // second at 10 s.
    view_->set_read_current_code([&reads](const vault::ItemId&) -> std::optional<CurrentCode> {
        ++reads;
        return CurrentCode{vault::SecretString{"123456"}, 10, 30};
    });
    // Setting the reader reads the codes at once, without a refresh or a tick.
    ASSERT_EQ(reads, 1);
    scheduler_.advance(9s);
    EXPECT_EQ(reads, 1);
    scheduler_.advance(1s);
    EXPECT_EQ(reads, 2);
    ASSERT_TRUE(view_->record().row_codes.contains(first_id));

    view_->set_lock_view(std::make_unique<StandInLock>());
    EXPECT_TRUE(view_->record().row_codes.empty());
    // Long enough for several more reads at the pace above, had the lock not stopped them.
    scheduler_.advance(60s);
    EXPECT_EQ(reads, 2);  // nothing is read while locked
}

TEST_F(CommandWindowViewTest, ChildViewsReplaceTheList) {
    // Pushing and removing change only the record; the refresh() after each swaps what is shown.
    push_child_view(view_->record(), std::make_unique<StandInView>(ChildViewKind::Details));
    view_->refresh();
    EXPECT_FALSE(view_->search_field()->isVisible());
    remove_child_view(view_->record(), ChildViewKind::Details);
    view_->refresh();
    view_->focus_current_view();
    EXPECT_TRUE(view_->search_field()->isVisible());
    // Asks the window for its own focus child, which does not depend on the window being the
    // active one.
    EXPECT_EQ(view_->focusWidget(), view_->search_field());
}

TEST_F(CommandWindowViewTest, AbsenceResetsOnTheNextShow) {
    int refreshed = 0;
    view_->set_refresh_entries([&refreshed](CommandWindow&) { ++refreshed; });
    view_->search_field()->setText(QStringLiteral("bank"));
    view_->record().search_text = QStringLiteral("bank");
    // The window is not really hidden: the time of hiding is written by hand, and the next show
    // generation measures the absence from it.
    view_->record().hidden_at = scheduler_.now();
    scheduler_.advance(89s);
    shell::raise_show_generation(context_);
    EXPECT_EQ(view_->search_field()->text(), QStringLiteral("bank"));
    // The absence starts anew here, so the second one lasts 90 s and not 179 s. The limit itself
    // counts: 89 s keeps the search, 90 s clears it.
    view_->record().hidden_at = scheduler_.now();
    scheduler_.advance(90s);
    EXPECT_EQ(refreshed, 0);  // kept as it was: no reload
    shell::raise_show_generation(context_);
    EXPECT_TRUE(view_->search_field()->text().isEmpty());
    EXPECT_EQ(refreshed, 1);  // the reset lists all items again
}

TEST_F(CommandWindowViewTest, ANewPageReloadsTheEntriesWhileUnlocked) {
    int refreshed = 0;
    view_->set_refresh_entries([&refreshed](CommandWindow&) { ++refreshed; });
    // Being told of a page is what reloads, even when there is none to tell of. Under the lock the
    // same call leaves the count at 1.
    details::set_foreground_context(context_, std::nullopt);
    EXPECT_EQ(refreshed, 1);
    view_->set_lock_view(std::make_unique<StandInLock>());
    details::set_foreground_context(context_, std::nullopt);
    EXPECT_EQ(refreshed, 1);
}

TEST_F(CommandWindowViewTest, LockedWavePlaysOncePerGeneration) {
    auto lock = std::make_unique<StandInLock>();
    // The window takes ownership of the lock view; this pointer stays good while the window keeps
    // it.
    StandInLock* stand_in = lock.get();
    view_->set_lock_view(std::move(lock));
    EXPECT_EQ(window::content_size(*view_), QSize(560, 72));
    EXPECT_EQ(view_->played_wave(), 0U);  // generation 0 plays nothing
    EXPECT_EQ(view_->pop_effect(), nullptr);

    shell::raise_show_generation(context_);  // shown while locked, animations on
    EXPECT_EQ(stand_in->wave_generation(), 1U);
    EXPECT_EQ(view_->played_wave(), 1U);
    const auto& colors = design::palette::palette(context_.globals());
    const window::WindowChrome* chrome = window::WindowChrome::of(view_.get());
    ASSERT_NE(view_->pop_effect(), nullptr);
    // No time has gone by yet, so these lines see the first frame of the pop: fully transparent,
    // the border in the attention color, and the box at 98 percent, 560 * 0.98 = 548.8, which the
    // tolerance of 1 lets round either way.
    EXPECT_EQ(view_->pop_effect()->opacity(), 0);
    EXPECT_EQ(chrome->border(), colors.attention_border);
    EXPECT_NEAR(stand_in->widget()->width(), 560 * 0.98, 1);
    scheduler_.advance(800ms);
    EXPECT_EQ(chrome->border(), colors.frame_border);
    EXPECT_EQ(view_->pop_effect(), nullptr) << "popped, the box is drawn without the effect";
    EXPECT_EQ(stand_in->widget()->graphicsEffect(), nullptr);
    EXPECT_EQ(stand_in->widget()->size(), QSize(560, 72));
}

TEST_F(CommandWindowViewTest, EscapeOrTheComputerLockingHidesTheLockedWindow) {
    view_->set_lock_view(std::make_unique<StandInLock>());
    EXPECT_TRUE(dispatch(command_window::Dismiss{}));
    // Runs what is already due without letting time pass.
    scheduler_.advance(0ms);
    EXPECT_FALSE(view_->isVisible());

    view_->show();
    // A task far in the future. Since only 0 ms pass afterwards, its being inactive shows that it
    // was cancelled, not that it ran.
    view_->record().pending_task = scheduler_.after(10s, view_.get(), [] {});
    context_.globals().set(ComputerLocked{});
    scheduler_.advance(0ms);
    EXPECT_FALSE(view_->record().pending_task.active());
    EXPECT_FALSE(view_->isVisible());
}

}  // namespace
}  // namespace vorlamen::command
