// The settings stores' loads against the dev server: a signed-in device opens its stores, a
// refused read shows as failed only while nothing is loaded.
#include "settings/stores/stores.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <thread>

#include "account/accounts.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "session/session.h"
#include "sync/testing/account_flows.h"
#include "sync/testing/dev_server_fixture.h"
#include "sync/testing/local_device.h"
#include "vault/base/encoding.h"

namespace vorlamen::settings {
namespace {

// Gives each test an account on the dev server, one device signed in to it, and a context whose
// globals hold that device's session and accounts. Tests open the stores themselves, so they can
// script the server's answers first.
class StoresDevServerTest : public sync::testing::DevServerClientTest {
  protected:
    void SetUp() override {
        DevServerClientTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function. Without this check
        // the code would go on to use a client and a server that may not have been set up.
        if (HasFatalFailure()) {
            return;
        }
        auto account = sync::testing::create_account(*api_, *server_, "nora@example.test", "pw");
        ASSERT_TRUE(account) << account.error().debug();
        auto signed_in = sync::testing::sign_in(*api_, *account, "pw", account->device);
        ASSERT_TRUE(signed_in) << signed_in.error().debug();
        device_ = sync::testing::make_local_device(*api_, *signed_in, account->secret_key,
                                                   account->device);
        ASSERT_NE(device_, nullptr);
        email_ = account->email;
        context_.emplace(*framework::Application::instance());
        context_->globals().set(Session{{}, device_->vault, 0});
        context_->globals().set(Accounts{device_->accounts});
    }

    void TearDown() override {
        // The context goes first, because its globals hold the device's vault and accounts; the
        // device goes before the base class, whose client it was made with.
        context_.reset();
        device_.reset();
        DevServerClientTest::TearDown();
    }

    // Delivers events on this thread until the condition holds, pausing 1 ms after each round that
    // didn't meet it. With 20000 rounds it gives up after 20 seconds or more. The condition is
    // evaluated again at the end, so it must still be true then and must be harmless to call
    // repeatedly.
    void run_until(const std::function<bool()>& done) {
        using namespace std::chrono_literals;
        for (int i = 0; i < 20000 && !done(); ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (!done()) {
                std::this_thread::sleep_for(1ms);
            }
        }
        ASSERT_TRUE(done());
    }

    // Finds the store anew on every call, so a check after a round of events reads its present
    // state. There is no null check: the store has to be in the globals already.
    const DevicesStore& devices() { return *context_->globals().find<DevicesStore>(); }

    std::unique_ptr<sync::testing::LocalDevice> device_;
    std::string email_;
    // Optional so that SetUp can build it once the device exists and TearDown can destroy it ahead
    // of the device.
    std::optional<framework::AppContext> context_;
};

TEST_F(StoresDevServerTest, OpeningLoadsThePersonTheDevicesAndTheSpaces) {
    reload_settings_stores(*context_);
    EXPECT_TRUE(devices().active);
    // Checked before any event is processed: the load has to be marked as running by the time the
    // call returns.
    EXPECT_TRUE(devices().loading);
    run_until([&] {
        return context_->globals().find<PersonStore>()->loaded() != nullptr &&
               devices().loaded() != nullptr &&
               context_->globals().find<SpacesStore>()->loaded() != nullptr;
    });
    EXPECT_EQ(context_->globals().find<PersonStore>()->loaded()->email, email_);
    ASSERT_EQ(devices().loaded()->size(), 1U);
    EXPECT_TRUE(devices().loaded()->front().current);
    // An account without spaces gives a loaded, empty list, which is not the same as nothing
    // loaded, where loaded() is null.
    EXPECT_TRUE(context_->globals().find<SpacesStore>()->loaded()->empty());
    EXPECT_FALSE(devices().loading);
}

TEST_F(StoresDevServerTest, ARefusedReadFailsOnlyWhileNothingIsLoaded) {
    // A script with a single answer: the next read of the devices is refused, and the one after it
    // is answered by the server as usual.
    const nlohmann::json refusal = {{{"status", 500}, {"text", ""}}};
    server_->script("GET", "/v1/devices", refusal);
    ::testing::internal::CaptureStderr();
    reload_settings_stores(*context_);
    // The message is written when the load ends, so stderr stays captured until the store has
    // failed.
    run_until([&] { return devices().failed(); });
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("vorlamen: could not read the devices: "), std::string::npos) << log;

