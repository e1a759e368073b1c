// A seeded random walk of the command window over a small vault: keys from the keymap, clicks
// and hovers on whatever is shown, typed searches, scope changes, trash and restore, moves, the
// child views opened and closed, time going by, the vault changed behind the window's back, and
// lock and unlock. Built with the sanitizers, any report ends the run; the seed and the last steps
// are printed first, so that `VORLAMEN_WALK_SEED` replays it.
//
//   VORLAMEN_WALK_SEED   the first seed (a number, or "random" for one from the clock)
//   VORLAMEN_WALK_SEEDS  how many seeds from there (default 3)
//   VORLAMEN_WALK_STEPS  steps per seed (default 400)
//
// Also here: the steps that once crashed the window, played one by one.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/actions/bindings.h"
#include "base/globals/globals.h"
#include "command/form/openers.h"
#include "command/list/list_globals.h"
#include "command/menus/command_menu_layer.h"
#include "command/testing/fake_fill_requester.h"
#include "command/window/command_window_view.h"
#include "design/menu.h"
#include "design/start_up.h"
#include "framework/application.h"
#include "framework/keymap.h"
#include "framework/testing/fake_scheduler.h"
#include "session/backup/backup_state.h"
#include "session/session.h"
#include "shared/requests/fill_requester.h"
#include "vault/store/items.h"
#include "vault/testing/sample_items.h"
#include "vault/testing/store_fixture.h"
#include "window/testing/fake_window_system.h"
#include "window/toast.h"
#include "window/window_animation.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace vorlamen::command {
namespace {

namespace vt = vault::testing;
using namespace std::chrono_literals;

// Actions that leave the command window for good or for another window: the walk stays in it.
bool leaves_the_window(std::string_view action) {
    if (action.starts_with("vorlamen::")) {
        action.remove_prefix(std::string_view("vorlamen::").size());
    }
    static constexpr std::string_view left_out[] = {
        "Quit",
        "OpenSettings",
        "CloseWindow",
        "settings_window::",
        "transfer_window::",
        "feedback_window::",
        "code_field::",
    };
    for (const std::string_view name : left_out) {
        if (action.starts_with(name)) {
            return true;
        }
    }
    return false;
}

std::optional<std::uint64_t> env_number(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    if (std::string_view(value) == "random") {
        return static_cast<std::uint64_t>(
            std::chrono::system_clock::now().time_since_epoch().count());
    }
    return std::strtoull(value, nullptr, 10);
}

// What the sanitizer's death callback prints: the seed and the last steps, kept as plain text.
struct WalkTrace {
    std::uint64_t seed = 0;
    std::deque<std::string> steps;
    std::size_t done = 0;

    void note(std::string step) {
        steps.push_back(std::move(step));
        if (steps.size() > 40) {
            steps.pop_front();
        }
        ++done;
    }
    void print() const {
        std::fprintf(stderr, "random walk: seed %llu died at step %zu; last steps:\n",
                     static_cast<unsigned long long>(seed), done);
        for (const std::string& step : steps) {
            std::fprintf(stderr, "  %s\n", step.c_str());
        }
        std::fflush(stderr);
    }
};

WalkTrace* live_trace = nullptr;

void print_live_trace() {
    if (live_trace != nullptr) {
        live_trace->print();
    }
}

// The command window with its real key bindings and form openers, over a vault of a few items
// of every kind: three match "House", one is in the trash. Each seed gets a fresh one.
class CommandWalkTest : public ::testing::Test {
  protected:
    void SetUp() override { open_window(); }
    void TearDown() override { close_window(); }

