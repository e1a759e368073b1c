/*
 * Runs the whole of start_application in temporary folders and judges it by what it leaves behind:
 * globals, files, windows and lines on stderr. The fixture's constructor points the environment at
 * those folders, and a test that needs other settings changes them before start(), which start-up
 * then reads. Hooks stand in for the larger steps and note their names in steps_, so the order of
 * start-up can be compared as a list. Failures that end the program are checked in death tests,
 * where the call runs in a child process.
 */
#include "app/startup/startup.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "account/accounts.h"
#include "base/entry/open_at_login.h"
#include "base/globals/globals.h"
#include "base/prefs/prefs.h"
#include "base/update_phase.h"
#include "command/window/app_menu_targets.h"
#include "design/start_up.h"
#include "framework/testing/fake_scheduler.h"
#include "platform/testing/scoped_environment.h"
#include "session/session.h"
#include "session/sync/sync_state.h"
#include "shared/forward/forward.h"
#include "sync/spaces/space_invites.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::shell {
namespace {

namespace fs = std::filesystem;
namespace vt = vault::testing;

// Settings that differ from the defaults in one field.
Prefs prefs_with_open_at_login_set(bool on) {
    Prefs prefs;
    prefs.open_at_login_set = on;
    return prefs;
}

// Start-up on folders of the test's own, as a copy that could not take the instance lock: no
// guard, so no listener.
class StartupTest : public ::testing::Test {
  protected:
    StartupTest() {
        // Only "app" is created below. "config" is left out on purpose, so that its existence
        // later tells whether start-up wrote anything there.
        environment_.set("VORLAMEN_APP_DATA_DIR", (root_ / "app").string());
        environment_.set("XDG_CONFIG_HOME", (root_ / "config").string());
        // An address on this computer, with which start-up skips the icon fetcher. A test that
        // wants that step sets another address before start().
        environment_.set("VORLAMEN_API_URL", "http://127.0.0.1:9/");
        // The tests compare English messages, so the language must not come from the machine they
        // run on.
        environment_.set("VORLAMEN_LANG", "en");
        fs::create_directories(root_ / "app");
    }

    ~StartupTest() override {
        // The windows go in the destructor's body, while the context and the other members are
        // still alive.
        for (QWidget* window : app_windows(context_.globals())) {
            delete window;
        }
    }

    // Slots that note their turn.
    StartupHooks noting_hooks() {
        // Fills the five start-up slots and leaves hooks.shell empty. A test can replace single
        // slots afterwards; a replaced slot no longer notes its name.
        StartupHooks hooks;
        hooks.backup_and_people = [this](framework::AppContext&) { steps_.push_back("people"); };
        hooks.icon_fetcher = [this](framework::AppContext&) { steps_.push_back("icons"); };
        hooks.places_and_feedback = [this](framework::AppContext&) { steps_.push_back("places"); };
        hooks.bridge = [this](framework::AppContext&) -> std::expected<void, BridgeError> {
            steps_.push_back("bridge");
            // An empty value in the expected means the bridge has started.
            return {};
        };
        hooks.fill_and_links = [this](framework::AppContext&, framework::Receiver<OpenedLinks>) {
            steps_.push_back("links");
        };
        return hooks;
    }

    void start(StartupHooks hooks, InstanceRequest request = InstanceRequest::Show) {
        // The sender is kept in links_, so it lives as long as the fixture, while the receiver is
        // handed over to start-up.
        auto [sender, receiver] =
            framework::make_channel<OpenedLinks>(framework::ChannelCapacity::Unbounded);
        links_ = std::move(sender);
        // The nullopt stands for the instance guard that this copy did not get.
        start_application(context_, HandOver{std::nullopt, std::move(receiver), *links_, request},
                          std::move(hooks));
    }

    // Lies below the XDG_CONFIG_HOME set in the constructor.
    fs::path entry() const { return root_ / "config/autostart/com.dunmorvel.vorlamen.desktop"; }
    // Reads the file anew on each call, so it shows what start-up has saved and not what it holds
    // in memory.
    Prefs prefs() const { return load_prefs(settings_path(root_ / "app")); }