    reload_settings_stores(*context_);  // "Try again"
    run_until([&] { return devices().loaded() != nullptr; });
    server_->script("GET", "/v1/devices", refusal);
    ::testing::internal::CaptureStderr();
    // Unlike opening again, a refresh keeps the list in view while it reads.
    refresh_settings_stores(*context_, {.devices_changed = true});
    EXPECT_TRUE(devices().loading);
    // Waits for loading to end, since loaded() is non-null throughout and would say nothing about
    // whether the refused read has come back.
    run_until([&] { return !devices().loading; });
    (void)::testing::internal::GetCapturedStderr();
    EXPECT_NE(devices().loaded(), nullptr);  // the list stays on screen
}

TEST_F(StoresDevServerTest, ClosingResetsAndALateResultIsDropped) {
    reload_settings_stores(*context_);
    // Noted before the reset, so the step of exactly one can be checked.
    const std::uint64_t generation = devices().generation;
    reset_settings_stores(*context_);
    EXPECT_EQ(devices().generation, generation + 1);
    EXPECT_FALSE(devices().active);
    // The devices read started before the reset ends, and changes nothing.
    run_until([&] {
        // Seeing the request in the server's log proves that the read really went out. Without
        // that, the test would also pass if the reset had simply kept it from starting.
        for (const auto& request : server_->requests()) {
            // The raw path, with its query.
            if (request["path"].get<std::string>().starts_with("/v1/devices?")) {
                return true;
            }
        }
        return false;
    });
    // The pool is drained first, then events are processed so that whatever the finished job
    // posted to this thread gets delivered. Only after both does an unchanged store show that the
    // late result was dropped. Each of the 50 rounds takes 10 ms at most.
    context_->pool().wait_idle();
    for (int i = 0; i < 50; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_TRUE(std::holds_alternative<StoreLoading>(devices().value));
    EXPECT_FALSE(devices().loading);
}

// The server's list names two spaces of one owner whose picture is version 3; the picture's
// one scripted answer is a PNG, so that a second fetch would reach the server's own handler and
// show in the request log.
TEST_F(StoresDevServerTest, OnePictureFetchPerOwnerAndNoneOnReload) {
    const std::string owner = "0b0b0b0b-0000-4000-8000-000000000001";
    const nlohmann::json list = {
        {"spaces",
         {{{"id", "0a0a0a0a-0000-4000-8000-000000000001"},
           {"name", "Acme"},
           {"role", "member"},
           {"members", 3},
           {"plan", "business"},
           {"owner", {{"id", owner}, {"email", "olga@example.test"}, {"avatarVersion", 3}}}},
          {{"id", "0a0a0a0a-0000-4000-8000-000000000002"},
           {"name", "Home"},
           {"role", "admin"},
           {"members", 2},
           {"plan", "family"},
           {"owner", {{"id", owner}, {"email", "olga@example.test"}, {"avatarVersion", 3}}}}}}};
    // Two answers with the same list, one for opening the stores and one for the refresh further
    // down.
    server_->script("GET", "/v1/spaces",
                    {{{"status", 200}, {"body", list}}, {{"status", 200}, {"body", list}}});
    // Made by ImageMagick (convert -size 3x2 xc:#ff0000).
    std::ifstream file(VORLAMEN_SETTINGS_STORES_DATA "/red_3x2.png", std::ios::binary);
    // The extra parentheses around the first argument keep this from being read as the declaration
    // of a function. A file that can't be opened gives no bytes, which the next check catches.
    const vault::Bytes png((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    ASSERT_FALSE(png.empty());
    server_->script("GET", "/v1/users/" + owner + "/avatar",
                    {{{"status", 200}, {"raw", vault::encode_base64url(png)}}});
    // Matches by prefix, so a fetch counts whatever query follows the path.
    const auto picture_gets = [&] {
        int count = 0;
        for (const auto& request : server_->requests()) {
            if (request["method"] == "GET" &&
                request["path"].get<std::string>().starts_with("/v1/users/" + owner + "/avatar")) {
                ++count;
            }
        }
        return count;
    };
    // True once both spaces have an owner picture of 3 by 2 pixels, the size of the test image,
    // which shows that the bytes were decoded and handed to each space.
    const auto pictured = [&] {
        const SpacesStore& spaces = *context_->globals().find<SpacesStore>();
        if (spaces.loaded() == nullptr || spaces.loaded()->size() != 2) {
            return false;
        }
        for (const Space& space : *spaces.loaded()) {
            if (!space.owner_picture || space.owner_picture->size() != QSize(3, 2)) {
                return false;
            }
        }
        return true;
    };
    reload_settings_stores(*context_);
    run_until(pictured);
    // Both spaces name the same owner and version 3, so they share one picture and one fetch.
    EXPECT_EQ(picture_gets(), 1);

    refresh_spaces_store(*context_);
    EXPECT_TRUE(context_->globals().find<SpacesStore>()->loading);
    run_until([&] { return !context_->globals().find<SpacesStore>()->loading; });
    // Checked once, without waiting: the new list must already have its pictures when loading
    // ends.
    EXPECT_TRUE(pictured());
    EXPECT_EQ(picture_gets(), 1);  // the previous list's picture is reused
}

}  // namespace
}  // namespace vorlamen::settings
