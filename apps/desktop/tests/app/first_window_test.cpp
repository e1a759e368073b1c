/*
 * Checks which window the application opens at the start and how it moves between the
 * authentication, onboarding and command windows. The choice rests on files in the app data folder
 * (vault, device secrets, pending recovery) and on the onboarding flag in the settings. The
 * fixture gives each test a folder and context of its own, and the tests then call the openers and
 * look at the windows registered in the context's globals. Closed windows go away by deferred
 * delete, which a test has to deliver itself. The plain tests at the top cover the rules for
 * steps, browser names and window sizes.
 */
#include "app/first_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/joining/pending_recovery.h"
#include "app/shell.h"
#include "auth/auth.h"
#include "auth/sign_in/sign_in_view.h"
#include "base/globals/window_globals.h"
#include "base/prefs/prefs.h"
#include "design/start_up.h"
#include "framework/testing/fake_scheduler.h"
#include "platform/testing/scoped_environment.h"
#include "session/session.h"
#include "shared/forward/forward.h"
#include "shared/shortcut/shortcuts.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::shell {
namespace {

namespace vt = vault::testing;

// Settings that differ from the defaults in one field.
Prefs prefs_with_onboarding_pending(bool on) {
    Prefs prefs;
    prefs.onboarding_pending = on;
    return prefs;
}
using Step = OnboardingStep;

TEST(OnboardingSteps, TheShortcutPageOnlyWhereShortcutsMayWork) {
    // An unknown answer (nullopt) keeps the shortcut page just as true does. Only a definite false
    // drops it, and the other four steps keep their order.
    const std::vector<Step> with{Step::Import, Step::Extension, Step::Shortcut, Step::SecretKey,
                                 Step::Recovery};
    EXPECT_EQ(onboarding_steps(std::nullopt), with);
    EXPECT_EQ(onboarding_steps(true), with);
    EXPECT_EQ(onboarding_steps(false),
              (std::vector<Step>{Step::Import, Step::Extension, Step::SecretKey, Step::Recovery}));
}

TEST(BrowserKinds, ClientNamesClassifyAndNeighboursCollapse) {
    using K = BrowserKind;
    struct Row {
        std::vector<std::string> names;
        std::vector<K> kinds;
    };
    // Letter case does not matter, and a name that matches two kinds gets one: "brave-edge" is
    // Brave. Equal kinds collapse only when they are next to each other, so brave, chrome, brave
    // stays three entries while brave, BRAVE becomes one. The row with the bytes \xff and \0 gives
    // its length, 6, because a plain literal would end at the zero byte.
    const std::vector<Row> rows{
        {{"Brave Browser", "Microsoft Edge"}, {K::Brave, K::Edge}},
        {{"brave-edge"}, {K::Brave}},
        {{"Chromium"}, {K::Chrome}},
        {{"ARC"}, {K::Arc}},
        {{"brave", "chrome", "brave"}, {K::Brave, K::Chrome, K::Brave}},
        {{"brave", "BRAVE"}, {K::Brave}},
        {{std::string("\xff\0edge", 6)}, {K::Edge}},
        {{}, {}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(browser_kinds(row.names), row.kinds) << ::testing::PrintToString(row.names);
    }
}

TEST(FittedWindowSize, EachSideAtMostTheWorkArea) {
    // Each side is cut on its own: the height comes down to 600 while the width stays 848, since
    // 1280 leaves room for it.
    EXPECT_EQ(fitted_window_size(auth_window_size, {1280, 600}), QSize(848, 600));
    EXPECT_EQ(fitted_window_size(auth_window_size, {1920, 1080}), auth_window_size);
    EXPECT_EQ(fitted_window_size(onboarding_window_size, {500, 400}), QSize(500, 400));
    // A default QSize is invalid (-1 by -1) and stands for an unknown work area. The wanted size
    // is then kept and not cut down to nothing.
    EXPECT_EQ(fitted_window_size(auth_window_size, {}), auth_window_size);
}

// Counts the show events `watched` receives while it lives.
class ShowCounter final : public QObject {
  public:
    // Only shows after this point are counted. Qt drops the filter by itself when either the
    // counter or the watched widget is destroyed.
    explicit ShowCounter(QWidget& watched) { watched.installEventFilter(this); }
    int shows() const { return shows_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            shows_ += 1;
        }
        // The base class returns false, so the widget still receives the event. The counter only
        // looks on.
        return QObject::eventFilter(watched, event);
    }

  private:
    int shows_ = 0;
};

// Openers on an app data folder of the test's own, without the account service.
class FirstWindowTest : public ::testing::Test {
  protected:
    FirstWindowTest() {
        // The folder is set before the design and the session are started, so that nothing in this
        // context begins with the user's own data.
        environment_.set("VORLAMEN_APP_DATA_DIR", data_.path().string());
        design::start_design(context_);
        install_session(context_);
    }

