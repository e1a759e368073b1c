/*
 * Drives the settings window with real clicks and keys and checks what comes out of it: the
 * widgets, the saved file, and the globals the rest of the program reads. The fixture builds a
 * context on a temporary folder, with hooks that record update checks and restarts instead of
 * doing them. Tests open the window through the fixture, find widgets by object name, and look
 * them up again after a change. Where a change closes a window or menu, pending events are handled
 * before the result is checked. A blocked temporary file stands for a failed save.
 */
#include "settings/window/settings_window.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/accounts.h"
#include "account/usage_events.h"
#include "app/menu_actions.h"
#include "app/menu_bar.h"
#include "app/shell.h"
#include "base/actions/actions.h"
#include "base/actions/bindings.h"
#include "base/entry/crash_reports.h"
#include "base/entry/open_at_login.h"
#include "base/globals/globals.h"
#include "base/globals/standard_frame.h"
#include "base/i18n/translate.h"
#include "base/i18n/ui_language.h"
#include "base/prefs/prefs.h"
#include "base/update_phase.h"
#include "design/kit/button.h"
#include "design/menu.h"
#include "design/palette.h"
#include "design/start_up.h"
#include "design/switch.h"
#include "design/tracked_text.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "platform/testing/scoped_environment.h"
#include "session/session.h"
#include "settings/window/about_page.h"
#include "settings/window/controls.h"
#include "settings/window/frame.h"
#include "settings/window/page_body.h"
#include "shared/requests/app_requests.h"
#include "sync/account/account_service.h"
#include "sync/testing/memory_sealer.h"
#include "tests/account/unlock/fake_protector.h"
#include "vault/security/security_state.h"
#include "vault/testing/store_fixture.h"
#include "vault/web/url.h"

namespace vorlamen::settings {
namespace {

framework::Application& app() {
    // The cast is unchecked: the application object must exist and be a framework::Application
    // before a test of this file starts.
    return *static_cast<framework::Application*>(QCoreApplication::instance());
}

// Gives each test its own folder, context and start-up globals. Windows belong to the test that
// opened them and are deleted in TearDown, as is the window to return to.
class SettingsWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X's in place with the name it made.
        char pattern[] = "/tmp/settings-window-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // The environment must point into the temporary folder before the start-up globals are
        // installed, so that the preferences are read from and written to settings_file() and not
        // the user's own.
        environment_.set("VORLAMEN_APP_DATA_DIR", dir_.string())
            .set("XDG_CONFIG_HOME", (dir_ / "config").string());
        i18n::apply_ui_language("en");
        context_ = std::make_unique<framework::AppContext>(app());
        ASSERT_TRUE(context_->keymap().install(default_key_bindings()));
        design::start_design(*context_);
        install_start_up_globals(*context_);
        install_session(*context_);
        shell::ShellHooks hooks;
        hooks.check_for_updates = [this](framework::AppContext&) { ++checks_; };
        hooks.restart_into_update = [this](framework::AppContext&, bool hidden) {
            restarts_.push_back(hidden);
        };
        // Copies two of the hooks, so it has to run before the whole struct is moved into the
        // globals just below.
        context_->globals().set(requests::AppRequests{
            hooks.check_for_updates, hooks.restart_into_update, &shell::rebuild_menus, {}, {}});
        context_->globals().set(std::move(hooks));
        // These two switches live outside the context, and a test that turns them off would
        // otherwise pass that state on to the next.
        set_usage_events_enabled(true);
        crash_reports_allowed.store(true);
    }

    void TearDown() override {
        // windows() returns a list of its own, so deleting a window doesn't disturb the loop. The
        // windows go before the context they were opened on.
        for (SettingsWindow* window : windows()) {
            delete window;
        }
        // Null in tests that set no such window, or when it was already destroyed; both make this
        // a no-op.
        delete return_to_.data();
        context_.reset();
        i18n::apply_ui_language("en");
        std::filesystem::remove_all(dir_);
    }

    [[nodiscard]] std::filesystem::path settings_file() const { return dir_ / "settings.json"; }

