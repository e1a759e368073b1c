// The language menu's locale call through the program's effects, against the dev server: the
// window on a signed-in device sends the resolved locale with PUT "v1/account/locale".
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "account/accounts.h"
#include "base/actions/bindings.h"
#include "base/globals/globals.h"
#include "base/i18n/ui_language.h"
#include "base/prefs/prefs.h"
#include "design/start_up.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "platform/testing/scoped_environment.h"
#include "session/session.h"
#include "settings/stores/stores.h"
#include "settings/window/settings_window.h"
#include "sync/testing/account_flows.h"
#include "sync/testing/dev_server_fixture.h"
#include "sync/testing/local_device.h"

namespace vorlamen::settings {
namespace {

// Runs the real settings window on a device signed in to the dev server. The account is made once
// and shared by the suite, while the local device, environment and context are new for each test.
class SettingsLocaleTest : public sync::testing::DevServerClientTest {
  protected:
    void SetUp() override {
        DevServerClientTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so it must be
        // checked here before the server and client are used.
        if (HasFatalFailure()) {
            return;
        }
        if (account_ == nullptr) {
            auto account =
                sync::testing::create_account(*api_, *server_, "lena@example.test", "pw one");
            ASSERT_TRUE(account) << account.error().debug();
            auto signed_in = sync::testing::sign_in(*api_, *account, "pw one", account->device);
            ASSERT_TRUE(signed_in) << signed_in.error().debug();
            // Stored only after both the account and the sign-in succeeded; after a failure the
            // pointer stays null and the next test tries again.
            account_ = new Signed{std::move(*account), std::move(*signed_in)};
        }
        device_ = sync::testing::make_local_device(
            *api_, account_->signed_in, account_->account.secret_key, account_->account.device);
        ASSERT_NE(device_, nullptr);
        // Puts the configuration folder inside the device's own directory, before the context and
        // its start-up globals are built.
        environment_.set("XDG_CONFIG_HOME", (device_->dir.path() / "config").string());
        i18n::apply_ui_language("en");
        context_.emplace(*framework::Application::instance());
        ASSERT_TRUE(context_->keymap().install(default_key_bindings()));
        design::start_design(*context_);
        install_start_up_globals(*context_);
        // The session and accounts must be in the globals before a window opens, as the window
        // works on what it finds there.
        context_->globals().set(Session{{}, device_->vault, 0});
        context_->globals().set(Accounts{device_->accounts});
        // Forgets the requests made by signing in and setting up, so the tests count only what the
        // window sends.
        server_->clear_requests();
    }

    void TearDown() override {
        if (context_) {
            if (const auto* open = context_->globals().find<OpenSettingsView>()) {
                // The window was opened on this context and has to go before it. If the window is
                // already gone the pointer is null and the delete does nothing.
                delete open->view.data();
            }
        }
        context_.reset();
        // Comes after the context, whose globals were given this device's vault and accounts.
        device_.reset();
        i18n::apply_ui_language("en");
        DevServerClientTest::TearDown();
    }

    // GoogleTest calls just the function it finds on the most derived fixture, so this one has to
    // call the base version itself.
    static void TearDownTestSuite() {
        delete account_;
        account_ = nullptr;
        DevServerClientTest::TearDownTestSuite();
    }

    // The bodies of the PUT "v1/account/locale" requests so far.
    std::vector<nlohmann::json> locale_calls() {
        std::vector<nlohmann::json> bodies;
        for (const auto& request : server_->requests()) {
            if (request["method"] == "PUT" && request["path"] == "/v1/account/locale") {
                bodies.push_back(nlohmann::json::parse(request["body"].get<std::string>()));
            }
        }
        return bodies;
    }

    // Handles the program's events until `count` locale calls reached the server.
    std::vector<nlohmann::json> wait_for_calls(std::size_t count) {
        using namespace std::chrono_literals;
        std::vector<nlohmann::json> calls = locale_calls();
        // Gives up after 20000 rounds of at least 1 ms, so 20 seconds or more, and returns what
        // has arrived by then. Callers must check the size themselves.
        for (int i = 0; i < 20000 && calls.size() < count; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            std::this_thread::sleep_for(1ms);
            calls = locale_calls();
        }
        return calls;
    }

    // Handles the program's events until the devices store holds a list whose first location is
    // `location`.
    bool wait_for_location(const std::string& location) {
        using namespace std::chrono_literals;
        const auto shown = [&] {
            const auto* store = context_->globals().find<DevicesStore>();
            const std::vector<Device>* devices = store != nullptr ? store->loaded() : nullptr;
            // `loading` is checked as well, so a list still held while a new read is running
            // doesn't count as shown.
            return devices != nullptr && !devices->empty() && !store->loading &&
                   devices->front().last_location == location;
        };
        for (int i = 0; i < 20000 && !shown(); ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            std::this_thread::sleep_for(1ms);
        }
        // Looks once more after the loop, which may have ended by running out of rounds.
        return shown();
    }

    SettingsWindow& open() {
        open_settings_window(*context_, nullptr);
        return *context_->globals().find<OpenSettingsView>()->view;
    }

    struct Signed {
        sync::testing::Account account;
        sync::testing::SignedIn signed_in;
    };
    // Owned by the suite and freed in TearDownTestSuite; a test must not delete or move from it.
    static inline Signed* account_ = nullptr;
    std::unique_ptr<sync::testing::LocalDevice> device_;
    platform::testing::ScopedEnvironment environment_;
    std::optional<framework::AppContext> context_;
};

TEST_F(SettingsLocaleTest, PortugueseIsSavedAndSentToTheServer) {
    SettingsWindow& window = open();
    window.set_language(LanguageChoice::Portuguese);
    const auto calls = wait_for_calls(1);
    // Guards the index below and also fails if one choice sent more than one call.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (nlohmann::json{{"locale", "pt-BR"}}));
    EXPECT_EQ(load_prefs(device_->accounts->settings_path()).language,
              std::optional<std::string>("pt-BR"));
}

// The devices were read in English when the window opened; after the switch the page shows them
// as the server words them in Portuguese.
TEST_F(SettingsLocaleTest, TheDevicesAreReadAgainInTheNewLanguage) {
    SettingsWindow& window = open();
    // Waiting for the English list first proves that the Portuguese one comes from a second read,
    // not from a first read that was late.
    ASSERT_TRUE(wait_for_location("Local network"));
    window.set_language(LanguageChoice::Portuguese);
    EXPECT_TRUE(wait_for_location("Rede local"));
}

TEST_F(SettingsLocaleTest, FollowingTheSystemSavesNullAndSendsTheResolvedLocale) {
    // Set before the choice is made, since the system locale is resolved from it. "de" is passed
    // over and "pt_BR" taken as the next in the list, even though LC_ALL names German.
    environment_.set("LANGUAGE", "de:pt_BR:en").set("LC_ALL", "de_DE.UTF-8");
    SettingsWindow& window = open();
    window.set_language(LanguageChoice::System);
    const auto calls = wait_for_calls(1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (nlohmann::json{{"locale", "pt-BR"}}));
    // The file keeps the choice to follow the system, not the locale it led to, so a later change
    // of the system language can still take effect.
    EXPECT_EQ(load_prefs(device_->accounts->settings_path()).language, std::nullopt);
}

}  // namespace
}  // namespace vorlamen::settings
