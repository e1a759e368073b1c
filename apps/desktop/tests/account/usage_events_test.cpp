/*
 * Checks usage events on their way from a kind with two numbers to the request that carries them.
 * The first tests cover the JSON object, the ranges that stand in for item counts, and the install
 * id kept in the settings file. The later ones cover recording through the sink and sending to a
 * local development server. The sink, the on/off switch and the current locale are shared by the
 * whole process, so the recording test puts the switch and the locale back itself.
 */
#include "account/usage_events.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include "account/account_start.h"
#include "base/i18n/translate.h"
#include "framework/testing/fake_scheduler.h"
#include "platform/testing/scoped_environment.h"
#include "sync/testing/dev_server.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen {
namespace {

TEST(UsageEventObject, HasItsKeysInOrderWithTheKindsOwn) {
    const auto object = usage_event_object({UsageEventKind::AppOpened, 0, 0}, "0123-id", "pt-BR");
    EXPECT_EQ(object.dump(),
              R"({"install_id":"0123-id","event":"app_opened","properties":{"app_version":"0.9.0",)"
              R"("channel":"stable","os":"linux","arch":"x86_64","locale":"pt-BR"}})");

    struct Row {
        const char* name;
        UsageEvent event;
        const char* event_name;
        nlohmann::ordered_json own;  // the kind's properties after the common ones
    };
    // The first number picks the kind's variant and the second is an item count. {Imported, 3,
    // 1000} gives from "vorlamen" and items "101-1000", and one item more, 1001, falls into
    // "1000+". Kinds without a count pass 0, but an import with 0 items still reports "0".
    const Row rows[] = {
        {"password unlock", {UsageEventKind::Unlocked, 0, 0}, "unlocked", {{"method", "password"}}},
        {"quick unlock", {UsageEventKind::Unlocked, 1, 0}, "unlocked", {{"method", "biometric"}}},
        {"wifi item", {UsageEventKind::ItemCreated, 6, 0}, "item_created", {{"kind", "wifi"}}},
        {"filled login",
         {UsageEventKind::ExtensionFilled, 0, 0},
         "extension_filled",
         {{"kind", "login"}}},
        {"empty import",
         {UsageEventKind::Imported, 2, 0},
         "imported",
         {{"from", "csv"}, {"items", "0"}}},
        {"import of 1000",
         {UsageEventKind::Imported, 3, 1000},
         "imported",
         {{"from", "vorlamen"}, {"items", "101-1000"}}},
        {"import of 1001",
         {UsageEventKind::Imported, 0, 1001},
         "imported",
         {{"from", "1password"}, {"items", "1000+"}}},
        {"csv export", {UsageEventKind::Exported, 1, 0}, "exported", {{"format", "csv"}}},
        {"backup export", {UsageEventKind::Exported, 0, 0}, "exported", {{"format", "encrypted"}}},
        {"update",
         {UsageEventKind::UpdateInstalled, 0, 0},
         "update_installed",
         nlohmann::ordered_json::object()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto made = usage_event_object(row.event, "id", "en");
        EXPECT_EQ(made["event"], row.event_name);
        // A default-made JSON value is null and would print as "null". Starting from an empty
        // object makes a kind without properties of its own print "{}", as the update row expects.
        nlohmann::ordered_json own = nlohmann::ordered_json::object();
        std::size_t index = 0;
        for (const auto& [key, value] : made["properties"].items()) {
            // The first five properties, app_version to locale, are common to the kinds and are
            // skipped as indexes 0 to 4. A new common property has to raise this number, or it
            // would show up among the kind's own.
            if (index++ >= 5) {
                own[key] = value;
            }
        }
        // Comparing the printed text also checks the order of the keys.
        EXPECT_EQ(own.dump(), row.own.dump());
    }
}

TEST(UsageItemsBucket, BoundsAreInclusive) {
    // Both sides of each limit are listed: 10 is still "1-10" and 11 is already "11-100".
    const std::pair<std::uint64_t, std::string_view> rows[] = {
        {0, "0"},        {1, "1-10"},       {10, "1-10"},       {11, "11-100"},
        {100, "11-100"}, {101, "101-1000"}, {1000, "101-1000"}, {1001, "1000+"},
    };
    for (const auto& [count, bucket] : rows) {
        EXPECT_EQ(usage_items_bucket(count), bucket) << count;
    }
}

TEST(UsageInstallId, IsMadeOnceAndReused) {
    vault::testing::TempDir dir;
    const auto path = settings_path(dir.path());
    const auto first = usage_install_id(path);
    ASSERT_TRUE(first);
    // A UUID in text form has 32 hex digits and 4 hyphens.
    EXPECT_EQ(first->size(), 36u);
    // The first two groups and their hyphens take 8 + 1 + 4 + 1 = 14 characters, so index 14 is
    // the first digit of the third group.
    EXPECT_EQ((*first)[14], '4');  // version 4
    // Reads the settings file again, which shows that the id was saved and not just returned.
    EXPECT_EQ(load_prefs(path).install_id->to_string(), *first);
    EXPECT_EQ(usage_install_id(path), first);
}

TEST(UsageInstallId, AFailedSaveIsItsError) {
    vault::testing::TempDir dir;
    // A settings "folder" that is a file: nothing can be saved below it.
    { std::ofstream(dir / "blocked") << "x"; }
    EXPECT_FALSE(usage_install_id(dir / "blocked" / "settings.json"));
}

// The one process-wide sink: installed once for all of this program's tests.
std::vector<nlohmann::ordered_json>& recorded() {
    // The sink stays installed after its test ends, so it writes to a static list and not to a
    // local of the test.
    static std::vector<nlohmann::ordered_json> events;
    return events;
}

TEST(RecordUsage, SendsOnlyWhileTheSwitchIsOn) {
    // This has to be the first install in the process. The second one below is refused and leaves
    // the first in place, which is why the event further down carries "the-id".
    ASSERT_TRUE(install_usage_sink(UsageSink{
        [](nlohmann::ordered_json event) { recorded().push_back(std::move(event)); }, "the-id"}));
    EXPECT_FALSE(install_usage_sink(UsageSink{[](nlohmann::ordered_json) {}, "another"}));
    recorded().clear();

    set_usage_events_enabled(false);
    record_usage({UsageEventKind::PasswordGenerated, 0, 0});
    EXPECT_TRUE(recorded().empty());

    set_usage_events_enabled(true);
    // The locale is taken when the event is recorded. It is set back right after the call, and the
    // event still says "pt-BR".
    i18n::set_current_locale("pt-BR");
    record_usage({UsageEventKind::PasswordGenerated, 0, 0});
    i18n::set_current_locale("en");
    // Stops the test here on a wrong count, since the next lines index the first element.
    ASSERT_EQ(recorded().size(), 1u);
    EXPECT_EQ(recorded()[0]["install_id"], "the-id");
    EXPECT_EQ(recorded()[0]["event"], "password_generated");
    EXPECT_EQ(recorded()[0]["properties"]["locale"], "pt-BR");
    // The switch outlives this test, so it is left off for the tests that follow.
    set_usage_events_enabled(false);
}

TEST(UsageSender, PostsTheEventAloneWithoutCredentials) {
    auto server = sync::testing::DevServer::start();
    ASSERT_NE(server, nullptr);
    vault::testing::TempDir dir;
    platform::testing::ScopedEnvironment environment;
    // Both variables are set before the context and the account service are made, so that neither
    // starts with the folder or server of the real environment.
    environment.set("VORLAMEN_APP_DATA_DIR", dir.path().string());
    environment.set("VORLAMEN_API_URL", server->base_url());
    framework::testing::FakeScheduler scheduler;
    framework::AppContext context(*framework::Application::instance(), scheduler);
    ASSERT_TRUE(open_account_service(
        context, std::make_shared<DesktopAccountHooks>(settings_path(dir.path()))));
    const auto service = account_service(context.globals());

    auto send = usage_sender(server->url(), service);
    ASSERT_TRUE(send);
    const auto event = usage_event_object({UsageEventKind::AppOpened, 0, 0}, "an-id", "en");
    send(event);

    nlohmann::json requests;
    // Waits at most 500 times 10 ms, about 5 seconds, and leaves at the first request seen.
    for (int attempt = 0; attempt < 500; ++attempt) {
        requests = server->requests();
        if (!requests.empty()) {
            break;
        }
        // The test runs no event loop of its own, so Qt's pending events get their turn here.
        // Sleeping alone would not move them on.
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["method"], "POST");
    EXPECT_EQ(requests[0]["path"], "/v1/events");
    // The sender was given the account service, yet the request must arrive without authorization.
    EXPECT_EQ(requests[0]["authorized"], false);
    EXPECT_EQ(requests[0]["userAgent"], "Vorlamen/0.0.0");
    // The body is compared as text, so the event must be sent exactly as it was built, with
    // nothing wrapped around it and the keys in the same order.
    EXPECT_EQ(requests[0]["body"], event.dump());
}

}  // namespace
}  // namespace vorlamen