    // Counts hidden windows too, since Qt lists top-level widgets whether shown or not. A closed
    // window stays in the result until it is really destroyed.
    [[nodiscard]] std::vector<SettingsWindow*> windows() const {
        std::vector<SettingsWindow*> found;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* window = qobject_cast<SettingsWindow*>(widget)) {
                found.push_back(window);
            }
        }
        return found;
    }

    // Opens the window or brings up the one already there. An empty name picks no page: a new
    // window then shows General, an open one stays where it is.
    SettingsWindow& open(std::string_view page = {}) {
        open_settings_page(*context_, return_to_, page);
        const auto* view = context_->globals().find<OpenSettingsView>();
        EXPECT_NE(view, nullptr);
        EXPECT_NE(view->view.data(), nullptr);
        return *view->view;
    }

    template <class T = QWidget>
    T* element(SettingsWindow& window, const char* id) {
        for (T* found : window.findChildren<T*>(QString::fromUtf8(id))) {
            // Tests visibility relative to the window, so widgets are found even if the window
            // itself isn't on screen, while hidden widgets with the same name are passed over.
            if (found->isVisibleTo(&window)) {
                return found;
            }
        }
        return nullptr;
    }

    void click(QWidget* widget) {
        // Ends only this helper: the test records a fatal failure but carries on after the click.
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }

    // The hint under the row holding `control_id`.
    const RowHint* hint_of(SettingsWindow& window, const char* control_id) {
        QWidget* control = element(window, control_id);
        // Climbs from the control to its closest OptionRow. Null comes back when the control isn't
        // shown or sits in no such row.
        for (QWidget* at = control; at != nullptr; at = at->parentWidget()) {
            if (auto* row = qobject_cast<OptionRow*>(at)) {
                return &row->hint();
            }
        }
        return nullptr;
    }

    // Reads the file again on every call, so tests see what reached the disk and not what the
    // window holds in memory.
    [[nodiscard]] Prefs saved() const { return load_prefs(settings_file()); }

    [[nodiscard]] std::string file_bytes(const std::filesystem::path& path) const {
        std::ifstream in(path, std::ios::binary);
        // A file that can't be read gives an empty string, without a failure.
        return {std::istreambuf_iterator<char>(in), {}};
    }

    [[nodiscard]] QString button_label(SettingsWindow& window, const char* id) {
        auto* button = element<SettingsMenuButton>(window, id);
        // A missing button gives an empty label, so the caller's comparison fails with a readable
        // message.
        return button != nullptr ? button->label() : QString();
    }

    void open_vault() {
        // The counter gives each store a file of its own, vault-1.sqlite and then vault-2.sqlite,
        // so a test can lock one vault and open another.
        const std::string name = "vault-" + std::to_string(++vaults_) + ".sqlite";
        open_session(*context_,
                     vault::testing::create_store(dir_ / name, vault::testing::make_account()));
    }

    std::filesystem::path dir_;
    platform::testing::ScopedEnvironment environment_;
    std::unique_ptr<framework::AppContext> context_;
    // A QPointer, as this window may be destroyed during the test and must then read as null.
    QPointer<QWidget> return_to_;
    int checks_ = 0;
    int vaults_ = 0;
    std::vector<bool> restarts_;
};

TEST_F(SettingsWindowTest, OpensOneWindowWithTheSystemFrame) {
    SettingsWindow& window = open();
    // The fixture came in by the page function; this second way of opening must find the same
    // window.
    open_settings_window(*context_, nullptr);
    ASSERT_EQ(windows().size(), 1u);
    EXPECT_EQ(windows().front(), &window);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Vorlamen"));
    const QSize display = QGuiApplication::primaryScreen()->size();
    // The preferred size is cut to the display: on one of 800x600 the window would be 800x600, not
    // 955x827.
    EXPECT_EQ(window.size(),
              QSize(std::min(955, display.width()), std::min(827, display.height())));
    EXPECT_EQ(window.minimumSize(), QSize(640, 420));
    EXPECT_TRUE(is_standard_frame_window(&window));
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(context_->globals().find<OpenWindow>()->window, &window);
    EXPECT_EQ(window.state().page, SettingsPage::General);
}

TEST_F(SettingsWindowTest, NamedPagesSwitchAndOtherNamesKeepThePage) {
    SettingsWindow& window = open("security");
    EXPECT_EQ(window.state().page, SettingsPage::Security);
    // Starts from the bottom so that the first row shows the scroll position being put back to 0
    // when a page is asked for by name.
    window.body()->verticalScrollBar()->setValue(window.body()->verticalScrollBar()->maximum());
    // The rows build on each other: "nope" and the empty name expect Devices only because the rows
    // before them chose it. The upper-case row shows that case is ignored.
    const struct {
        const char* name;
        SettingsPage page;
    } rows[] = {
        {"devices", SettingsPage::Devices}, {"DEVICES", SettingsPage::Devices},
        {"nope", SettingsPage::Devices},    {"", SettingsPage::Devices},
        {"about", SettingsPage::About},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        open_settings_page(*context_, nullptr, row.name);
        EXPECT_EQ(window.state().page, row.page);
        EXPECT_EQ(window.body()->verticalScrollBar()->value(), 0);
        EXPECT_EQ(windows().size(), 1u);
    }
}

