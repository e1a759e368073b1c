/*
 * Starts the account service over a temporary data folder, with an environment that each test sets
 * itself. A refused server address must leave no service in the context's globals, while an
 * accepted one gives a service whose files sit in that folder. Settings have to be saved before
 * the service is opened, as the quick-unlock period comes from them. The last test needs no
 * folder: it follows a sign-out reset from a worker thread to the main thread's event queue.
 */
#include "account/account_start.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <thread>

#include "framework/testing/fake_scheduler.h"
#include "platform/os_info.h"
#include "platform/testing/scoped_environment.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen {
namespace {

class AccountStartTest : public ::testing::Test {
  protected:
    // The members are built before this body runs, so `dir_` already has its path here.
    AccountStartTest() { environment_.set("VORLAMEN_APP_DATA_DIR", dir_.path().string()); }

    std::expected<void, std::string> open() {
        return open_account_service(
            context_, std::make_shared<DesktopAccountHooks>(settings_path(dir_.path())));
    }

    framework::testing::FakeScheduler scheduler_;
    framework::AppContext context_{*framework::Application::instance(), scheduler_};
    vault::testing::TempDir dir_;
    platform::testing::ScopedEnvironment environment_;
};

TEST_F(AccountStartTest, ABadServerAddressStopsWithItsText) {
    struct Row {
        const char* address;
        const char* text;
    };
    for (const Row& row :
         {Row{"not a url", "VORLAMEN_API_URL is not a URL"},
          Row{"http://example.com/", "VORLAMEN_API_URL is not an https address"}}) {
        SCOPED_TRACE(row.address);
        environment_.set("VORLAMEN_API_URL", row.address);
        EXPECT_EQ(open(), std::unexpected(std::string(row.text)));
        // Both rows share one context, so this also shows that the first refusal left nothing
        // behind for the second.
        EXPECT_EQ(context_.globals().find<Accounts>(), nullptr);
    }
}

TEST_F(AccountStartTest, InstallsTheServiceOverTheDataFolder) {
    // Plain http is accepted for this loopback address, although the test above sees it refused
    // for example.com.
    environment_.set("VORLAMEN_API_URL", "http://127.0.0.1:9/");
    Prefs prefs;
    prefs.password_every = PasswordEvery::Month;
    ASSERT_TRUE(save_prefs(prefs, settings_path(dir_.path())));

    ASSERT_TRUE(open());
    const auto service = account_service(context_.globals());
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->vault_path(), dir_ / "vault.sqlite");
    EXPECT_EQ(service->device_secrets().path(), dir_ / "device.json");
    EXPECT_EQ(service->quick_unlock().path(), dir_ / "quick-unlock.json");
    EXPECT_EQ(service->settings_path(), dir_ / "settings.json");
    EXPECT_EQ(service->usage_path(), dir_ / "usage.json");
    // A month counts as 30 days: 30 * 86400 = 2592000 seconds.
    EXPECT_EQ(service->quick_unlock().period(), 2592000u);
    EXPECT_EQ(service->api().os_version(), std::optional<std::string>(platform::os_version_text()));
    EXPECT_EQ(service->api().transport_settings().total_timeout, std::chrono::seconds(30));
}

TEST(QuickUnlockSeconds, FollowThePasswordEverySetting) {
    // Whole days of 86400 seconds: 7 give 604800, 14 give 1209600.
    EXPECT_EQ(quick_unlock_seconds(PasswordEvery::Week), 604800u);
    EXPECT_EQ(quick_unlock_seconds(PasswordEvery::TwoWeeks), 1209600u);
    EXPECT_EQ(quick_unlock_seconds(PasswordEvery::Month), 2592000u);
}

}  // namespace
}  // namespace vorlamen

TEST(DesktopAccountHooksReset, TheResetRunsOnceOnTheMainThread) {
    using namespace vorlamen;
    framework::testing::FakeScheduler scheduler;
    // The context is where calls posted to the main thread arrive.
    framework::AppContext context{*framework::Application::instance(), scheduler};
    DesktopAccountHooks hooks{std::filesystem::path("settings.json")};
    hooks.reset_after_sign_out();  // nothing to run: no crash, nothing posted
    int runs = 0;
    bool on_main = false;
    const std::thread::id main = std::this_thread::get_id();
    hooks.after_sign_out = [&] {
        ++runs;
        on_main = std::this_thread::get_id() == main;
    };
    std::thread api([&] { hooks.reset_after_sign_out(); });
    // After the join the worker has done its posting, and `runs` can be read here without a race.
    api.join();
    EXPECT_EQ(runs, 0) << "posted, not run on the calling thread";
    // The posted call waits in the queue until this thread handles its events.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(on_main);
}