    void open_window() {
        scheduler_.emplace();
        context_.emplace(*framework::Application::instance(), *scheduler_);
        dir_.emplace();
        path_ = dir_->path() / "vault.sqlite";
        design::start_design(*context_);
        context_->globals().set(
            window::WindowSystemChoice{std::make_shared<window::testing::FakeWindowSystem>()});
        context_->globals().set(window::AnimationSetting{[] { return false; }});
        install_start_up_globals(*context_);
        install_session(*context_);
        install_page_request(*context_);
        backup::set_backup_state(*context_, backup::empty_backup_state());
        // A connected extension takes the fills, so that none opens the desktop's browser.
        context_->globals().set(details::FillRequesterGlobal{fills_});
        ASSERT_TRUE(context_->keymap().install(default_key_bindings()).has_value());
        view_.reset(CommandWindow::open(*context_, nullptr));
        form::install_item_form_openers(*view_, *context_);
        view_->resize(800, 540);
        view_->show();
        QApplication::setActiveWindow(view_.get());
        view_->search_field()->setFocus();

        vault::VaultStore store = vt::create_store(path_, account_);
        std::vector<vault::Item> items;
        items.push_back(vt::login_item("House alarm", "alarm-pw"));
        items.push_back(vt::note_item("House notes"));
        items.push_back(vt::login_item("House wifi", "wifi-pw", 2));
        items.push_back(vt::sample_login());
        items.push_back(vt::sample_secure_note());
        items.push_back(vt::sample_credit_card());
        items.push_back(vt::sample_identity());
        items.push_back(vt::sample_api_key());
        items.push_back(vt::sample_account());
        items.push_back(vt::note_item("Old house"));
        ids_.clear();
        for (const vault::Item& item : items) {
            ASSERT_TRUE(vault::save_item(store, item).has_value());
            ids_.push_back(item.id);
        }
        ASSERT_TRUE(vault::trash_item(store, ids_.back(), 5).has_value());
        open_session(*context_, std::move(store));
        view_->reload_vault_view();
        settle();
    }
    void close_window() {
        if (context_) {
            if (const auto* state = context_->globals().find<window::ToastState>()) {
                delete state->window.data();
            }
        }
        view_.reset();
        settle();
        context_.reset();
        scheduler_.reset();
        dir_.reset();
    }

    CommandWindow& record() { return view_->record(); }

    // Runs what the views queued, the deferred deletes among them, as the event loop would.
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    // The widget the keys go to: the focused one, else the window. Offscreen, a toast shown takes
    // the activation; the user's keys go to the command window all the same.
    QWidget* key_target() {
        if (view_->isVisible() && QApplication::activeWindow() != view_.get()) {
            QApplication::setActiveWindow(view_.get());
        }
        QWidget* focus = QApplication::focusWidget();
        return focus != nullptr && focus->isVisible() ? focus : view_.get();
    }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(key_target(), key, modifiers);
        settle();
    }

    void click(QWidget* widget, QPoint at = {}) {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier,
                          at.isNull() ? widget->rect().center() : at);
        settle();
    }

    // The shown widgets of every visible window of the program, the windows themselves left out.
    static std::vector<QWidget*> shown_widgets() {
        std::vector<QWidget*> shown;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->isVisible()) {
                continue;
            }
            for (QWidget* widget : window->findChildren<QWidget*>()) {
                if (widget->isVisible() && widget->width() > 0 && widget->height() > 0) {
                    shown.push_back(widget);
                }
            }
        }
        return shown;
    }

    // The rows of the open command menu in view that run something, top to bottom. They lie in
    // the menu's scrolled column, named "<menu id>:<item>".
    std::vector<QWidget*> menu_rows() {
        std::vector<QWidget*> rows;
        auto* box = static_cast<design::menu::MenuView*>(view_->menu_layer()->box());
        if (view_->menu_layer()->isHidden() || box == nullptr) {
            return rows;
        }
        const QString prefix = box->menu().id + u':';
        for (QWidget* row : box->findChildren<QWidget*>()) {
            if (row->objectName().startsWith(prefix) && row->isVisible() &&
                !row->visibleRegion().isEmpty() &&
                row->cursor().shape() == Qt::PointingHandCursor) {
                rows.push_back(row);
            }
        }
        std::sort(rows.begin(), rows.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
        return rows;
    }

    // One walk of `steps` steps from `seed`, on the window as it stands.
    void walk(std::uint64_t seed, std::size_t steps);

    std::optional<framework::testing::FakeScheduler> scheduler_;
    std::optional<framework::AppContext> context_;
    std::optional<vt::TempDir> dir_;
    std::filesystem::path path_;
    vt::TestAccount account_ = vt::make_account();
    std::vector<vault::ItemId> ids_;
    std::shared_ptr<testing::FakeFillRequester> fills_ =
        std::make_shared<testing::FakeFillRequester>();
    std::unique_ptr<CommandWindowView> view_;
};