TEST_F(SettingsWindowTest, TheNavigationListsTheSevenPagesAndSelects) {
    SettingsWindow& window = open();
    const char* ids[] = {"section-general", "section-autofill", "section-security",
                         "section-account", "section-space",    "section-devices",
                         "section-about"};
    const char* labels[] = {"General", "AutoFill", "Security", "Account",
                            "Space",   "Devices",  "About"};
    // Below zero, so that a first item at the very top still passes; the later ones must each sit
    // lower than the one before.
    int last_y = -1;
    for (std::size_t i = 0; i < std::size(ids); ++i) {
        SCOPED_TRACE(ids[i]);
        auto* item = element<NavItem>(window, ids[i]);
        ASSERT_NE(item, nullptr);
        EXPECT_GT(item->y(), last_y);
        last_y = item->y();
        EXPECT_EQ(item->text(), QString::fromUtf8(labels[i]));
        EXPECT_EQ(item->current(), i == 0);
        EXPECT_EQ(item->label_style().weight, i == 0 ? 500 : 400);
    }
    // Opens a menu first, to show that choosing a section closes it as well.
    window.menu_key_action(menu_key(MenuKind::Language));
    click(element(window, "section-about"));
    EXPECT_EQ(window.state().page, SettingsPage::About);
    EXPECT_EQ(window.state().open_menu, std::nullopt);
    EXPECT_TRUE(element<NavItem>(window, "section-about")->current());
    EXPECT_EQ(element<NavItem>(window, "section-about")->label_style().weight, 500);
    EXPECT_FALSE(element<NavItem>(window, "section-general")->current());
    EXPECT_EQ(element<design::TextLabel>(window, "page-title")->text(), QStringLiteral("About"));
}

TEST_F(SettingsWindowTest, SwitchesSaveAndTakeEffect) {
    SettingsWindow& window = open("security");
    // This setting is on by default, so one click turns it off on the disk, in the globals and on
    // the switch.
    click(element(window, "clear-clipboard"));
    EXPECT_FALSE(saved().clear_clipboard);
    EXPECT_FALSE(clears_clipboard(context_->globals()));
    EXPECT_FALSE(element<QAbstractButton>(window, "clear-clipboard")->isChecked());

    window.save_lock_after(LockAfter::ThirtyMinutes);
    click(element(window, "lock-with-computer"));
    EXPECT_FALSE(saved().lock_with_computer);
    const LockPolicy* policy = context_->globals().find<LockPolicy>();
    ASSERT_NE(policy, nullptr);
    // The half hour was saved before the switch was clicked; still finding 1800 seconds shows that
    // the switch's save keeps the other lock setting.
    EXPECT_EQ(policy->idle_timeout, std::chrono::nanoseconds(std::chrono::seconds(1800)));
    EXPECT_FALSE(policy->lock_with_computer);

    // element() finds visible widgets, so the page holding the switches must be selected first.
    window.select_page(SettingsPage::General);
    click(element(window, "usage-analytics"));
    click(element(window, "crash-reports"));
    EXPECT_FALSE(usage_events_enabled());
    EXPECT_FALSE(crash_reports_allowed.load());
    EXPECT_FALSE(saved().usage_analytics);
    EXPECT_FALSE(saved().crash_reports);

    window.select_page(SettingsPage::About);
    click(element(window, "automatic-updates"));
    click(element(window, "beta-updates"));
    EXPECT_FALSE(saved().automatic_updates);
    // Beta updates start off, unlike automatic updates, so the same single click turns them on.
    EXPECT_TRUE(saved().beta_updates);
    EXPECT_TRUE(element<QAbstractButton>(window, "beta-updates")->isChecked());
}

TEST_F(SettingsWindowTest, OpenAtLoginLeavesTheSettingsFileAsItWas) {
    Prefs prefs;
    prefs.open_at_login_set = false;
    ASSERT_TRUE(save_prefs(prefs, settings_file()));
    // Taken before the window opens, so the comparison at the end covers the opening as well as
    // the two clicks.
    const std::string before = file_bytes(settings_file());
    SettingsWindow& window = open();
    ASSERT_FALSE(window.state().open_at_login);
    click(element(window, "open-at-login"));
    EXPECT_TRUE(open_at_login_enabled());
    // The state lives in a login entry on the disk, which the first click makes; the settings file
    // has no part in it.
    EXPECT_TRUE(std::filesystem::exists(*open_at_login_entry_path()));
    EXPECT_TRUE(element<QAbstractButton>(window, "open-at-login")->isChecked());
    click(element(window, "open-at-login"));
    EXPECT_FALSE(open_at_login_enabled());
    EXPECT_EQ(file_bytes(settings_file()), before);
}

