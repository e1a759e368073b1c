/*
 * Drives the security review as a user would, through keys, mouse and focus in a command window,
 * and reads back its rows, texts, notices and toasts. A test usually fills a temporary vault,
 * moves it into the session, opens the review, acts on it and calls settle, which runs the waiting
 * work. FakeRunner carries out passes and changes when the fake scheduler moves, so a test can
 * also look at the view before a result arrives. The last two tests open the review as a quick
 * action and wait for a real worker instead. A change made in the view goes into the vault first
 * and comes back to the screen through a new pass.
 */
#include "command/security_list/security_list_view.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../../design/design_fixture.h"
#include "base/actions/bindings.h"
#include "base/globals/globals.h"
#include "base/i18n/translate.h"
#include "base/i18n/ui_language.h"
#include "command/generator/generator_page.h"
#include "command/list/list_globals.h"
#include "command/security_list/security_list_page.h"
#include "command/testing/fake_fill_requester.h"
#include "command/window/command_window_view.h"
#include "design/keycap.h"
#include "design/kind_icon.h"
#include "platform/testing/fixed_clock.h"
#include "session/session.h"
#include "tests/layout/layout_expect.h"
#include "vault/security/security_state.h"
#include "vault/store/items.h"
#include "vault/testing/store_fixture.h"
#include "window/testing/fake_window_system.h"
#include "window/toast.h"
#include "window/window_animation.h"

namespace vorlamen::command::security_list {
namespace {

using namespace std::chrono_literals;
using vault::SecretString;

// 2025-06-01T00:00:00Z.
constexpr std::int64_t now_ms = 1'748'736'000'000;
// "beta" and "Alpha" share this password and are listed as reused but not as weak.
constexpr std::string_view strong_password = "correct horse battery staple 9!";

// Runs each job on the main thread when the fake scheduler next moves, as a worker would hand
// it back; a dropped task runs nothing.
class FakeRunner final : public ReviewRunner {
  public:
    explicit FakeRunner(framework::Scheduler& scheduler) : scheduler_(scheduler) {}
    framework::ForegroundTask run_pass(QObject* owner, std::move_only_function<ReviewPass()> job,
                                       std::move_only_function<void(ReviewPass)> done) override {
        // Counted when the pass is asked for and not when it runs, so a pass that is still waiting
        // is counted too.
        ++passes;
        // Even with a delay of zero the job waits until the scheduler moves, so the caller holds
        // its task before `done` is called. The lambda is mutable because the functions it holds
        // are called through their non-const operator.
        return scheduler_.after(
            0ns, owner, [job = std::move(job), done = std::move(done)]() mutable { done(job()); });
    }
    framework::ForegroundTask run_change(
        QObject* owner, std::move_only_function<ChangeResult()> job,
        std::move_only_function<void(ChangeResult)> done) override {
        // Changes have their own counter, since a finished change is followed by passes and one
        // sum could not tell them apart.
        ++changes;
        return scheduler_.after(
            0ns, owner, [job = std::move(job), done = std::move(done)]() mutable { done(job()); });
    }
    int passes = 0;
    int changes = 0;

  private:
    framework::Scheduler& scheduler_;
};

class SecurityListViewTest : public design::testing::DesignTest {
  protected:
    void SetUp() override {
        DesignTest::SetUp();
        ASSERT_TRUE(context_.keymap().install(default_key_bindings()));
        context_.globals().set(
            window::WindowSystemChoice{std::make_shared<window::testing::FakeWindowSystem>()});
        // Animations are off, so no test has to step time through one before it measures or
        // clicks.
        context_.globals().set(window::AnimationSetting{[] { return false; }});
        install_start_up_globals(context_);
        install_session(context_);
        install_page_request(context_);
        // The window is opened last, after the key bindings, the globals and the session have been
        // installed in the context it is given.
        view_.reset(CommandWindow::open(context_, nullptr));
        view_->show();
    }
    void TearDown() override {
        if (const auto* state = context_.globals().find<window::ToastState>()) {
            // The pointer is null when no toast was shown or when it has already gone, and
            // deleting null does nothing.
            delete state->window.data();
        }
        view_.reset();
        // The locale outlives the window, so a test that ends in pt-BR must not leave it to the
        // next one.
        i18n::set_current_locale("en");
    }

