/*
 * Checks the menu bar on two levels: as the plain model that build_menu_bar returns, and as the Qt
 * menus that installing it leaves in the context's globals. For the model, rows() flattens the
 * nested menus so that one comparison with expected_rows() covers texts, actions, roles, disabled
 * flags and order. For the installed bar, drawn_entries() reads the Qt actions back while the
 * fixture's unlock() and lock() change the session underneath. The remaining tests follow a
 * command from its trigger or dispatch to the handler or text field that should receive it.
 */
#include "app/menu_bar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <string>
#include <vector>

#include "app/shell.h"
#include "app/tray.h"
#include "base/actions/actions.h"
#include "base/actions/bindings.h"
#include "shell_fixture.h"

namespace vorlamen::shell {
namespace {

// One row of the model: the menu's title, then per item its text, action name, role and
// disabled flag; "-" for a separator, "services" for the services submenu.
struct Row {
    std::string menu;
    std::string text;
    std::string action;
    EditRole role = EditRole::None;
    bool disabled = false;

    bool operator==(const Row&) const = default;
};

// Flattens the menus in order, one row per item. An item that is neither an ActionItem nor a
// ServicesMenu becomes a "-" row, so a further kind of item would read as a separator here until
// it gets a branch of its own.
std::vector<Row> rows(const MenuBar& bar) {
    std::vector<Row> out;
    for (const MenuBarMenu& menu : bar.menus) {
        for (const MenuBarItem& item : menu.items) {
            if (const auto* action = std::get_if<ActionItem>(&item)) {
                // The name is asked from the action object the item holds, so a row shows what the
                // item would dispatch and not just what it says.
                out.push_back({menu.title, action->text, std::string(action->action->name()),
                               action->role, action->disabled});
            } else if (const auto* services = std::get_if<ServicesMenu>(&item)) {
                // Role and disabled flag keep their defaults, so the services row compares equal
                // only to one without a role and not disabled.
                out.push_back({menu.title, services->title, "services"});
            } else {
                out.push_back({menu.title, "-", ""});
            }
        }
    }
    return out;
}

// Five items depend on the lock state: Settings…, Lock Vorlamen, Sync Now, Import… and Export….
// Locked, such an item keeps its place and text but changes its action and is disabled:
// expected_rows(false) holds {"File", "Sync Now", "vorlamen::Unavailable", None, true} where
// expected_rows(true) has "vorlamen::SyncNow" and false.
std::vector<Row> expected_rows(bool unlocked) {
    const auto off = [unlocked](const char* action) {
        return unlocked ? std::string(action) : std::string("vorlamen::Unavailable");
    };
    const std::string app = "Vorlamen";
    return {
        {app, "About Vorlamen", "vorlamen::About"},
        {app, "Check for Updates…", "vorlamen::CheckForUpdates"},
        {app, "-", ""},
        {app, "Settings…", off("vorlamen::OpenSettings"), EditRole::None, !unlocked},
        {app, "-", ""},
        {app, "Services", "services"},
        {app, "-", ""},
        {app, "Hide Vorlamen", "vorlamen::Hide"},
        {app, "Hide Others", "vorlamen::HideOthers"},
        {app, "Show All", "vorlamen::ShowAll"},
        {app, "-", ""},
        {app, "Quit Vorlamen", "vorlamen::Quit"},
        {"File", "Lock Vorlamen", off("vorlamen::LockVault"), EditRole::None, !unlocked},
        {"File", "Sync Now", off("vorlamen::SyncNow"), EditRole::None, !unlocked},
        {"File", "-", ""},
        {"File", "Import…", off("vorlamen::Import"), EditRole::None, !unlocked},
        {"File", "Export…", off("vorlamen::Export"), EditRole::None, !unlocked},
        {"File", "-", ""},
        {"File", "Close Window", "vorlamen::CloseWindow"},
        {"Edit", "Undo", "input::Undo", EditRole::Undo},
        {"Edit", "Redo", "input::Redo", EditRole::Redo},
        {"Edit", "-", ""},
        {"Edit", "Cut", "input::Cut", EditRole::Cut},
        {"Edit", "Copy", "input::Copy", EditRole::Copy},
        {"Edit", "Paste", "input::Paste", EditRole::Paste},
        {"Edit", "Select All", "input::SelectAll", EditRole::SelectAll},
        {"Window", "Minimize", "vorlamen::Minimize"},
    };
}

// The installed Qt menus: per entry its text up to the tab and whether it is enabled.
std::vector<std::pair<QString, bool>> drawn_entries(const framework::AppContext& context) {
    // A menu bar must be installed before the call, as the global is dereferenced directly.
    std::vector<std::pair<QString, bool>> out;
    // The bar's own actions are the top-level menus; menu() leads from each to its entries.
    for (QAction* menu : context.globals().find<InstalledMenuBar>()->bar->actions()) {
        for (QAction* entry : menu->menu()->actions()) {
            if (!entry->isSeparator()) {
                // The part after the tab is the key text: "Quit Vorlamen\tCtrl+Q" gives "Quit
                // Vorlamen", and a text without a tab comes back whole.
                out.emplace_back(entry->text().section(QLatin1Char('\t'), 0, 0),
                                 entry->isEnabled());
            }
        }
    }
    return out;
}

using MenuBarTest = testing::ShellTest;

TEST_F(MenuBarTest, TheModelHoldsEveryRowInOrder) {
    for (const bool unlocked : {true, false}) {
        SCOPED_TRACE(unlocked ? "unlocked" : "locked");
        EXPECT_EQ(rows(build_menu_bar(unlocked)), expected_rows(unlocked));
    }
}

TEST_F(MenuBarTest, InPortugueseTheMenusAreRetitledButTheFirst) {
    // Set before the build, since the texts are translated while the model is made. The fixture's
    // destructor sets the locale back to "en" for the tests that follow.
    i18n::set_current_locale("pt-BR");
    const MenuBar bar = build_menu_bar(true);
    ASSERT_EQ(bar.menus.size(), 4U);
    EXPECT_EQ(bar.menus[0].title, "Vorlamen");
    EXPECT_EQ(bar.menus[1].title, "Arquivo");
    EXPECT_EQ(bar.menus[2].title, "Editar");
    EXPECT_EQ(bar.menus[3].title, "Janela");
    // std::get throws if the last item is not an action, so this also checks that the first menu
    // ends with one.
    EXPECT_EQ(std::get<ActionItem>(bar.menus[0].items.back()).text, "Sair do Vorlamen");
}

TEST_F(MenuBarTest, TheShellSwitchesTheVaultItemsWithTheLockStateOnly) {
    ::testing::internal::CaptureStderr();
    // The fixture's session is still locked at this point, so the first menu bar is the locked
    // one.
    set_up_shell(context_, true, {});
    const std::string log = ::testing::internal::GetCapturedStderr();
    // The offscreen desktop shows no tray icons: one line, no tray, the rest still set up.
    EXPECT_EQ(log, "vorlamen: could not show the menu bar icon: the desktop shows no tray icons\n");
    EXPECT_EQ(context_.globals().find<tray::Tray>(), nullptr);

    // Reads the installed menus anew on each call, because a change of lock state replaces them.
    // The flags come in menu order, and a missing vault entry shows as a vector shorter than five.
    const auto vault_entries = [&] {
        std::vector<bool> enabled;
        for (const auto& [text, on] : drawn_entries(context_)) {
            if (text == "Settings…" || text == "Lock Vorlamen" || text == "Sync Now" ||
                text == "Import…" || text == "Export…") {
                enabled.push_back(on);
            }
        }
        return enabled;
    };
    // True unless an entry outside the five vault items is disabled.
    const auto others_enabled = [&] {
        for (const auto& [text, on] : drawn_entries(context_)) {
            if (text != "Settings…" && text != "Lock Vorlamen" && text != "Sync Now" &&
                text != "Import…" && text != "Export…" && !on) {
                return false;
            }
        }
        return true;
    };
    EXPECT_EQ(vault_entries(), std::vector<bool>(5, false));
    EXPECT_TRUE(others_enabled());
    // The model's rows without the separators and the services submenu: 7 in the first menu, 5 in
    // File, 6 in Edit and 1 in Window.
    EXPECT_EQ(drawn_entries(context_).size(), 19U);

    unlock();
    EXPECT_EQ(vault_entries(), std::vector<bool>(5, true));
    // Counting begins after the unlock, so the rebuild that the unlock caused is not included.
    int rebuilt = 0;
    auto watch = context_.globals().observe<InstalledMenuBar>(
        [&](const InstalledMenuBar&) { rebuilt += 1; });
    // Each round writes back a copy of the current session. That is a new write to the global with
    // the lock state unchanged, which must not reach the menu bar.
    for (int write = 0; write < 10; ++write) {
        Session same = *context_.globals().find<Session>();
        context_.globals().set(std::move(same));
    }
    EXPECT_EQ(rebuilt, 0) << "notices with the vault still open rebuild nothing";

    lock();
    EXPECT_EQ(rebuilt, 1);
    EXPECT_EQ(vault_entries(), std::vector<bool>(5, false));
}

// A disabled entry still has an action behind it. In the locked model that action is Unavailable,
// so even an activation that gets past the disabled state cannot reach the real command.
TEST_F(MenuBarTest, LockedVaultItemsDispatchUnavailable) {
    install_menu_bar(context_, build_menu_bar(false), false);
    std::vector<std::string> dispatched;
    auto watch_unavailable = context_.keys().on_app_action<Unavailable>([&](const Unavailable&) {
        dispatched.emplace_back("unavailable");
        return framework::Handling::Handled;
    });
    auto watch_about = context_.keys().on_app_action<About>([&](const About&) {
        dispatched.emplace_back("about");
        return framework::Handling::Handled;
    });
    for (QAction* menu : context_.globals().find<InstalledMenuBar>()->bar->actions()) {
        for (QAction* entry : menu->menu()->actions()) {
            const QString text = entry->text().section(QLatin1Char('\t'), 0, 0);
            if (text == "Settings…" || text == "About Vorlamen") {
                entry->trigger();  // a disabled entry ignores a trigger: activate it by hand
                // About is enabled, so trigger() has already dispatched it; emitting the signal
                // for it as well would record it twice.
                if (!entry->isEnabled()) {
                    emit entry->triggered();
                }
            }
        }
    }
    // The order is that of the first menu, where About comes before Settings….
    EXPECT_EQ(dispatched, (std::vector<std::string>{"about", "unavailable"}));
}

TEST_F(MenuBarTest, EntriesShowTheirKeyEquivalents) {
    // The bindings go in before the menu bar, so that the entries' texts can name the keys.
    ASSERT_TRUE(context_.keymap().install(default_key_bindings()).has_value());
    install_menu_bar(context_, build_menu_bar(true), true);
    QStringList shown;
    for (QAction* menu : context_.globals().find<InstalledMenuBar>()->bar->actions()) {
        for (QAction* entry : menu->menu()->actions()) {
            // The key is only text after the tab, which Qt draws in the shortcut column. With no
            // QAction shortcut set, the menu does not take the key press itself.
            EXPECT_TRUE(entry->shortcut().isEmpty());
            shown.push_back(entry->text());
        }
    }
    EXPECT_TRUE(shown.contains(QStringLiteral("Quit Vorlamen\tCtrl+Q")))
        << shown.join("|").toStdString();
}

TEST_F(MenuBarTest, EditCommandsReachTheFocusedTextInput) {
    install_edit_handlers(context_);
    QLineEdit field;
    field.show();
    QApplication::setActiveWindow(&field);
    field.setFocus();
    // QApplication::focusWidget() gives the field only once its window is active. Without the wait
    // the dispatches below could get a null target and do nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&field));
    // Serves twice: as the text to paste, and later as the sign that copy and cut wrote nothing to
    // the clipboard.
    QApplication::clipboard()->setText(QStringLiteral("pasted"));

    context_.keys().dispatch(input::Paste{}, QApplication::focusWidget());
    EXPECT_EQ(field.text(), QStringLiteral("pasted"));

    field.setText(QStringLiteral("secret"));
    field.setEchoMode(QLineEdit::Password);
    // With everything selected, copy and cut would have something to take; without a selection the
    // checks below would hold for any field.
    context_.keys().dispatch(input::SelectAll{}, QApplication::focusWidget());
    context_.keys().dispatch(input::Copy{}, QApplication::focusWidget());
    context_.keys().dispatch(input::Cut{}, QApplication::focusWidget());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("pasted"));
    EXPECT_EQ(field.text(), QStringLiteral("secret")) << "a masked input loses nothing to a cut";

    // There is no expectation here: the dispatch only has to return when it has no target.
    context_.keys().dispatch(input::Undo{}, nullptr);  // no input focused: nothing
}

}  // namespace
}  // namespace vorlamen::shell