TEST_F(SettingsWindowTest, TheLockAfterMenuSavesTheChoice) {
    SettingsWindow& window = open("security");
    click(element(window, "lock-after"));
    auto* menu = element<design::menu::MenuView>(window, "lock-after-menu");
    ASSERT_NE(menu, nullptr);
    std::vector<QString> labels;
    for (const auto& entry : menu->menu().entries) {
        labels.push_back(std::get<design::menu::MenuItem>(entry).label);
    }
    EXPECT_EQ(labels, (std::vector<QString>{"1 minute", "5 minutes", "10 minutes", "30 minutes",
                                            "1 hour", "4 hours", "Never"}));
    EXPECT_NE(element(window, "lock-after-menu:5"), nullptr);
    // An entry's id is the menu's id with a zero-based index: 5 is the sixth label, "4 hours",
    // which becomes 4 * 3600 = 14400 seconds in the policy.
    click(element(window, "lock-after-menu:5"));
    QCoreApplication::processEvents();
    EXPECT_EQ(window.state().open_menu, std::nullopt);
    EXPECT_EQ(element(window, "lock-after-menu"), nullptr);
    // Matches the raw text, so renaming the stored value fails here even if saving and loading
    // still agree with each other.
    EXPECT_NE(file_bytes(settings_file()).find("\"fourHours\""), std::string::npos);
    EXPECT_EQ(context_->globals().find<LockPolicy>()->idle_timeout,
              std::chrono::nanoseconds(std::chrono::seconds(14400)));
    EXPECT_EQ(button_label(window, "lock-after"), QStringLiteral("4 hours"));

    window.save_lock_after(LockAfter::Never);
    // Never is an absent timeout, not a very long one, so readers of the policy must handle the
    // empty case.
    EXPECT_EQ(context_->globals().find<LockPolicy>()->idle_timeout, std::nullopt);
    EXPECT_EQ(button_label(window, "lock-after"), QStringLiteral("Never"));
}

// The quick unlock's interval shows only where the protector has an enrolment.
TEST_F(SettingsWindowTest, ThePasswordEveryRowNeedsAnEnrolment) {
    for (const bool enrolled : {false, true}) {
        SCOPED_TRACE(enrolled);
        auto protector = std::make_shared<vorlamen::testing::FakeProtector>();
        if (!enrolled) {
            // The fake protector comes with an enrolment; clearing it makes the case without one.
            protector->enrolled.reset();
        }
        auto api = sync::ApiClient::create(*vault::parse_url("http://127.0.0.1:9/"), std::nullopt);
        ASSERT_TRUE(api.has_value());
        // A folder for each pass, so that nothing the first service wrote is found by the second.
        const std::filesystem::path folder = dir_ / (enrolled ? "enrolled" : "none");
        std::filesystem::create_directories(folder);
        auto service = sync::AccountService::create(
            {*api, folder, std::make_shared<sync::testing::MemorySealer>(), protector});
        ASSERT_TRUE(service.has_value());
        // Has to be in place before the window opens, because the Security page decides from it
        // whether to show the row.
        context_->globals().set(Accounts{*service});

        SettingsWindow& window = open("security");
        EXPECT_EQ(element(window, "password-every") != nullptr, enrolled);
        if (!enrolled) {
            // Without this the next open() would reuse the window of the first pass instead of
            // building one for the new service.
            delete &window;
            continue;
        }
        EXPECT_EQ(button_label(window, "password-every"), QStringLiteral("Every 14 days"));
        QWidget* button = element(window, "password-every");
        const OptionRow* row = nullptr;
        for (QWidget* at = button; at != nullptr && row == nullptr; at = at->parentWidget()) {
            row = qobject_cast<OptionRow*>(at);
        }
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->title(), QStringLiteral("Ask for the master password"));
        EXPECT_EQ(row->hint().text,
                  "Quick unlock stops after this long until the master password is typed.");

        click(button);
        auto* menu = element<design::menu::MenuView>(window, "password-every-menu");
        ASSERT_NE(menu, nullptr);
        std::vector<QString> labels;
        for (const auto& entry : menu->menu().entries) {
            labels.push_back(std::get<design::menu::MenuItem>(entry).label);
        }
        EXPECT_EQ(labels, (std::vector<QString>{"Every 7 days", "Every 14 days", "Every 30 days"}));
        click(element(window, "password-every-menu:2"));
        QCoreApplication::processEvents();
        EXPECT_EQ(window.state().open_menu, std::nullopt);
        // This preference is read back from the service's own settings path, which lies in the
        // pass's folder, not from the fixture's settings_file().
        EXPECT_EQ(load_prefs((*service)->settings_path()).password_every, PasswordEvery::Month);
        // The running quick unlock takes the new period at once: 30 days * 86400 = 2592000
        // seconds, and below 7 * 86400 = 604800.
        EXPECT_EQ((*service)->quick_unlock().period(), 2592000u);
        EXPECT_EQ(button_label(window, "password-every"), QStringLiteral("Every 30 days"));

        window.choose_password_every(PasswordEvery::Week);
        EXPECT_EQ((*service)->quick_unlock().period(), 604800u);
        EXPECT_EQ(button_label(window, "password-every"), QStringLiteral("Every 7 days"));
    }
}

