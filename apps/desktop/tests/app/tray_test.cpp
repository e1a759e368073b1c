/*
 * Tests the tray from its construction to the actions behind its entries. make_tray builds the
 * icon and menu around a sender, install_tray puts them into the globals, and watch_tray_events
 * acts on the entry ids that arrive on the channel. choose() sends such ids directly, so the tests
 * need no desktop that shows a tray. What the menu displays comes from the session and the Updates
 * global whenever build_tray_menu refreshes it, and observers of Tray hear of a refresh only if it
 * changed something.
 */
#include "app/tray.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <optional>
#include <string>
#include <vector>

#include "app/shell.h"
#include "base/globals/window_globals.h"
#include "base/update_phase.h"
#include "design/app_assets.h"
#include "design/palette.h"
#include "design/start_up.h"
#include "shared/forward/forward.h"
#include "shell_fixture.h"
#include "window/new_item_requests.h"

namespace vorlamen::shell::tray {
namespace {

struct Entry {
    std::string text;
    bool enabled = false;

    bool operator==(const Entry&) const = default;
};

class TrayTest : public testing::ShellTest {
  protected:
    // The tray installed with `phase` (none: no `Updates` global) and its loop running.
    void start(std::optional<Updates> updates) {
        // Set before the tray is installed, so that the menu shows this phase as soon as start()
        // returns. With no value the global is left as it is.
        if (updates) {
            context_.globals().set(*updates);
        }
        auto channel = framework::make_channel<std::string>(framework::ChannelCapacity::Unbounded);
        // The fixture and the menu send on the same channel, so an id from choose() arrives like
        // one from a chosen entry.
        ids_ = channel.sender;
        auto made = make_tray(design::app_icon_png(), ids_);
        // An assertion in a helper leaves only the helper; the test that called it goes on.
        ASSERT_TRUE(made.has_value()) << made.error();
        install_tray(context_, std::move(*made));
        // Quitting is handed in as a callback, which lets the tests count it in quits_ without
        // ending the program.
        loop_ = watch_tray_events(context_, std::move(channel.receiver), [this] { quits_ += 1; });
    }

    // Valid only after start(), as the global is dereferenced directly.
    [[nodiscard]] const Tray& tray() const { return *context_.globals().find<Tray>(); }

    // The menu's entries but the separator, in menu order.
    [[nodiscard]] std::vector<Entry> entries() const {
        std::vector<Entry> shown;
        for (QAction* action : tray().menu->actions()) {
            if (!action->isSeparator()) {
                shown.push_back({action->text().toStdString(), action->isEnabled()});
            }
        }
        return shown;
    }

    // Sending only queues the ids. The loop takes them up, in the order given, while settle()
    // delivers the posted events.
    void choose(std::initializer_list<const char*> ids) {
        for (const char* id : ids) {
            ids_.send(id);
        }
        settle();
    }

