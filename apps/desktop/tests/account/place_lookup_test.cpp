// The places lookups of the address rows against the dev server, on device A of a signed-in
// account, with their answers awaited on the main thread.

#include "account/place_lookup.h"

#include <gtest/gtest.h>

#include <QTest>

#include <optional>

#include "account/accounts.h"
#include "base/i18n/translate.h"
#include "framework/application.h"
#include "framework/testing/fake_scheduler.h"
#include "sync/testing/two_device_fixture.h"

namespace vorlamen {
namespace {

// Starts a place call and turns the event loop until its answer arrives, since the callback is
// delivered through `owner`. After 20 seconds without one the check fails and an empty optional is
// returned.
template <class T>
std::optional<framework::TaskResult<T>> await(QObject* owner, PlaceCall<T> call) {
    std::optional<framework::TaskResult<T>> got;
    // The task must stay alive during the wait: dropping it drops the callback, as
    // ADroppedTaskReadsNoAnswer shows.
    auto task = std::move(call).then(
        owner, [&](framework::TaskResult<T> answer) { got.emplace(std::move(answer)); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return got.has_value(); }, 20000));
    return got;
}

TEST(PlaceLookupAlone, WithoutAnAccountServiceIsOffline) {
    framework::testing::FakeScheduler scheduler;
    framework::AppContext context(*framework::Application::instance(), scheduler);
    // No Accounts global is set, yet a lookup is still installed, so callers need no null check
    // for this case.
    install_place_lookup(context);
    const auto* places = context.globals().find<Places>();
    ASSERT_NE(places, nullptr);
    const auto got =
        await(context.root(), places->lookup->suggest(vault::SecretString("Rua A"), "session"));
    // The outer optional says the wait ended and the TaskResult that the task ran. Offline arrives
    // inside them as an ordinary result, not as a failed task.
    ASSERT_TRUE(got && *got);
    EXPECT_EQ(**got, PlaceSuggestionsResult(std::unexpected(
                         sync::AccountErrorKind(sync::AccountErrorKind::Offline{}))));
}

class PlaceLookupTest : public sync::testing::TwoDeviceTest {
  protected:
    void SetUp() override {
        TwoDeviceTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked here before a_ is used.
        if (HasFatalFailure()) {
            return;
        }
        context_.emplace(*framework::Application::instance(), scheduler_);
        // Accounts goes in before the lookup is installed; without it the lookups answer Offline.
        context_->globals().set(Accounts{a_.local->accounts});
        install_place_lookup(*context_);
        lookup_ = context_->globals().find<Places>()->lookup;
    }
    void TearDown() override {
        // The locale outlives the test, so it is put back. The lookup and then the context go
        // before the base fixture takes down the account they use.
        i18n::set_current_locale("en");
        lookup_.reset();
        context_.reset();
        TwoDeviceTest::TearDown();
    }

    std::vector<std::string> bodies_to(const std::string& path) {
        std::vector<std::string> bodies;
        for (const auto& request : server_->requests()) {
            if (request["path"] == path) {
                bodies.push_back(request["body"]);
            }
        }
        return bodies;
    }

    framework::testing::FakeScheduler scheduler_;
    std::optional<framework::AppContext> context_;
    std::shared_ptr<PlaceLookup> lookup_;
};

TEST_F(PlaceLookupTest, SuggestsAsTypedAndFetchesTheAddressInTheUiLanguage) {
    server_->clear_requests();
    const auto found =
        await(context_->root(), lookup_->suggest(vault::SecretString("Rua A "), "s-1"));
    ASSERT_TRUE(found && *found && **found);
    ASSERT_EQ((**found)->size(), 2u);
    EXPECT_EQ((**found)->at(0).id, "place-4");
    EXPECT_EQ((**found)->at(1).main, "Rua Augusta, 274");
    // The typed text is sent unchanged, with its trailing space.
    EXPECT_EQ(bodies_to("/v1/places/suggest"),
              std::vector<std::string>{R"({"input":"Rua A ","session":"s-1","language":"en"})"});

    // The lookup was installed under "en", so a "pt-BR" body shows that the language is read at
    // each call.
    i18n::set_current_locale("pt-BR");
    const auto address = await(context_->root(), lookup_->address("place-5", "s-1"));
    ASSERT_TRUE(address && *address && **address);
    EXPECT_EQ((**address)->district, "Baixa");
    EXPECT_EQ((**address)->postal_code, "");
    EXPECT_EQ(bodies_to("/v1/places/address"),
              std::vector<std::string>{R"({"id":"place-5","session":"s-1","language":"pt-BR"})"});
}

TEST_F(PlaceLookupTest, ADroppedTaskReadsNoAnswer) {
    bool answered = false;
    {
        // The task is destroyed at the end of this scope, before its answer is read.
        auto task =
            lookup_->suggest(vault::SecretString("Rua A"), "s-1").then(context_->root(), [&](auto) {
                answered = true;
            });
    }
    // A later call on the same run time ends after the dropped one.
    const auto later = await(context_->root(), lookup_->address("place-4", "s-1"));
    ASSERT_TRUE(later && *later && **later);
    // Delivers whatever is still queued for this thread, so a late callback would show up before
    // the last check.
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(answered);
}

}  // namespace
}  // namespace vorlamen