TEST_F(SettingsWindowTest, AFailedSaveShowsUnderThatSwitchOnly) {
    SettingsWindow& window = open("security");
    // A directory in the place of the temporary file makes the save fail, as the new settings
    // can't be written there before they replace the old ones.
    std::filesystem::create_directory(dir_ / "settings.tmp");
    ::testing::internal::CaptureStderr();
    click(element(window, "clear-clipboard"));
    const std::string log = ::testing::internal::GetCapturedStderr();
    // Finding the text at position 0 means the log starts with it; the reason that follows is left
    // open.
    EXPECT_EQ(log.rfind("vorlamen: could not save the settings: ", 0), 0u) << log;
    // The switch shows the value that still holds, on, and not the one that couldn't be saved.
    EXPECT_TRUE(element<QAbstractButton>(window, "clear-clipboard")->isChecked());
    EXPECT_EQ(*hint_of(window, "clear-clipboard"),
              (RowHint{RowHint::Kind::Failure, "Couldn't change it. Try again."}));
    EXPECT_EQ(hint_of(window, "lock-with-computer")->kind, RowHint::Kind::Hint);
    EXPECT_EQ(hint_of(window, "lock-after")->text,
              i18n::translate("settingsWindow.lockAfterHintPassword"));

    ::testing::internal::CaptureStderr();
    window.save_lock_after(LockAfter::FiveMinutes);
    (void)::testing::internal::GetCapturedStderr();
    // A menu choice that can't be saved falls back to the old label, and its row keeps the normal
    // hint: the failure text is for the switches.
    EXPECT_EQ(button_label(window, "lock-after"), QStringLiteral("1 hour"));
    EXPECT_EQ(hint_of(window, "lock-after")->kind, RowHint::Kind::Hint);

    // With the directory gone saves work again, and the next successful one, though of another
    // switch, clears the failure under the first.
    std::filesystem::remove(dir_ / "settings.tmp");
    click(element(window, "lock-with-computer"));
    EXPECT_EQ(hint_of(window, "clear-clipboard")->kind, RowHint::Kind::Hint);
    EXPECT_EQ(hint_of(window, "clear-clipboard")->text, clear_clipboard_hint());
}

TEST_F(SettingsWindowTest, TheFailureTextIsInTheErrorColour) {
    SettingsWindow& window = open("security");
    std::filesystem::create_directory(dir_ / "settings.tmp");
    ::testing::internal::CaptureStderr();
    click(element(window, "clear-clipboard"));
    (void)::testing::internal::GetCapturedStderr();
    QWidget* control = element(window, "clear-clipboard");
    OptionRow* row = nullptr;
    for (QWidget* at = control; at != nullptr && row == nullptr; at = at->parentWidget()) {
        row = qobject_cast<OptionRow*>(at);
    }
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->hint().text, "Couldn't change it. Try again.");
    // Compared with the palette in the globals rather than a fixed colour, so a change of the
    // theme's values doesn't break the test.
    EXPECT_EQ(row->hint_text_style().color, design::palette::palette(context_->globals()).error);
}

TEST_F(SettingsWindowTest, TheBreachCheckNeedsTheOpenVault) {
    SettingsWindow& locked_window = open("security");
    EXPECT_FALSE(element<QAbstractButton>(locked_window, "breach-check")->isEnabled());
    // The first window was opened without a vault. It is closed and its events handled before a
    // vault opens, so that the second one starts fresh.
    locked_window.close();
    QCoreApplication::processEvents();

    open_vault();
    SettingsWindow& window = open("security");
    auto* breach = element<QAbstractButton>(window, "breach-check");
    ASSERT_TRUE(breach->isEnabled());
    int notices = 0;
    auto watched = context_->globals().observe<Session>([&](const Session&) { ++notices; });
    click(breach);
    EXPECT_TRUE(element<QAbstractButton>(window, "breach-check")->isChecked());
    // One click must tell the session's observers exactly once; a second notice would mean the
    // change was published twice.
    EXPECT_EQ(notices, 1);
    // The store is reached through the vault's guard. Loading from it shows that this setting is
    // kept in the vault, unlike the other switches, which go to the settings file.
    auto guard = context_->globals().find<Session>()->vault->lock();
    ASSERT_TRUE(guard);
    EXPECT_TRUE(vault::SecurityState::load(guard->store()).breach_check);
}

