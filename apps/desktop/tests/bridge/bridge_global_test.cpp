/*
 * Checks that changes to the session, the theme and the fill setting reach both the `Bridge`
 * global and the `HandlerState` installed with it. The fixture sets up the start-up globals, the
 * session and the account service over a temporary folder. A test then calls
 * `install_bridge_global`, changes something through the context and compares the two copies,
 * which have to agree.
 */
#include "bridge/bridge_global.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "account/account_start.h"
#include "base/globals/globals.h"
#include "base/prefs/prefs.h"
#include "design/kit/theme_set.h"
#include "framework/application.h"
#include "framework/testing/fake_scheduler.h"
#include "platform/testing/scoped_environment.h"
#include "session/session.h"
#include "shared/shortcut/shortcuts.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::desktop_bridge {
namespace {

namespace vt = vault::testing;
using shell::shortcut::KeyCombo;
using shell::shortcut::Shortcuts;

class BridgeGlobalTest : public ::testing::Test {
  protected:
    BridgeGlobalTest() {
        // Set before the calls below, so that whatever they start can already read them. The
        // loopback address keeps requests on this machine.
        environment_.set("VORLAMEN_APP_DATA_DIR", data_.path().string());
        environment_.set("VORLAMEN_API_URL", "http://127.0.0.1:9/");
        install_start_up_globals(context_);
        install_session(context_);
        EXPECT_TRUE(open_account_service(
            context_, std::make_shared<DesktopAccountHooks>(settings_path(data_.path()))));
        state_ = std::make_shared<bridge::HandlerState>(bridge::HandlerStateInit{});
    }

    const Bridge& bridge() { return *context_.globals().find<Bridge>(); }

    // Comes first among the members so that the folder is removed last, after the context that
    // works with it.
    vt::TempDir data_;
    vt::TestAccount account_ = vt::make_account();
    platform::testing::ScopedEnvironment environment_;
    framework::testing::FakeScheduler scheduler_;
    framework::AppContext context_{*framework::Application::instance(), scheduler_};
    std::shared_ptr<bridge::HandlerState> state_;
};

TEST_F(BridgeGlobalTest, ShortcutLabels) {
    EXPECT_TRUE(shortcut_key_labels(context_.globals(), false).empty())
        << "no labels where global shortcuts cannot fire";
    EXPECT_EQ(shortcut_key_labels(context_.globals(), true),
              (std::vector<std::string>{"Ctrl", "Shift", "\\"}))
        << "the default's without a Shortcuts global";
    // Three of the four flags are true, which gives Ctrl, Alt and Super; the false one is Shift.
    // The key code "KeyQ" is shown as "Q".
    context_.globals().set(Shortcuts{
        nullptr, {}, KeyCombo{"KeyQ", true, false, true, true}, true, true, std::nullopt});
    EXPECT_EQ(shortcut_key_labels(context_.globals(), true),
              (std::vector<std::string>{"Ctrl", "Alt", "Super", "Q"}));
    context_.globals().set(Shortcuts{nullptr, {}, std::nullopt, false, true, std::nullopt});
    EXPECT_TRUE(shortcut_key_labels(context_.globals(), true).empty()) << "switched off";
}

TEST_F(BridgeGlobalTest, ObserversFollowTheSessionHandlerStateFirst) {
    install_bridge_global(context_, nullptr, state_, true);
    EXPECT_EQ(bridge().status, bridge::VaultState::Missing);
    EXPECT_EQ(vault_state_now(context_.globals()), bridge::VaultState::Missing);

    open_session(context_, vt::create_store(data_ / "vault.sqlite", account_));
    EXPECT_NE(state_->vault(), nullptr) << "the vault slot moves with Session";
    EXPECT_EQ(state_->vault(), context_.globals().find<Session>()->vault);
    EXPECT_EQ(bridge().status, bridge::VaultState::Unlocked);

    // Without a vault, this file is what separates Locked from Missing: the first check ran
    // without it and read Missing. It has to be there before `lock_vault`, because the status is
    // worked out again when the session changes.
    std::ofstream(data_ / "device.json") << "{}";
    lock_vault(context_);
    EXPECT_EQ(state_->vault(), nullptr);
    EXPECT_EQ(bridge().status, bridge::VaultState::Locked);
    EXPECT_EQ(vault_state_now(context_.globals()), bridge::VaultState::Locked);
}

TEST_F(BridgeGlobalTest, ThemeAndFillSetting) {
    install_bridge_global(context_, nullptr, state_, true);
    EXPECT_TRUE(bridge().theme_light);
    design::kit::KitTheme dark;
    dark.dark = true;
    // Setting the global is enough. No bridge function is called, so the new value must arrive
    // through an observer.
    context_.globals().set(design::kit::ActiveKitTheme{dark});
    EXPECT_FALSE(bridge().theme_light);
    EXPECT_FALSE(state_->theme_light());

    set_submit_after_fill(context_, false);
    EXPECT_FALSE(bridge().submit_after_fill);
    EXPECT_FALSE(state_->submit_after_fill());
}

// Runs each of these functions without an installed bridge. They must return quietly and must not
// create the global as a side effect.
TEST_F(BridgeGlobalTest, NothingWithoutTheGlobal) {
    on_vault_state_changed(context_);
    on_shortcut_changed(context_);
    on_theme_changed(context_);
    set_submit_after_fill(context_, false);
    EXPECT_EQ(context_.globals().find<Bridge>(), nullptr);
}

}  // namespace
}  // namespace vorlamen::desktop_bridge