    // Runs before the members are destroyed, so the windows are deleted while the context and the
    // scheduler they were opened with still exist.
    ~FirstWindowTest() override {
        for (QWidget* window : app_windows(context_.globals())) {
            delete window;
        }
    }

    // The screen of the one authentication window open; none when there is none.
    std::optional<auth::AuthScreen> auth_screen() {
        std::optional<auth::AuthScreen> screen;
        int found = 0;
        for (QWidget* window : app_windows(context_.globals())) {
            // An authentication window is recognised by the Auth view somewhere below it, not by
            // its title. Other application windows are passed over.
            if (auto* root = window->findChild<auth::Auth*>()) {
                screen = root->screen();
                found += 1;
            }
        }
        // More than one fails the test that called, but does not stop it. The screen returned is
        // then the last one found.
        EXPECT_LE(found, 1);
        return screen;
    }

    void write(std::string_view name, std::string_view text) {
        // The stream is a temporary, so the file is written and closed when this statement ends,
        // before an opener can look for it. Existing content is replaced.
        std::ofstream(data_ / name) << text;
    }

    // A stand-in onboarding view, keeping what it was made from and its finishing call.
    void stand_in_onboarding() {
        ShellHooks hooks;
        // The view made here is a bare label. The finishing call is kept, so a test decides when
        // the onboarding ends by calling finish_.
        hooks.onboarding_view = [this](framework::AppContext&, const OnboardingStart& start,
                                       std::function<void()> finished) -> QWidget* {
            starts_.push_back(start);
            finish_ = std::move(finished);
            return new QLabel(QStringLiteral("onboarding"));
        };
        // Two names that classify as Brave and Chrome, which the finished-onboarding test expects
        // as its paired browsers.
        hooks.paired_client_names = [](framework::AppContext&) {
            return std::vector<std::string>{"Brave", "Google Chrome"};
        };
        context_.globals().set(std::move(hooks));
    }

    // Reads the settings file on each call, so the checks see what was really saved and not a
    // value held in memory.
    Prefs prefs() const { return load_prefs(settings_path(data_.path())); }