TEST_F(SettingsWindowTest, LanguageRetranslatesTheWindow) {
    SettingsWindow& window = open();
    click(element(window, "language"));
    ASSERT_NE(element(window, "language-menu"), nullptr);
    // The entries are the system's language at 0, Portuguese at 1 and English at 2.
    click(element(window, "language-menu:1"));
    QCoreApplication::processEvents();
    EXPECT_EQ(saved().language, std::optional<std::string>("pt-BR"));
    EXPECT_EQ(i18n::current_locale(), "pt-BR");
    EXPECT_EQ(element<NavItem>(window, "section-general")->text(), QStringLiteral("Geral"));
    EXPECT_EQ(element<design::TextLabel>(window, "page-title")->text(), QStringLiteral("Geral"));
    EXPECT_EQ(button_label(window, "language"), QStringLiteral("Português (Brasil)"));
    EXPECT_EQ(hint_of(window, "open-at-login")->text,
              "O Vorlamen abre quando você entra na sessão.");

    // The menu bar was built again in Portuguese, and again in English after the next choice.
    const auto menu_titles = [this] {
        std::vector<QString> titles;
        const auto* installed = context_->globals().find<shell::InstalledMenuBar>();
        if (installed != nullptr && installed->bar) {
            for (QAction* menu : installed->bar->actions()) {
                titles.push_back(menu->text());
            }
        }
        return titles;
    };
    const std::vector<QString> portuguese = menu_titles();
    EXPECT_FALSE(portuguese.empty());
    click(element(window, "language"));
    click(element(window, "language-menu:2"));
    QCoreApplication::processEvents();
    EXPECT_EQ(element<NavItem>(window, "section-general")->text(), QStringLiteral("General"));
    // Only a difference is asked for, so the test doesn't depend on the wording of the menus.
    EXPECT_NE(menu_titles(), portuguese);

    click(element(window, "language"));
    click(element(window, "language-menu:0"));
    QCoreApplication::processEvents();
    EXPECT_EQ(saved().language, std::nullopt);
    // Following the system may lead to either language on the machine running the test, so the
    // expected label is translated in whatever locale is now current.
    EXPECT_EQ(button_label(window, "language"),
              QString::fromStdString(i18n::translate("settings.languageSystem")));
}