    // The store is a parameter because it belongs to the test just until open_session takes it.
    // Later access goes through the session's vault and its lock.
    vault::Item login(vault::VaultStore& store, std::string_view title, std::string_view password,
                      bool archived = false) {
        vault::Item item = vault::testing::note_item(title);
        vault::Login content;
        content.password = SecretString(password);
        item.content = std::move(content);
        if (archived) {
            item.archived_at = now_ms - 1000;
        }
        EXPECT_TRUE(vault::save_item(store, item).has_value());
        return item;
    }
    // Five items give four alerts: "beta" and "Alpha" are reused, "guest" is weak and "Visa" has
    // expired, while "old" is archived and gives none. This is where "4 items to review" in the
    // tests comes from.
    void unlock_fixture() {
        vault::VaultStore store = vault::testing::create_store(dir_ / "vault.sqlite", account_);
        login(store, "beta", strong_password);
        login(store, "Alpha", strong_password);
        weak_ = login(store, "guest", "password");
        login(store, "old", "abc123", true);
        vault::Item card = vault::testing::note_item("Visa");
        vault::CreditCard content;
        content.number = SecretString("4111111111111111");
        content.expiry = vault::CardExpiry{3, 2025};
        card.content = std::move(content);
        EXPECT_TRUE(vault::save_item(store, card).has_value());
        open_session(context_, std::move(store));
        settle();
    }
    // settle lets the first pass finish, so the view that is returned already has its rows. A test
    // that needs the moment before calls open_security_list itself.
    SecurityListView* open() {
        SecurityListView* view = open_security_list(*view_, context_, &runner_, clock_);
        settle();
        return view;
    }
    SecurityListView* shown() {
        for (const auto& child : view_->record().child_views) {
            // The kind is checked first because static_cast does not check the type itself. With
            // no review among the child views the function returns null, which is how tests see
            // that it was closed.
            if (child->kind() == ChildViewKind::SecurityList) {
                return static_cast<SecurityListPage&>(*child).view();
            }
        }
        return nullptr;
    }
    // One round can queue work for the next, as when a finished change asks for a pass, so three
    // are run. Each round moves the fake scheduler, then handles Qt events, then the deferred
    // deletes, which processEvents leaves waiting.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            scheduler_.advance(0ms);
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // A change of the vault is read off the main thread, at most once a frame.
        const CommandWindow& record = view_->record();
        // The reload alternates between two kinds of waiting: reload_wait passes with the fake
        // clock, reload_task with real time on another thread. Each needs its own step here. The
        // limit of 20000 rounds, about 20 seconds of sleeping, ends a reload that hangs.
        for (int i = 0; i < 20000 && (record.reload_task.active() || record.reload_wait.active());
             ++i) {
            if (record.reload_wait.active()) {
                scheduler_.advance(reload_frame);
            } else {
                std::this_thread::sleep_for(1ms);
            }
            QCoreApplication::processEvents();
        }
        // A failing ASSERT leaves settle but not the test that called it, so the test goes on with
        // a recorded failure.
        ASSERT_FALSE(record.reload_task.active() || record.reload_wait.active());
    }
    std::vector<std::string> row_texts(SecurityListView& view) {
        std::vector<std::string> texts;
        const ReviewModel& model = view.controller().model();
        for (const ReviewRow& row : model.rows()) {
            // A header has no entry, so it is written as a fixed word and left out of the lookup
            // below.
            if (row.kind == ReviewRow::Kind::IgnoredHeader) {
                texts.push_back("[ignored]");
                continue;
            }
            texts.push_back(std::string(model.entry_label(row.entry)) + " | " +
                            side_text(model.entries()[row.entry], row.kind));
        }
        return texts;
    }
    // Gives no value when no toast was shown, when it has gone, or when the window is of another
    // type. Comparing that with an expected text fails the check and does not crash.
    std::optional<QString> toast_message() const {
        const auto* state = context_.globals().find<window::ToastState>();
        if (state == nullptr || state->window.isNull()) {
            return std::nullopt;
        }
        const auto* toast = qobject_cast<const toast::ToastView*>(state->window.data());
        return toast != nullptr ? std::optional(toast->toast().message) : std::nullopt;
    }
    // Sends the key straight to the view and settles, so the change, its toast and the pass that
    // follows are done when it returns.
    void press(SecurityListView& view, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(&view, key, modifiers);
        settle();
    }