void CommandWalkTest::walk(std::uint64_t seed, std::size_t steps) {
    std::mt19937_64 random(seed);
    const auto pick = [&random](std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
    };
    WalkTrace trace;
    trace.seed = seed;
    live_trace = &trace;

    std::vector<const framework::Binding*> keys;
    for (const framework::Binding& binding : context_->keymap().bindings()) {
        if (!leaves_the_window(binding.action->name())) {
            keys.push_back(&binding);
        }
    }
    static constexpr std::string_view typed[] = {"House", "h", "#", "$", "bank", "zz", " ", "ana"};

    for (std::size_t step = 0; step < steps; ++step) {
        // The walk goes on from whatever state the last step left: a locked vault is opened
        // again and a hidden window shown again, as the user would.
        if (context_->globals().find<Session>()->vault == nullptr) {
            trace.note("unlock");
            open_session(*context_, vt::open_unlocked(path_, account_));
            settle();
        }
        if (!view_->isVisible()) {
            trace.note("show");
            view_->show();
            QApplication::setActiveWindow(view_.get());
            settle();
        }
        const std::size_t roll = pick(100);
        if (roll < 35) {
            const framework::Binding& binding = *keys[pick(keys.size())];
            trace.note("key " + binding.keystroke.text() + " (" +
                       std::string(binding.action->name()) + ")");
            press(static_cast<Qt::Key>(binding.keystroke.key), binding.keystroke.modifiers);
        } else if (roll < 45) {
            const std::string_view text = typed[pick(std::size(typed))];
            QWidget* target = key_target();
            trace.note("type \"" + std::string(text) + "\" into " +
                       target->objectName().toStdString());
            if (pick(3) == 0) {
                QTest::keyClick(target, Qt::Key_Backspace);
            } else {
                QTest::keyClicks(target, QString::fromUtf8(text.data(), text.size()));
            }
            settle();
        } else if (roll < 75) {
            const std::vector<QWidget*> shown = shown_widgets();
            if (shown.empty()) {
                continue;
            }
            QWidget* widget = shown[pick(shown.size())];
            const QPoint at(static_cast<int>(pick(widget->width())),
                            static_cast<int>(pick(widget->height())));
            const bool twice = pick(6) == 0;
            trace.note(std::string(twice ? "double-click " : "click ") +
                       widget->metaObject()->className() + " \"" +
                       widget->objectName().toStdString() + "\" at " + std::to_string(at.x()) +
                       "," + std::to_string(at.y()));
            const QPointer<QWidget> guarded(widget);
            // A press may delete what it lands on (a row its render replaces): the release then
            // goes to the window, as the pointer's would.
            const QPointer<QWidget> window(widget->window());
            const QPoint in_window = widget->mapTo(widget->window(), at);
            QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, at);
            if (!guarded.isNull()) {
                QTest::mouseRelease(guarded, Qt::LeftButton, Qt::NoModifier, at);
            } else if (!window.isNull()) {
                QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, in_window);
            }
            if (twice && !guarded.isNull() && guarded->isVisible()) {
                QTest::mouseDClick(guarded, Qt::LeftButton, Qt::NoModifier, at);
            }
            settle();
        } else if (roll < 82) {
            const std::vector<QWidget*> shown = shown_widgets();
            if (shown.empty()) {
                continue;
            }
            QWidget* widget = shown[pick(shown.size())];
            trace.note(std::string("hover ") + widget->metaObject()->className() + " \"" +
                       widget->objectName().toStdString() + "\"");
            QTest::mouseMove(widget, widget->rect().center());
            settle();
        } else if (roll < 88) {
            // The scope menu, then one of its rows: the path to the trash and back.
            trace.note("scope menu");
            click(view_->header()->findChild<QWidget*>(QStringLiteral("scope")));
            {
                const std::vector<QWidget*> rows = menu_rows();
                if (!rows.empty()) {
                    QWidget* row = rows[pick(rows.size())];
                    trace.note("scope row at " + std::to_string(row->y()));
                    click(row);
                }
            }
        } else if (roll < 94) {
            const auto by = std::chrono::milliseconds(pick(3000));
            trace.note("wait " + std::to_string(by.count()) + " ms");
            scheduler_->advance(by);
            settle();
        } else {
            // The vault changes behind the window's back, as a sync round would change it.
            const vault::ItemId& id = ids_[pick(ids_.size())];
            const std::size_t change = pick(3);
            trace.note("vault change " + std::to_string(change));
            {
                auto guard = context_->globals().find<Session>()->vault->lock();
                ASSERT_TRUE(guard.has_value());
                if (change == 0) {
                    (void)vault::trash_item(guard->store(), id, 7);
                } else if (change == 1) {
                    (void)vault::restore_item(guard->store(), id);
                } else {
                    (void)vault::save_item(guard->store(),
                                           vt::note_item("House " + std::to_string(step)));
                }
            }
            notice_vault_change(*context_);
            settle();
        }
        if (HasFatalFailure()) {
            trace.print();
            live_trace = nullptr;
            return;
        }
    }
    live_trace = nullptr;
}