    // Members are destroyed in reverse order: the context goes before the scheduler it uses, and
    // the folder goes last.
    vt::TempDir root_;
    platform::testing::ScopedEnvironment environment_;
    framework::testing::FakeScheduler scheduler_;
    framework::AppContext context_{*framework::Application::instance(), scheduler_};
    std::optional<framework::Sender<OpenedLinks>> links_;
    std::vector<std::string> steps_;
};

TEST_F(StartupTest, WithoutTheGuardEveryStepButTheListenerRuns) {
    // With the fixture's own address the "icons" step would be missing from the list below.
    environment_.set("VORLAMEN_API_URL", "https://api.vorlamen.example/");
    start(noting_hooks());
    EXPECT_EQ(steps_, (std::vector<std::string>{"people", "icons", "places", "bridge", "links"}));
    const framework::AppGlobals& globals = context_.globals();
    EXPECT_NE(account_service(globals), nullptr);
    EXPECT_NE(globals.find<Session>(), nullptr);
    EXPECT_NE(globals.find<syncing::Syncing>(), nullptr);
    EXPECT_NE(globals.find<sync::Invites>(), nullptr);
    EXPECT_NE(globals.find<OpenFirstWindow>(), nullptr);
    // The test program is no "vorlamen" beside its host, and no loop would run.
    EXPECT_EQ(current_update_phase(globals).phase, UpdatePhase::Unsupported);
    // "pinned" absent counts as pinned.
    EXPECT_TRUE(is_pinned(globals));
    // The socket file would be there if the listener had started.
    EXPECT_FALSE(fs::exists(root_ / "app" / "instance.sock"));
    // The first window: the authentication window, as there is no account.
    ASSERT_EQ(app_windows(globals).size(), 1U);
    EXPECT_TRUE(app_windows(globals).front()->isVisible());
}

TEST_F(StartupTest, AgainstAServerOnThisComputerNoSiteIconIsFetched) {
    start(noting_hooks());
    EXPECT_EQ(steps_, (std::vector<std::string>{"people", "places", "bridge", "links"}));
}

TEST_F(StartupTest, HiddenWithoutAnAccountStillOpensTheFirstWindow) {
    // A vault file alone does not count as an account. Without device.json beside it the request
    // to start hidden is overruled, as the user would otherwise have no window to sign in with.
    std::ofstream(root_ / "app" / "vault.sqlite") << "";
    // All slots are empty here, so start-up must also run with no hook set.
    start({}, InstanceRequest::Hidden);
    EXPECT_EQ(app_windows(context_.globals()).size(), 1U);
}

TEST_F(StartupTest, HiddenWithAnAccountOpensNoWindow) {
    std::ofstream(root_ / "app" / "vault.sqlite") << "";
    // Both files together count as an account, and only then does the hidden start stay without a
    // window.
    std::ofstream(root_ / "app" / "device.json") << "{}";
    start({}, InstanceRequest::Hidden);
    EXPECT_TRUE(app_windows(context_.globals()).empty());
}

TEST_F(StartupTest, TheFirstRunSwitchesOpenAtLoginOn) {
    // Saved with the flag off, so the true read back after start-up can only come from start-up
    // itself.
    ASSERT_TRUE(save_prefs(prefs_with_open_at_login_set(false), settings_path(root_ / "app")));
    start({});
    ASSERT_TRUE(fs::exists(entry()));
    EXPECT_TRUE(prefs().open_at_login_set);
    QProcess validate;
    validate.start(QStringLiteral("desktop-file-validate"),
                   {QString::fromStdString(entry().string())});
    // Also false when the validator cannot be started, so a machine without the tool fails here
    // instead of passing unchecked.
    ASSERT_TRUE(validate.waitForFinished());
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
}

TEST_F(StartupTest, OnceSetOpenAtLoginIsLeftAlone) {
    // Settings that say it was set (a missing file says it was not): no entry is made.
    ASSERT_TRUE(save_prefs(prefs_with_open_at_login_set(true), settings_path(root_ / "app")));
    start({});
    EXPECT_FALSE(fs::exists(entry()));
    // Not even the folder is made: start-up leaves the autostart location untouched once the flag
    // is set.
    EXPECT_FALSE(fs::exists(root_ / "config"));
}

TEST_F(StartupTest, ABridgeWithoutItsThreadStopsTheProgram) {
    // In this style the child runs the test program again from its beginning up to the death
    // statement, instead of going on from a fork of a process that may have several threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    StartupHooks hooks;
    // NoThread is the failure that ends the program; NotStarted, in a later test, only costs a
    // line on stderr.
    hooks.bridge = [](framework::AppContext&) -> std::expected<void, BridgeError> {
        return std::unexpected(
            BridgeError{BridgeFailure::NoThread, "Resource temporarily unavailable"});
    };
    // The text is matched as a pattern against the child's stderr. The parent goes on, with its
    // own context not started.
    EXPECT_DEATH(start(std::move(hooks)),
                 "vorlamen: failed to spawn thread: Resource temporarily unavailable");
}

// Start-up's design step with a theme file that lacks one colour: the program stops through the
// one fatal path with the theme's reason. (Start-up reads the theme built into the program; this
// is the same call on another file.)
TEST_F(StartupTest, AThemeWithoutTheWifiKindColourStopsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::ifstream file(VORLAMEN_THEME_DATA "/missing_kind_wifi.json", std::ios::binary);
    // Stops here if the test data is missing, so that an empty theme is not taken for the one
    // lacking a colour.
    ASSERT_TRUE(file);
    // The extra parentheses keep the line from being parsed as the declaration of a function.
    const std::string theme((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    EXPECT_DEATH(design::start_design(context_, theme),
                 "vorlamen: the theme built into the app loads: the theme has no kind.wifi color");
}

TEST_F(StartupTest, ABridgeThatDoesNotStartIsOneLine) {
    StartupHooks hooks = noting_hooks();
    // Replaces the noting slot, which is why "bridge" is absent from the steps at the end while
    // "links", the slot after it, is still reached.
    hooks.bridge = [](framework::AppContext&) -> std::expected<void, BridgeError> {
        return std::unexpected(BridgeError{BridgeFailure::NotStarted, "entity not found"});
    };
    ::testing::internal::CaptureStderr();
    start(std::move(hooks));
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("vorlamen: the browser extension can't connect: entity not found\n"),
              std::string::npos)
        << log;
    // Against the fixture's server on this computer no site icon is fetched.
    EXPECT_EQ(steps_, (std::vector<std::string>{"people", "places", "links"}));
}

TEST_F(StartupTest, TheAppMenuReachesTheShellsWindows) {
    // Before start-up the targets can already be asked for, but their functions are empty.
    const command::AppMenuTargets& empty = command::app_menu_targets(context_.globals());
    EXPECT_FALSE(empty.open_settings_window);
    EXPECT_FALSE(empty.open_address);

    StartupHooks hooks = noting_hooks();
    QWidget* seen_window = nullptr;
    const auto noting = [&](const char* name) {
        // The name is captured by value because the outer lambda's parameter is gone by the time
        // the hook runs; the window pointer and the steps are shared by reference.
        return [&, name](framework::AppContext&, QWidget* window) {
            steps_.push_back(name);
            seen_window = window;
        };
    };
    hooks.shell.open_settings_window = noting("settings");
    hooks.shell.open_import_window = noting("import");
    hooks.shell.open_export_window = noting("export");
    hooks.shell.open_feedback_window = noting("feedback");
    hooks.shell.open_settings_page = [&](framework::AppContext&, QWidget*, std::string_view page) {
        steps_.push_back("page " + std::string(page));
    };
    start(std::move(hooks));
    // Start-up has run the noting hooks too; their names must not mix with those of the menu
    // targets.
    steps_.clear();

    const command::AppMenuTargets& targets = command::app_menu_targets(context_.globals());
    QWidget window;
    for (const auto* target : {&targets.open_settings_window, &targets.open_import_window,
                               &targets.open_export_window, &targets.open_feedback_window}) {
        ASSERT_TRUE(*target);
        // Cleared before each call, so that a window left by the previous target cannot pass for
        // this one's.
        seen_window = nullptr;
        (*target)(context_, &window);
        EXPECT_EQ(seen_window, &window);
    }
    ASSERT_TRUE(targets.open_settings_page);
    targets.open_settings_page(context_, &window, "about");
    EXPECT_EQ(steps_,
              (std::vector<std::string>{"settings", "import", "export", "feedback", "page about"}));
    // No hook was given for this one in the test, so start-up must fill it by itself.
    ASSERT_TRUE(targets.open_create_space_window);
    // The browser is only ever given web addresses; anything else is one line and no process.
    ASSERT_TRUE(targets.open_address);
    // Checked only for being set, and not called.
    ASSERT_TRUE(targets.open_extension_store);
    ::testing::internal::CaptureStderr();
    targets.open_address("file:///etc/passwd");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "vorlamen: could not open the web page: not a web address\n");
}

}  // namespace
}  // namespace vorlamen::shell