    // The order of the members matters: the context is built from the scheduler, so it comes after
    // it and is destroyed before it. The folder and the environment outlive both.
    vt::TempDir data_;
    platform::testing::ScopedEnvironment environment_;
    framework::testing::FakeScheduler scheduler_;
    framework::AppContext context_{*framework::Application::instance(), scheduler_};
    // One entry for each onboarding view made, so its size tells how often the onboarding was
    // opened.
    std::vector<OnboardingStart> starts_;
    std::function<void()> finish_;
};

TEST_F(FirstWindowTest, WithoutDeviceSecretsTheAuthenticationWindowOpens) {
    // A vault file alone does not count as an account. Without device.json beside it the start
    // leads to sign-up.
    write("vault.sqlite", "");
    open_first_window(context_);
    EXPECT_EQ(auth_screen(), auth::AuthScreen::SignUp);
    EXPECT_EQ(command_window(context_.globals()), nullptr);
    const std::vector<QWidget*> windows = app_windows(context_.globals());
    ASSERT_EQ(windows.size(), 1U);
    EXPECT_EQ(windows.front()->windowTitle(), QStringLiteral("Vorlamen"));
    EXPECT_TRUE(windows.front()->isVisible());
    EXPECT_TRUE(windows.front()->testAttribute(Qt::WA_DeleteOnClose));
}

TEST_F(FirstWindowTest, APendingRecoveryThatReadsOpensTheRecoveryScreen) {
    const std::filesystem::path vault = data_ / "vault.sqlite";
    // No vault file is made in this test. The vault's path only tells where the recovery record
    // belongs, and the record alone decides the screen.
    ASSERT_TRUE(account::joining::write_pending_recovery(
        vault, {"ana@example.test", 1'700'000'000'000, 1'700'086'400'000}));
    open_first_window(context_);
    EXPECT_EQ(auth_screen(), auth::AuthScreen::Recover);
}

TEST_F(FirstWindowTest, AnUnreadablePendingRecoveryOpensSignUp) {
    // This is valid JSON, but the email is a number, so the record cannot be read. The start then
    // goes on as if no recovery were pending.
    write(std::string(account::joining::recovery_file_name), "{\"email\": 3}");
    open_first_window(context_);
    EXPECT_EQ(auth_screen(), auth::AuthScreen::SignUp);
}

TEST_F(FirstWindowTest, AnAccountOpensTheCommandWindow) {
    // Both files together make an account. Their content does not matter yet: an empty vault file
    // and an empty object are enough to get the command window.
    write("vault.sqlite", "");
    write("device.json", "{}");
    open_first_window(context_);
    EXPECT_NE(command_window(context_.globals()), nullptr);
    EXPECT_EQ(auth_screen(), std::nullopt);
    EXPECT_TRUE(command_window(context_.globals())->isVisible());
}

TEST_F(FirstWindowTest, WithoutAnOnboardingViewTheCommandWindowStandsIn) {
    ASSERT_TRUE(save_prefs(prefs_with_onboarding_pending(true), settings_path(data_.path())));
    open_onboarding_window(context_);
    EXPECT_NE(command_window(context_.globals()), nullptr);
    EXPECT_FALSE(onboarding_window_open(context_.globals()));
    // The flag is still set in the file, so the onboarding remains due although the command window
    // was opened in its place.
    EXPECT_TRUE(prefs().onboarding_pending);
}

TEST_F(FirstWindowTest, AFinishedOnboardingSavesAndLeadsToTheCommandWindow) {
    ASSERT_TRUE(save_prefs(prefs_with_onboarding_pending(true), settings_path(data_.path())));
    stand_in_onboarding();
    open_onboarding_window(context_);
    ASSERT_EQ(starts_.size(), 1U);
    // No shortcut support was set in this context, so the steps are those of the unknown case,
    // with the shortcut page.
    EXPECT_EQ(starts_[0].steps, onboarding_steps(std::nullopt));
    EXPECT_EQ(starts_[0].paired_browsers,
              (std::vector<BrowserKind>{BrowserKind::Brave, BrowserKind::Chrome}));
    ASSERT_TRUE(onboarding_window_open(context_.globals()));
    EXPECT_EQ(command_window(context_.globals()), nullptr);

    // Ends the onboarding as its view would. The flag is cleared in the file and the command
    // window exists as soon as the call returns.
    finish_();
    EXPECT_FALSE(prefs().onboarding_pending);
    EXPECT_NE(command_window(context_.globals()), nullptr);
    // Deferred deletes wait for an event loop, which the test does not run. Without this line the
    // closed onboarding window could still be found below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(onboarding_window_open(context_.globals()));
}

// Signing in on this device joins the account, so it gets the onboarding as a new account does:
// the flag is saved first and the onboarding window takes the place of the command window.
TEST_F(FirstWindowTest, ASignInOnANewDeviceLeadsToTheOnboarding) {
    stand_in_onboarding();
    open_auth_window(context_, auth::AuthScreen::SignIn);
    auth::Auth* root = nullptr;
    for (QWidget* window : app_windows(context_.globals())) {
        if (auto* found = window->findChild<auth::Auth*>()) {
            root = found;
        }
    }
    ASSERT_NE(root, nullptr);
    // The window was opened on the sign-in screen, so its current view must be the sign-in view.
    // The cast gives null for another one.
    auto* sign_in = qobject_cast<auth::sign_in::SignInView*>(root->view());
    ASSERT_NE(sign_in, nullptr);
    // Reports the sign-in through the controller's hook, so the window's reaction is tested
    // without a server or a password.
    sign_in->controller().hooks().emit_event(auth::sign_in::SignedIn{});
    EXPECT_TRUE(prefs().onboarding_pending);
    EXPECT_TRUE(onboarding_window_open(context_.globals()));
    EXPECT_EQ(starts_.size(), 1U);
    EXPECT_EQ(command_window(context_.globals()), nullptr);
}

TEST_F(FirstWindowTest, TheShortcutPageFollowsWhatTheDesktopOffers) {
    stand_in_onboarding();
    // The support flag is put into the globals before each opening, because the steps are handed
    // over when the view is made. The first start has to match false and the second true.
    for (const bool supported : {false, true}) {
        shortcut::Shortcuts shortcuts;
        shortcuts.supported = supported;
        context_.globals().set(std::move(shortcuts));
        open_onboarding_window(context_);
    }
    ASSERT_EQ(starts_.size(), 2U);
    EXPECT_EQ(starts_[0].steps, onboarding_steps(false));
    EXPECT_EQ(starts_[1].steps, onboarding_steps(true));
}

TEST_F(FirstWindowTest, UnlockingWhilePendingSwapsTheCommandWindowForTheOnboardingOnce) {
    stand_in_onboarding();
    // The observer has to be in place before the session opens, since opening the session is what
    // sets off the swap.
    install_onboarding_observer(context_);
    ASSERT_TRUE(save_prefs(prefs_with_onboarding_pending(true), settings_path(data_.path())));
    open_command_window(context_);
    // The pointer becomes null when the window is deleted, so it can be tested safely after the
    // swap.
    const QPointer<QWidget> command(command_window(context_.globals()));
    ASSERT_FALSE(command.isNull());

    const vt::TestAccount account = vt::make_account();
    open_session(context_, vt::create_store(data_ / "vault.sqlite", account));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Hidden or already deleted are both accepted here. The next test looks at the moment between
    // the two.
    EXPECT_TRUE(command.isNull() || !command->isVisible());
    EXPECT_TRUE(onboarding_window_open(context_.globals()));
    // Another notice while open, and one more unlock, open nothing more.
    context_.globals().set(Session(*context_.globals().find<Session>()));
    lock_vault(context_);
    // The second unlock uses a store file of its own, because vault.sqlite was already created
    // above. The count below stays at 1 although the vault was opened twice.
    open_session(context_, vt::create_store(data_ / "again.sqlite", account));
    EXPECT_EQ(starts_.size(), 1U);
}

TEST_F(FirstWindowTest, TheCommandWindowStaysOutOfSightWhileTheOnboardingTakesOver) {
    stand_in_onboarding();
    install_onboarding_observer(context_);
    ASSERT_TRUE(save_prefs(prefs_with_onboarding_pending(true), settings_path(data_.path())));
    open_command_window(context_);
    const QPointer<QWidget> command(command_window(context_.globals()));
    ASSERT_FALSE(command.isNull());
    // Attached after the window was opened, so that opening is not counted and 0 is the right
    // number for the whole swap.
    ShowCounter counter(*command);

    const vt::TestAccount account = vt::make_account();
    open_session(context_, vt::create_store(data_ / "vault.sqlite", account));
    // No deferred delete has been delivered yet, so the old command window still exists beside the
    // onboarding. The checks that follow rely on this.
    ASSERT_TRUE(onboarding_window_open(context_.globals()));
    // Until its deferred delete the closed window must neither be shown again nor be the one
    // that the openers bring forward.
    ASSERT_FALSE(command.isNull());
    EXPECT_FALSE(command->isVisible());
    EXPECT_EQ(counter.shows(), 0);
    // The window object is still alive, but the globals must no longer name it as the command
    // window.
    EXPECT_EQ(command_window(context_.globals()), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(command.isNull());
}

}  // namespace
}  // namespace vorlamen::shell