    framework::Sender<std::string> ids_;
    framework::ForegroundTask loop_;
    int quits_ = 0;
};

TEST_F(TrayTest, BeforeTheFirstRefreshOnlyOpenAndQuitAreEnabled) {
    auto channel = framework::make_channel<std::string>(framework::ChannelCapacity::Unbounded);
    auto made = make_tray(design::app_icon_png(), channel.sender);
    ASSERT_TRUE(made.has_value());
    // The tray is neither installed nor refreshed here, so this is the menu exactly as make_tray
    // leaves it: nine actions, the update line among them.
    const QList<QAction*> actions = made->menu->actions();
    ASSERT_EQ(actions.size(), 9);
    for (std::size_t index = 0; index < tray_entry_ids.size(); ++index) {
        const std::string_view id = tray_entry_ids[index];
        SCOPED_TRACE(std::string(id));
        // The ids run parallel to the menu's actions, index by index, with an empty id in the
        // separator's place.
        EXPECT_EQ(actions[static_cast<qsizetype>(index)]->isSeparator(), id.empty());
        EXPECT_EQ(actions[static_cast<qsizetype>(index)]->isEnabled(),
                  id.empty() || id == "open" || id == "quit");
        EXPECT_TRUE(actions[static_cast<qsizetype>(index)]->shortcut().isEmpty());
    }
    EXPECT_EQ(made->icon->toolTip(), QStringLiteral("Vorlamen"));
    // value(0) gives an invalid size if the icon has no image at all, which then fails the
    // comparison instead of reading past the end.
    const QSize size = made->icon->icon().availableSizes().value(0);
    EXPECT_EQ(size, QSize(tray_icon_size, tray_icon_size));
}

TEST_F(TrayTest, DisabledEntriesTakeTheThemesDisabledColourWithoutAnEtchedCopy) {
    // The theme must be loaded before the tray is installed, since the menu's palette is taken
    // from it.
    design::start_design(context_);
    start(std::nullopt);
    const QPalette& colours = tray().menu->palette();
    const QColor disabled = design::palette::palette(context_.globals()).disabled_foreground;
    for (const QPalette::ColorRole role :
         {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
        EXPECT_EQ(colours.color(QPalette::Disabled, role), disabled) << role;
    }
    // Qt styles may draw disabled text a second time, slightly offset, in the Light colour. Fully
    // transparent, that copy cannot be seen.
    EXPECT_EQ(colours.color(QPalette::Disabled, QPalette::Light).alpha(), 0);
}

TEST_F(TrayTest, AnImageThatDoesNotDecodeMakesNoTray) {
    auto channel = framework::make_channel<std::string>(framework::ChannelCapacity::Unbounded);
    // The failure comes back as a value with its reason, so the caller can go on without a tray.
    auto made = make_tray(QByteArray("not a picture"), channel.sender);
    ASSERT_FALSE(made.has_value());
    EXPECT_EQ(made.error(), "the menu bar icon doesn't decode");
}

TEST_F(TrayTest, TheUpdateLineFollowsThePhase) {
    struct Case {
        const char* name;
        std::optional<Updates> updates;
        std::optional<Entry> line;  // none: taken out of the menu
        bool check_enabled;
    };
    // Checking is offered only when the phase is at rest (idle, up to date or failed) and a folder
    // for updates is known; the two idle rows differ in nothing but that folder. A missing version
    // leaves a gap in the text: "Downloading version …".
    const Case cases[] = {
        {"no updates global", std::nullopt, Entry{"Development build", false}, false},
        {"unsupported", Updates{UpdatePhase::Unsupported, {}}, Entry{"Development build", false},
         false},
        {"idle", Updates{UpdatePhase::Idle, {}, "/opt/vorlamen"}, std::nullopt, true},
        {"idle in a folder that takes no updates", Updates{UpdatePhase::Idle, {}}, std::nullopt,
         false},
        {"checking", Updates{UpdatePhase::Checking, {}}, Entry{"Checking for updates…", false},
         false},
        {"installing", Updates{UpdatePhase::Installing, "1.2.3"},
         Entry{"Downloading version 1.2.3…", false}, false},
        {"installing without a version", Updates{UpdatePhase::Installing, {}},
         Entry{"Downloading version …", false}, false},
        {"up to date", Updates{UpdatePhase::UpToDate, {}, "/opt/vorlamen"},
         Entry{"Latest version", false}, true},
        {"ready", Updates{UpdatePhase::Ready, "1.2.3"}, Entry{"Restart to Update", true}, false},
        {"failed", Updates{UpdatePhase::Failed, {}, "/opt/vorlamen"},
         Entry{"Couldn't update", false}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.updates);
        // The entries common to all phases, without the update line. With the vault locked, New
        // Item, Settings… and Lock are off in each case.
        std::vector<Entry> expected = {
            {"Open Vorlamen", true},
            {"New Item", false},
            {"Settings…", false},
            {"Vorlamen v0.9.0", false},
            {"Check for Updates…", c.check_enabled},
            {"Lock", false},
            {"Quit", true},
        };
        if (c.line) {
            // The same position is used below on the menu's raw actions, separator included. Both
            // agree because the separator comes after the update line.
            expected.insert(expected.begin() + update_line_position, *c.line);
        }
        EXPECT_EQ(entries(), expected);
        EXPECT_EQ(tray().update_line_shown, c.line.has_value());
        if (c.line) {
            EXPECT_EQ(tray().menu->actions().at(update_line_position), tray().entry("update"));
        }
        context_.globals().set(Tray{});  // the next case starts from a new tray
    }
}

TEST_F(TrayTest, TheUpdateLineLeavesAndReturnsWithOneNoticeEach) {
    start(Updates{UpdatePhase::UpToDate, {}});
    int notices = 0;
    // Registered after start(), so the notices from installing the tray are not counted.
    auto watch = context_.globals().observe<Tray>([&](const Tray&) { notices += 1; });
    // Idle has no update line, so the refresh takes it out and leaves 8 of the 9 actions.
    context_.globals().set(Updates{UpdatePhase::Idle, {}});
    build_tray_menu(context_);
    EXPECT_EQ(tray().menu->actions().size(), 8);
    EXPECT_EQ(notices, 1);
    build_tray_menu(context_);
    EXPECT_EQ(notices, 1) << "no change, no notice";

    // Checking has a line again: it returns to its old position, with one more notice.
    context_.globals().set(Updates{UpdatePhase::Checking, {}});
    build_tray_menu(context_);
    EXPECT_EQ(notices, 2);
    EXPECT_EQ(tray().menu->actions().at(update_line_position)->text(),
              QStringLiteral("Checking for updates…"));
}

TEST_F(TrayTest, LockedTheVaultEntriesAreOffAndSettingsBringsTheApplicationForward) {
    int opened = 0;
    set_open_first_window(context_, [&](framework::AppContext&) { opened += 1; });
    int settings = 0;
    ShellHooks hooks;
    // Has to stay unused: while the vault is locked, "settings" must not reach this hook.
    hooks.open_settings_window = [&](framework::AppContext&, QWidget*) { settings += 1; };
    context_.globals().set(std::move(hooks));
    start(Updates{UpdatePhase::Idle, {}});
    for (const char* id : {"new-item", "settings", "lock"}) {
        EXPECT_FALSE(tray().entry(id)->isEnabled()) << id;
    }
    // The ids go round the menu, so "settings" arrives although its entry is disabled. The unknown
    // id in the middle must change nothing and must not keep "open" from being handled.
    choose({"settings", "no-such-entry", "open"});
    EXPECT_EQ(opened, 2) << "settings and open each bring the application forward";
    EXPECT_EQ(settings, 0);
    EXPECT_EQ(quits_, 0);
}

TEST_F(TrayTest, UnlockedEntriesActOnTheVaultAndTheCommandWindow) {
    start(Updates{UpdatePhase::Idle, {}});
    unlock();
    // Refreshed by hand after the unlock, so that the entries take up the new lock state.
    build_tray_menu(context_);
    for (const char* id : {"new-item", "settings", "lock"}) {
        EXPECT_TRUE(tray().entry(id)->isEnabled()) << id;
    }
    QWidget command;
    command.resize(800, 540);
    set_command_window_handle(context_, &command);
    // The global does not exist until the first request for a new item makes it, which is why the
    // count below starts at 1.
    EXPECT_EQ(context_.globals().find<NewItemRequests>(), nullptr);

    choose({"new-item"});
    EXPECT_TRUE(command.isVisible());
    EXPECT_EQ(new_item_requests(context_.globals()), 1U);

    // Hidden again, so that a visible window after "lock" could only come from the lock entry.
    command.hide();
    choose({"lock"});
    // A session without a vault is a locked one; the Session global itself stays in place.
    EXPECT_EQ(context_.globals().find<Session>()->vault, nullptr);
    EXPECT_FALSE(command.isVisible()) << "locking from the tray shows no window";
}

TEST_F(TrayTest, RestartToUpdateRunsOnlyWhileReady) {
    std::vector<bool> restarts;
    int checks = 0;
    ShellHooks hooks;
    hooks.restart_into_update = [&](framework::AppContext&, bool hidden) {
        restarts.push_back(hidden);
    };
    hooks.check_for_updates = [&](framework::AppContext&) { checks += 1; };
    context_.globals().set(std::move(hooks));
    start(Updates{UpdatePhase::Ready, "1.2.3"});
    // In the Ready phase the menu disables the check entry, yet an id that arrives still runs the
    // hook. For "update" the phase decides: Ready calls the restart, with false for hidden.
    choose({"update", "check-for-updates"});
    EXPECT_EQ(restarts, std::vector<bool>{false});
    EXPECT_EQ(checks, 1);

    // The menu is not refreshed by the test after this write: the phase counts at the moment the
    // id is handled, and in Failed the update line does nothing.
    context_.globals().set(Updates{UpdatePhase::Failed, {}});
    choose({"update"});
    EXPECT_EQ(restarts.size(), 1U);
}

TEST_F(TrayTest, QuitQuitsAlsoWhilePinned) {
    // Being pinned must not hold back an explicit quit.
    set_pinned(context_, true);
    start(std::nullopt);
    choose({"quit"});
    EXPECT_EQ(quits_, 1);
}

TEST_F(TrayTest, WithoutTrayTheRefreshDoesNothing) {
    // start() was not called, so there is no Tray global; the refresh must return without creating
    // one.
    build_tray_menu(context_);
    EXPECT_EQ(context_.globals().find<Tray>(), nullptr);
}

}  // namespace
}  // namespace vorlamen::shell::tray
