// Quitting while a vault of 100,000 logins has just opened: the first sync round against a
// server that cannot be reached, the scan for missing icons and the icon lookups on the account
// service's run time, whose sites hold their answers far past the program's stop bound. The
// quit stops the service as the program does, at several moments; it must never wait its bound
// out, and the vault keeps everything it held.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "account/account_start.h"
#include "account/accounts.h"
#include "base/globals/globals.h"
#include "framework/testing/fake_scheduler.h"
#include "icons/fetcher.h"
#include "icons/testing/test_site.h"
#include "platform/testing/scoped_environment.h"
#include "session/session.h"
#include "session/sync/sync_state.h"
#include "session/sync/sync_triggers.h"
#include "vault/store/items.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::icons {
namespace {

namespace vt = vault::testing;

constexpr std::size_t item_count = 100'000;
constexpr int site_count = 40;

std::string host_of(int site) {
    return "q" + std::to_string(site) + ".example.test";
}

// The vault of the test: 100,000 logins over `site_count` sites, built through the store's batch
// path.
void stock_vault(const std::filesystem::path& path, const vt::TestAccount& account) {
    vault::VaultStore store = vt::create_store(path, account);
    std::vector<vault::Item> items;
    items.reserve(item_count);
    for (std::size_t i = 0; i < item_count; ++i) {
        vault::Item item = vt::login_item("login " + std::to_string(i), "pw", 0);
        item.content.login()->urls.emplace_back(
            "https://" + host_of(static_cast<int>(i % site_count)) + "/sign-in");
        items.push_back(std::move(item));
    }
    ASSERT_TRUE(vault::save_new_item_to_space(store, items, std::nullopt));
}

enum class Moment {
    Opened,      // the round and the scan have just started
    OneLookup,   // a lookup waits for its site's answer
    AllLookups,  // every worker of the batch waits
};

// Runs the events until `done`, for work that waits on threads and sockets.
bool await(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return done();
}

// Each moment gets an account service of its own, as a new run of the program would, over the
// one session of the vault: the notice of the session starts its round and its scan.
TEST(QuitTest, TheAccountServiceStopsAtEveryMomentAndTheVaultKeepsItsItems) {
    vt::TempDir data;
    const vt::TestAccount account = vt::make_account();
    const std::filesystem::path path = data / "vault.sqlite";
    stock_vault(path, account);
    platform::testing::ScopedEnvironment environment;
    environment.set("VORLAMEN_APP_DATA_DIR", data.path().string());
    environment.set("VORLAMEN_API_URL", "http://127.0.0.1:9/");
    framework::testing::FakeScheduler scheduler;
    framework::AppContext context{*framework::Application::instance(), scheduler};
    install_start_up_globals(context);
    install_session(context);
    syncing::install_sync_triggers(context);

    for (const Moment moment : {Moment::Opened, Moment::OneLookup, Moment::AllLookups}) {
        SCOPED_TRACE(static_cast<int>(moment));
        auto site = testing::TestSite::start(VORLAMEN_ICONS_TEST_FOLDER);
        ASSERT_TRUE(site);
        std::vector<std::string> hosts;
        for (int i = 0; i < site_count; ++i) {
            hosts.push_back(host_of(i));
            testing::TestResponse page(200, "text/html", "<link rel=icon href=/i.png>");
            page.held = true;
            site->serve(host_of(i), "/", page);
        }
        ASSERT_TRUE(open_account_service(
            context, std::make_shared<DesktopAccountHooks>(settings_path(data.path()))));
        const std::shared_ptr<sync::AccountService> service = account_service(context.globals());
        IconClientSettings settings = site->client_settings(hosts);
        // Sites that answer only long after the program would have given up waiting.
        settings.fetch_deadline = settings.request_timeout = std::chrono::minutes(2);
        auto client = IconClient::create(testing::loopback_addresses_only(), settings);
        ASSERT_TRUE(client);
        install_fetcher(context, *client,
                        fetch_on_runtime(
                            [weak = std::weak_ptr(service)]() -> sync::ApiRuntime* {
                                const auto running = weak.lock();
                                return running ? &running->runtime() : nullptr;
                            },
                            *client));
        if (moment == Moment::Opened) {
            open_session(context, vt::open_unlocked(path, account));
            ASSERT_EQ(syncing::syncing_global(context).run, syncing::RunState::Running);
        } else {
            context.globals().set(Session(*context.globals().find<Session>()));
        }
        if (moment == Moment::OneLookup) {
            ASSERT_TRUE(await([&] { return site->held() >= 1; }));
        } else if (moment == Moment::AllLookups) {
            ASSERT_TRUE(await([&] { return site->held() >= max_batch_workers; }));
        }
        // The program's own quit, which ends the program through `platform::fatal` when the
        // service's work still runs after `account_stop_bound`.
        syncing::stop_account_threads(context);
        EXPECT_TRUE(service->stop(std::chrono::steady_clock::now()));
        site->release();
    }

    // Nothing the vault held is lost.
    lock_vault(context);
    context.pool().wait_idle();
    EXPECT_EQ(vt::raw_query(path, "SELECT count(*) FROM items"), std::to_string(item_count));
}

}  // namespace
}  // namespace vorlamen::icons