// The steps that once ended the program: a search, its one match moved to the trash, the trash
// chosen from the scope menu with the pointer, then the actions key.
TEST_F(CommandWalkTest, TheTrashScopeByThePointerThenTheActionsKey) {
    QTest::keyClicks(view_->search_field(), QStringLiteral("House alarm"));
    settle();
    press(Qt::Key_Delete);
    ASSERT_TRUE(record().trash_prompt.has_value());
    click(view_->trash_panel()->findChild<QAbstractButton*>(QStringLiteral("list-trash-confirm")));
    EXPECT_FALSE(record().trash_prompt.has_value());
    EXPECT_EQ(view_->list_view()->empty_text(), QStringLiteral("Nothing found."));

    click(view_->header()->findChild<QWidget*>(QStringLiteral("scope")));
    ASSERT_EQ(record().open_menu, CommandMenuKind::Scope);
    const std::vector<QWidget*> rows = menu_rows();
    ASSERT_FALSE(rows.empty());
    // The pointer comes to rest on the last row, "Trash", before it presses: the hover
    // highlights the row, which is built again.
    QTest::mouseMove(rows.back(), rows.back()->rect().center());
    settle();
    QWidget* trash = menu_rows().back();
    click(trash, trash->rect().center());
    EXPECT_EQ(record().scope, ListScope::Trash);
    EXPECT_FALSE(record().open_menu.has_value()) << "choosing a scope closes the menu";

    // The trash offers no item menu: the key changes nothing.
    press(Qt::Key_K, Qt::ControlModifier);
    EXPECT_FALSE(record().open_menu.has_value());
    // The pointer over every row of the scope menu, opened again, and away.
    click(view_->header()->findChild<QWidget*>(QStringLiteral("scope")));
    ASSERT_EQ(record().open_menu, CommandMenuKind::Scope);
    for (std::size_t i = 0; i < menu_rows().size(); ++i) {
        QWidget* row = menu_rows()[i];
        QTest::mouseMove(row, row->rect().center());
        settle();
        EXPECT_EQ(record().menu_highlight, i);
    }
    press(Qt::Key_Escape);
    EXPECT_FALSE(record().open_menu.has_value());
}

// Seeds whose walk once ended under the sanitizers, replayed to the step past the fault.
TEST_F(CommandWalkTest, SeedsThatOnceFoundAFaultRunClean) {
    const struct {
        std::uint64_t seed;
        std::size_t steps;
        const char* fault;
    } cases[] = {
        {5002, 300, "the details' trash card deleted while Qt hid the layer around it"},
        {8, 2000, "a details row deleted twice, its deletion rendering the page again"},
        {3000, 1030, "a press on the review's rows read a row its own selection had freed"},
        {95, 1460, "a press on the hashtag pill focused the input closed and deleted before"},
        {9005, 1893, "the same, by another path to a hashtag input opened again"},
        {1798605250315507436, 2000,
         "the tag picker built again under a resting pointer, a leave moving its highlight back"},
        {1798605252754830834, 1848,
         "the delete-for-good panel deleted twice, its deletion refreshing the window"},
        {1798605251686720655, 2000, "a child view read by a refresh while its removal deleted it"},
        {1798607070540897589, 1357, "a press on a details row whose render deleted the row"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        walk(c.seed, c.steps);
        if (HasFatalFailure()) {
            return;
        }
        close_window();
        open_window();
    }
}

TEST_F(CommandWalkTest, RandomWalkRunsClean) {
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_set_death_callback(print_live_trace);
#endif
    // The program's own fatal errors end in abort.
    std::signal(SIGABRT, [](int) { print_live_trace(); });
    const std::uint64_t first = env_number("VORLAMEN_WALK_SEED").value_or(91);
    const std::uint64_t seeds = env_number("VORLAMEN_WALK_SEEDS").value_or(3);
    const std::uint64_t steps = env_number("VORLAMEN_WALK_STEPS").value_or(400);
    for (std::uint64_t seed = first; seed < first + seeds; ++seed) {
        std::printf("random walk: seed %llu, %llu steps\n", static_cast<unsigned long long>(seed),
                    static_cast<unsigned long long>(steps));
        std::fflush(stdout);
        SCOPED_TRACE("seed " + std::to_string(seed));
        if (seed != first) {
            close_window();
            open_window();
        }
        walk(seed, steps);
        if (HasFatalFailure()) {
            return;
        }
    }
}

}  // namespace
}  // namespace vorlamen::command