TEST_F(SettingsWindowTest, AfterALanguageSwitchTheWindowOpensAgainWithTheSystemFrame) {
    SettingsWindow& first = open();
    click(element(first, "language"));
    click(element(first, "language-menu:1"));
    QCoreApplication::processEvents();
    ASSERT_EQ(i18n::current_locale(), "pt-BR");
    first.close();
    // Delivers the pending deletion directly. Until then the closed window would still be listed
    // and open() might find it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(windows().empty());

    // A window built from nothing has to take the language from the current locale, as no switch
    // happens while it is open.
    SettingsWindow& again = open();
    again.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(is_standard_frame_window(&again));
    EXPECT_FALSE(again.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(element<NavItem>(again, "section-general")->text(), QStringLiteral("Geral"));
}

TEST_F(SettingsWindowTest, OneMenuIsOpenAtATime) {
    SettingsWindow& window = open("security");
    click(element(window, "lock-after"));
    EXPECT_NE(element(window, "lock-after-menu"), nullptr);
    // A click on the button of an open menu closes it and doesn't open it again.
    click(element(window, "lock-after"));
    QCoreApplication::processEvents();
    EXPECT_EQ(window.state().open_menu, std::nullopt);
    EXPECT_EQ(element(window, "lock-after-menu"), nullptr);

    click(element(window, "lock-after"));
    // Press and release are sent apart, to a label that does nothing with them, so what closes the
    // menu is the press outside it.
    QTest::mousePress(element(window, "page-title"), Qt::LeftButton);
    QTest::mouseRelease(element(window, "page-title"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.state().open_menu, std::nullopt) << "a press outside closes it";

    click(element(window, "lock-after"));
    auto* menu = element<design::menu::MenuView>(window, "lock-after-menu");
    // The hover callback is called directly with entry 2, first entering and then leaving, so the
    // test doesn't depend on where the pointer is.
    ASSERT_NE(menu, nullptr);
    (*menu->menu().on_hover)(2, true);
    (*menu->menu().on_hover)(2, false);
    EXPECT_EQ(window.state().menu_highlight, 2u) << "leaving keeps the highlight";
    // The view is looked up again, since a change of the highlight may have replaced the one found
    // before.
    EXPECT_EQ(element<design::menu::MenuView>(window, "lock-after-menu")->menu().selected, 2u);
}

TEST_F(SettingsWindowTest, EscapeClosesTheMenuThenTheWindow) {
    // A QPointer turns null when the window is destroyed, which is how the test sees that it
    // closed.
    QPointer<SettingsWindow> window = &open("security");
    window->activateWindow();
    click(element(*window, "lock-after"));
    QTest::keyClick(window.data(), Qt::Key_Escape);
    // The first Escape is used up by the menu, so the window has to stay open; the second finds no
    // menu and closes it.
    EXPECT_EQ(window->state().open_menu, std::nullopt);
    EXPECT_TRUE(window->isVisible());
    QTest::keyClick(window.data(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(context_->globals().find<OpenWindow>()->window, nullptr);

    window = &open("security");
    click(element(*window, "lock-after"));
    // Ctrl+W, unlike Escape, closes the window in one press even while a menu is open.
    QTest::keyClick(window.data(), Qt::Key_W, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.isNull());
}

TEST_F(SettingsWindowTest, TheAboutPageFollowsTheUpdatePhase) {
    SettingsWindow& window = open("about");
    // Reads the hint anew each time, as the rows change with the phase. It needs the check button
    // on the page, so it can't be used in the Ready phase.
    const auto status = [&] { return *hint_of(window, "check-for-updates"); };
    const auto check_enabled = [&] {
        return element<QAbstractButton>(window, "check-for-updates")->isEnabled();
    };
    // No Updates value is in the globals yet, which the page takes as a development build.
    EXPECT_EQ(status().text, "Development builds don't update themselves.");
    EXPECT_FALSE(check_enabled());

    // The page follows the global at once: the new hint and button state are read without handling
    // events in between.
    context_->globals().set(Updates{UpdatePhase::Idle, std::nullopt});
    EXPECT_EQ(status().kind, RowHint::Kind::None);
    EXPECT_TRUE(check_enabled());
    click(element(window, "check-for-updates"));
    EXPECT_EQ(checks_, 1);

    context_->globals().set(Updates{UpdatePhase::Installing, "1.2.3"});
    EXPECT_EQ(status().text, "Installing version 1.2.3…");
    EXPECT_FALSE(check_enabled());

    context_->globals().set(Updates{UpdatePhase::Ready, "1.2.3"});
    EXPECT_EQ(*hint_of(window, "restart-to-update"),
              (RowHint{RowHint::Kind::Hint, "Version 1.2.3 is ready to install."}));
    // Ready puts the restart button in the place of the check button, so the two are never shown
    // together here.
    EXPECT_EQ(element(window, "check-for-updates"), nullptr);
    click(element(window, "restart-to-update"));
    // The recorded value is the hidden flag: a restart asked for from the page isn't hidden.
    EXPECT_EQ(restarts_, std::vector<bool>{false});

    // A click after the phase left Ready does nothing.
    restart_if_ready(*context_);
    context_->globals().set(Updates{UpdatePhase::Failed, std::nullopt});
    restart_if_ready(*context_);
    // The call made while still Ready added the second entry; the one after the phase became
    // Failed added none.
    EXPECT_EQ(restarts_, (std::vector<bool>{false, false}));
    QCoreApplication::processEvents();
    EXPECT_TRUE(check_enabled());
    EXPECT_EQ(status().text, "Couldn't update. Vorlamen will try again later.");

    auto* version = element<design::TextLabel>(window, "version");
    EXPECT_EQ(version->text(), QStringLiteral("0.9.0"));
    EXPECT_EQ(version->style().family, QStringLiteral("JetBrains Mono"));
}

TEST_F(SettingsWindowTest, LockingClosesTheWindowAndBringsNothingBack) {
    open_vault();
    // The test never shows this widget itself, so if it is visible later, closing the settings
    // window brought it up. TearDown deletes it through return_to_.
    auto* command = new QWidget;
    command->setAttribute(Qt::WA_DeleteOnClose);
    note_app_window(command);
    return_to_ = command;
    QPointer<SettingsWindow> window = &open();
    lock_vault(*context_);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.isNull());
    // Locking closes the settings window too, but must not bring the command window back as an
    // ordinary close does.
    EXPECT_FALSE(command->isVisible());

    open_vault();
    window = &open();
    window->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(command->isVisible()) << "closed while unlocked: the command window comes back";
}

TEST_F(SettingsWindowTest, TheApplicationsActionsOpenOneWindow) {
    // Starts from the hooks already installed and adds two, so the recording ones from SetUp
    // survive when the struct is written back.
    shell::ShellHooks hooks = shell::shell_hooks(context_->globals());
    hooks.open_settings_window = [](framework::AppContext& context, QWidget* command_window) {
        open_settings_window(context, command_window);
    };
    hooks.open_settings_page = [](framework::AppContext& context, QWidget* command_window,
                                  std::string_view page) {
        open_settings_page(context, command_window, page);
    };
    context_->globals().set(std::move(hooks));
    shell::install_app_action_handlers(*context_);
    open_vault();
    EXPECT_TRUE(context_->keys().dispatch(OpenSettings{}, nullptr));
    // The second dispatch must find the open window; About then only changes the page of that same
    // window.
    EXPECT_TRUE(context_->keys().dispatch(OpenSettings{}, nullptr));
    ASSERT_EQ(windows().size(), 1u);
    EXPECT_EQ(windows().front()->state().page, SettingsPage::General);
    EXPECT_TRUE(context_->keys().dispatch(About{}, nullptr));
    ASSERT_EQ(windows().size(), 1u);
    EXPECT_EQ(windows().front()->state().page, SettingsPage::About);
}

TEST_F(SettingsWindowTest, TheBridgesPairingsAndSubmitAfterFill) {
    std::vector<bool> told;
    SettingsBridgeHooks bridge;
    bridge.pairings = [] {
        return std::vector<PairingRow>{{"one", "Brave", 1000},
                                       {"late", "Edge", latest_pairing_ms + 1}};
    };
    bridge.set_submit_after_fill = [&told](bool on) { told.push_back(on); };
    // Set before the window opens, because the extension rows are expected in its state straight
    // away.
    context_->globals().set(std::move(bridge));
    SettingsWindow& window = open();
    EXPECT_EQ(window.state().extensions,
              (std::vector<ExtensionRow>{{"one", {1, 0}, ExtensionBrowser::Brave}}));

    window.toggle_setting(SwitchSetting::SubmitAfterFill, false);
    EXPECT_EQ(told, std::vector<bool>{false});
    EXPECT_FALSE(saved().submit_after_fill);
    // The bridge hears only of a saved change.
    std::filesystem::create_directory(dir_ / "settings.tmp");
    ::testing::internal::CaptureStderr();
    window.toggle_setting(SwitchSetting::SubmitAfterFill, true);
    (void)::testing::internal::GetCapturedStderr();
    // Still the one entry from the successful save: the failed one never reached the bridge and is
    // noted in the window's state instead.
    EXPECT_EQ(told, std::vector<bool>{false});
    EXPECT_EQ(window.state().failed_switch, SwitchSetting::SubmitAfterFill);
}

TEST_F(SettingsWindowTest, RowsTakeTheHeightOfTheirTextsAndHoldTheirControl) {
    SettingsWindow& window = open("security");
    QCoreApplication::processEvents();
    const QList<OptionRow*> rows = window.findChildren<OptionRow*>();
    // Four, because the fixture has no account service and the row for the master password
    // interval isn't shown without an enrolment.
    ASSERT_EQ(rows.size(), 4u);
    for (const OptionRow* row : rows) {
        SCOPED_TRACE(row->title().toStdString());
        EXPECT_GE(row->height(), 56);
        // Width decides height: a row that kept a fixed height would cut off a hint that wraps.
        EXPECT_EQ(row->height(), row->heightForWidth(row->width()));
        const auto controls = row->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        ASSERT_EQ(controls.size(), 1u);
        EXPECT_TRUE(row->rect().contains(controls.front()->geometry()));
        // right() is the last pixel inside, x + width - 1, so width - 17 leaves a margin of 16
        // pixels after the control.
        EXPECT_EQ(controls.front()->geometry().right(), row->width() - 17);
    }
    // A wrapped hint makes its row taller than one with a one-line hint.
    window.resize(640, window.height());
    QCoreApplication::processEvents();
    // A start value only, so the pointer is never null; the loop replaces it with the row found by
    // its title.
    const OptionRow* lock_after = rows.front();
    for (const OptionRow* row : rows) {
        if (row->title() == QStringLiteral("When the computer is idle")) {
            lock_after = row;
        }
    }
    // Comes to 24 + 20 + 2 + 40 = 86 pixels, well over the 56 that the rows above must reach.
    EXPECT_GE(lock_after->height(), 16 * 3 / 2 + 20 + 2 + 2 * 20);
}

TEST_F(SettingsWindowTest, PagesRefreshInsteadOfBeingRebuilt) {
    SettingsWindow& window = open("security");
    const std::size_t builds = window.page_builds();
    // Kept to compare addresses: the same PageView must still be there after a save, a menu opened
    // and closed, and a plain refresh.
    PageView* page = window.page_view();
    click(element(window, "clear-clipboard"));
    click(element(window, "lock-after"));
    window.close_open_menu();
    window.refresh();
    EXPECT_EQ(window.page_builds(), builds);
    EXPECT_EQ(window.page_view(), page);
    window.select_page(SettingsPage::General);
    // Choosing another page is what builds one, and it must do so once.
    EXPECT_EQ(window.page_builds(), builds + 1);
}

}  // namespace
}  // namespace vorlamen::settings