    vault::testing::TempDir dir_;
    vault::testing::TestAccount account_ = vault::testing::make_account();
    std::unique_ptr<CommandWindowView> view_;
    // open hands out this member's address. TearDown destroys the window before any member goes,
    // so the page does not outlive its runner.
    FakeRunner runner_{scheduler_};
    platform::testing::FixedClock clock_{now_ms};
    vault::Item weak_;
};

TEST_F(SecurityListViewTest, FixtureVaultInGroups) {
    unlock_fixture();
    SecurityListView* view = open();
    ASSERT_EQ(shown(), view);
    EXPECT_EQ(view_->record().child_views.front()->kind(), ChildViewKind::SecurityList);
    EXPECT_EQ(view->count_text()->text(), "4 items to review");
    EXPECT_EQ(row_texts(*view),
              (std::vector<std::string>{"Alpha | Same as 1 item", "beta | Same as 1 item",
                                        "guest | Easy to guess", "Visa | Expired on 2025-03-31"}));
    const auto& items = view->rows()->items();
    // Three group captions and four alerts make 7 rectangles. Index 0 is the first caption, so
    // items[1] is the row with index 0.
    ASSERT_EQ(items.size(), 7u);
    EXPECT_EQ(view->rows()->element_at(items[1].top + 1), "security-row:0");
    EXPECT_TRUE(view->rows()->isVisibleTo(view));
    EXPECT_FALSE(view->empty_state()->isVisibleTo(view));
    EXPECT_TRUE(view->action_bar()->isVisibleTo(view));
    EXPECT_EQ(view->findChild<QLabel*>("security-primary-label")->text(), "Change password");
    EXPECT_EQ(view->findChild<design::KeycapView*>("security-ignore-key:0")->keycap().text, "Ctrl");
    EXPECT_EQ(view->findChild<design::KeycapView*>("security-ignore-key:1")->keycap().text,
              "Backspace");
    // The bar lies over the list's bottom, not under it.
    QWidget* bar = view->action_bar();
    EXPECT_EQ(bar->geometry().bottom(), view->rect().bottom());
    EXPECT_GT(bar->geometry().top(), view->rows()->geometry().top());
    EXPECT_EQ(view->rows()->geometry().bottom(), view->rect().bottom());
    i18n::set_current_locale("pt-BR");
    const ReviewModel& model = view->controller().model();
    EXPECT_EQ(side_text(model.entries()[model.rows()[3].entry], ReviewRow::Kind::Alert),
              "Venceu em 31/03/2025");
}

// The sentence stands 2 px above the title's foot on the title's line, not at the header's.
TEST_F(SecurityListViewTest, TheCountStandsOnTheTitlesLine) {
    unlock_fixture();
    SecurityListView* view = open();
    // Layout requests are posted events. Sending them now puts the labels in their final places
    // before they are measured.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QLabel* count = view->count_text();
    const QLabel* title = nullptr;
    // The title is found by its text, so this lookup depends on the English locale.
    for (const QLabel* label : view->findChildren<QLabel*>()) {
        if (label->text() == "Security") {
            title = label;
        }
    }
    ASSERT_NE(title, nullptr);
    const auto bottom = [view](const QWidget* w) {
        // height() is used because QRect::bottom() lies one pixel above the real edge. Both labels
        // are mapped into the view, as positions in different parents cannot be compared.
        return w->mapTo(view, QPoint(0, w->height())).y();
    };
    EXPECT_EQ(bottom(count), bottom(title));
    // The line stands centred in the header, beside the back button.
    const QWidget* back = view->findChild<QWidget*>("security-back");
    ASSERT_NE(back, nullptr);
    const auto middle = [view](const QWidget* w) {
        return w->mapTo(view, QPoint(0, w->height() / 2)).y();
    };
    // The middles come from whole-number division of the heights, so a small difference is
    // allowed.
    EXPECT_NEAR(middle(title->parentWidget()), middle(back), 2);
    // Both labels end at the same height, and this margin inside the count's label lifts its text
    // 2 px above that edge.
    EXPECT_EQ(count->contentsMargins().bottom(), 2);
    EXPECT_EQ(count->mapTo(view, QPoint(0, 0)).x() -
                  (title->mapTo(view, QPoint(0, 0)).x() + title->width()),
              12);
}

// The review with its groups and bar fits the window in both languages.
TEST_F(SecurityListViewTest, TheReviewFits) {
    unlock_fixture();
    for (const char* language : {"en", "pt-BR"}) {
        i18n::apply_ui_language(language);
        // The review is opened again after each change of language, so that it is measured with
        // the texts of that language.
        open();
        layout_testing::expect_layout_fits(*view_, std::string(language) + ", four to review");
    }
    // TearDown sets just the locale, so the language is put back through the same function that
    // changed it.
    i18n::apply_ui_language("en");
}

TEST_F(SecurityListViewTest, IgnoreAndShowAgain) {
    unlock_fixture();
    SecurityListView* view = open();
    // Row 2 is "guest", after the two reused logins.
    view->controller().select_row(2);
    press(*view, Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(toast_message(), "Alert ignored");
    EXPECT_EQ(view->count_text()->text(), "3 items to review");
    // The window's record keeps its own count, which must follow the change as well as the
    // sentence in the header.
    EXPECT_EQ(view_->record().review_count, 3u);
    EXPECT_EQ(row_texts(*view).back(), "[ignored]");

    // Up from the first row reaches the closed header; Enter opens the section.
    view->controller().select_row(0);
    press(*view, Qt::Key_Up);
    EXPECT_EQ(view->controller().model().selected_row()->kind, ReviewRow::Kind::IgnoredHeader);
    // The bar's actions need an alert, and a header is none, so the bar is hidden while the header
    // is selected.
    EXPECT_FALSE(view->action_bar()->isVisibleTo(view));
    press(*view, Qt::Key_Return);
    EXPECT_TRUE(view->controller().model().ignored_open());
    // Down moves from the header to the ignored alert. The same key that ignored it now brings it
    // back, and the label says so.
    press(*view, Qt::Key_Down);
    EXPECT_EQ(view->findChild<QLabel*>("security-ignore-label")->text(), "Show again");
    press(*view, Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(toast_message(), "The alert is back on the list.");
    EXPECT_EQ(view->count_text()->text(), "4 items to review");
}

TEST_F(SecurityListViewTest, AFailedChangeLogsToastsAndKeepsTheView) {
    unlock_fixture();
    SecurityListView* view = open();
    view->controller().select_row(2);
    {
        // The item goes between the pass and the press.
        auto held = context_.globals().find<Session>()->vault->lock();
        ASSERT_TRUE(held.has_value());
        ASSERT_TRUE(vault::delete_item_everywhere(held->store(), weak_.id).has_value());
    }
    ::testing::internal::CaptureStderr();
    press(*view, Qt::Key_Backspace, Qt::ControlModifier);
    const std::string log = ::testing::internal::GetCapturedStderr();
    // rfind with position 0 can match just at the start, so this checks that the log begins with
    // the text.
    EXPECT_EQ(log.rfind("vorlamen: could not change the alert: ", 0), 0u) << log;
    // The item's title must not reach the log.
    EXPECT_EQ(log.find("guest"), std::string::npos);
    EXPECT_EQ(toast_message(), "Something went wrong. Try again.");
    settle();
    // Nothing was ignored; the vault change notice still brought the reload without the item.
    EXPECT_EQ(view->controller().model().ignored_count(), 0u);
    // "Alpha", "beta" and "Visa" are left.
    EXPECT_EQ(row_texts(*view).size(), 3u);
    // The busy mark must also go after a failure, or the view would ignore each later press.
    EXPECT_FALSE(view->controller().busy());
}

TEST_F(SecurityListViewTest, HoverSelectsDoubleClickOpensAndPressesWaitForTheChange) {
    unlock_fixture();
    std::vector<SecurityListEvent> events;
    // The view is built on its own here, without its page, so opening an alert arrives as an event
    // in `events` and no form is involved.
    SecurityListView view(
        context_, runner_, [&](const SecurityListEvent& event) { events.push_back(event); },
        nullptr, clock_);
    view.resize(800, 468);
    view.show();
    // Giving the view its list also asks for a pass, which settle then completes.
    view.controller().set_list_entries(view_->record().entries);
    settle();
    const auto& items = view.rows()->items();
    ASSERT_GE(items.size(), 3u);
    // Hover, clicks and element ids share the same geometry.
    const QPoint second(100, int(items[2].top + items[2].height / 2));
    EXPECT_EQ(view.rows()->element_at(second.y()), "security-row:1");
    // No button is held, which makes this a hover. It must select the row without opening it.
    QMouseEvent move(QEvent::MouseMove, QPointF(second),
                     view.rows()->viewport()->mapToGlobal(QPointF(second)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.rows()->viewport(), &move);
    EXPECT_EQ(view.controller().model().selected(), 1u);
    // A simulated double click also sends single presses. Exactly one Open event may come of them.
    QTest::mouseDClick(view.rows()->viewport(), Qt::LeftButton, {}, second);
    settle();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, SecurityListEvent::Kind::Open);
    const ReviewModel& model = view.controller().model();
    EXPECT_EQ(events[0].item_id, model.entries()[model.rows()[1].entry].item_id);

    // A second press while the first change runs does nothing.
    const int before = runner_.changes;
    view.controller().toggle_ignored();
    view.controller().toggle_ignored();
    EXPECT_TRUE(view.controller().busy());
    EXPECT_EQ(runner_.changes - before, 1);
    settle();
    EXPECT_EQ(view.controller().model().ignored_count(), 1u);
}

TEST_F(SecurityListViewTest, RowsShowTheTileOnlyOfItemsInTheList) {
    unlock_fixture();
    // The rows compared below are logins, so this is the colour their tile has when it is drawn.
    const QColor login =
        design::kind_icon::kind_color(context_.globals(), vault::ContentKind::Login);
    for (const bool listed : {true, false}) {
        SCOPED_TRACE(listed ? "listed" : "not listed");
        SecurityListView view(
            context_, runner_, [](const SecurityListEvent&) {}, nullptr, clock_);
        view.resize(800, 468);
        view.show();
        if (listed) {
            view.controller().set_list_entries(view_->record().entries);
        } else {
            // refresh starts a pass without giving the view a list. The rows appear, but none of
            // their items is known from a list, so no tile may be drawn.
            view.controller().refresh();
        }
        settle();
        const auto& items = view.rows()->items();
        ASSERT_GE(items.size(), 2u);
        ASSERT_EQ(items[1].kind, ReviewItemRect::Kind::Row);
        // Inside the tile's left edge, clear of its glyph.
        const QImage shot = view.rows()->viewport()->grab().toImage();
        const QColor at = shot.pixelColor(14, int(items[1].top + items[1].height / 2));
        // The pixel must have the tile's colour when the item is listed and any other colour when
        // it is not.
        EXPECT_EQ(at == login, listed) << at.name().toStdString();
    }
}

TEST_F(SecurityListViewTest, OpenEditsTheAlertsItemThroughTheFormOpener) {
    auto opener = std::make_shared<testing::RecordingFormOpener>();
    // The recording opener writes down the call instead of showing a form, and it is set before
    // the review opens.
    context_.globals().set(details::ItemFormOpenerGlobal{opener});
    unlock_fixture();
    SecurityListView* view = open();
    view->controller().select_row(2);
    press(*view, Qt::Key_Return);
    EXPECT_EQ(opener->calls, std::vector<std::string>{"edit " + weak_.id.to_string()});
    // The review stays beneath the form it opened.
    EXPECT_EQ(shown(), view);
}

TEST_F(SecurityListViewTest, BlankBeforeTheFirstResultAndEmptyAfter) {
    vault::VaultStore store = vault::testing::create_store(dir_ / "vault.sqlite", account_);
    open_session(context_, std::move(store));
    settle();
    // open would settle and so hide the moment tested here. Before the first result neither the
    // list nor the empty state may show, since it is not yet known which one applies.
    SecurityListView* view = open_security_list(*view_, context_, &runner_, clock_);
    EXPECT_FALSE(view->rows()->isVisibleTo(view));
    EXPECT_FALSE(view->empty_state()->isVisibleTo(view));
    settle();
    EXPECT_TRUE(view->empty_state()->isVisibleTo(view));
    // Zero items give an empty sentence and not a count of zero.
    EXPECT_TRUE(view->count_text()->text().isEmpty());
    EXPECT_FALSE(view->action_bar()->isVisibleTo(view));
}

TEST_F(SecurityListViewTest, TheLeakSearchNoticeTurnsTheSearchOn) {
    unlock_fixture();
    SecurityListView* view = open();
    EXPECT_FALSE(view->breach_on_notice()->isVisibleTo(view));
    ASSERT_TRUE(view->breach_off_notice()->isVisibleTo(view));
    const auto labels = [](QWidget* notice) {
        std::vector<std::string> texts;
        for (const QLabel* label : notice->findChildren<QLabel*>()) {
            // Labels without text are left out, so just the words are compared. The button's own
            // label is among them.
            if (!label->text().isEmpty()) {
                texts.push_back(label->text().toStdString());
            }
        }
        return texts;
    };
    EXPECT_EQ(labels(view->breach_off_notice()),
              (std::vector<std::string>{"Looking for leaked passwords is off.",
                                        "Turn it on to know when a password shows up in a "
                                        "breach. It never leaves the computer.",
                                        "Turn on"}));
    auto* turn_on = view->findChild<QAbstractButton*>("breach-check-on");
    ASSERT_NE(turn_on, nullptr);
    const int passes = runner_.passes;
    QTest::mouseClick(turn_on, Qt::LeftButton);
    settle();
    EXPECT_EQ(runner_.changes, 1);
    // At least one more pass is needed. How many more is left open.
    EXPECT_GT(runner_.passes, passes) << "a refresh follows the change";
    {
        // The setting is read from the store itself, so the test does not rely on what the notice
        // shows. The block releases the vault again before the test goes on.
        auto held = context_.globals().find<Session>()->vault->lock();
        ASSERT_TRUE(held);
        EXPECT_TRUE(vault::breach_check_enabled(held->store()));
    }
    EXPECT_TRUE(view->breach_on_notice()->isVisibleTo(view));
    EXPECT_FALSE(view->breach_off_notice()->isVisibleTo(view));
    EXPECT_EQ(labels(view->breach_on_notice()),
              std::vector<std::string>{"Looking for leaked passwords is on."});
    EXPECT_EQ(view->count_text()->text(), "4 items to review") << "no lookup starts here";
}

TEST_F(SecurityListViewTest, ListEntriesDuringAPassGiveOneMorePass) {
    unlock_fixture();
    SecurityListView* view = open();
    const int before = runner_.passes;
    // The first call starts a pass, which waits for the scheduler. The nine that follow are
    // remembered as one request, so 2 passes run and not 10.
    for (int i = 0; i < 10; ++i) {
        view->controller().set_list_entries(view_->record().entries);
    }
    settle();
    EXPECT_EQ(runner_.passes - before, 2);
    EXPECT_EQ(view->count_text()->text(), "4 items to review");
}

TEST_F(SecurityListViewTest, EscapeLeftAndBackClose) {
    unlock_fixture();
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Left}) {
        SCOPED_TRACE(key);
        // Each key closes the review, so it is opened again for the next one. The old pointer is
        // not used after the key press.
        SecurityListView* view = open();
        press(*view, key);
        EXPECT_EQ(shown(), nullptr);
        // Closing returns the focus to the search field, so the user can go on typing.
        EXPECT_EQ(view_->focusWidget(), view_->search_field());
    }
    SecurityListView* view = open();
    QTest::mouseClick(view->findChild<QWidget*>("security-back"), Qt::LeftButton);
    settle();
    EXPECT_EQ(shown(), nullptr);
}

TEST_F(SecurityListViewTest, QuickActionOpensTheReview) {
    unlock_fixture();
    // This way in is given no runner, so the pass runs on a worker and moving the fake scheduler
    // would not bring its result.
    generator::open_quick_view(*view_, context_, QuickAction::Security);
    ASSERT_NE(shown(), nullptr);
    // The real runner: the first pass answers from the pool.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown()->controller().model().has_result(); }, 5000));
    EXPECT_EQ(shown()->count_text()->text(), "4 items to review");
}

TEST_F(SecurityListViewTest, TimersRunWhileAWorkerWaitsForTheVault) {
    unlock_fixture();
    const Session* session = context_.globals().find<Session>();
    ASSERT_NE(session, nullptr);
    auto locked = session->vault->lock();
    ASSERT_TRUE(locked.has_value());
    // An optional, so that the lock can be released in the middle of the test by reset and not at
    // the end of the scope.
    std::optional<sync::SharedVault::Guard> guard(std::move(*locked));
    generator::open_quick_view(*view_, context_, QuickAction::Security);
    // The timer comes from a real scheduler and fires just when the main thread handles events. If
    // opening the review made the main thread wait for the vault, the tick would not arrive.
    framework::QtScheduler real;
    bool ticked = false;
    auto tick = real.after(10ms, view_.get(), [&] { ticked = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticked; }, 5000));
    // The vault is still held here, so the worker cannot have read anything. After the release
    // below, the same pass must finish.
    EXPECT_FALSE(shown()->controller().model().has_result());
    guard.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown()->controller().model().has_result(); }, 5000));
}

}  // namespace
}  // namespace vorlamen::command::security_list
