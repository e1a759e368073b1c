#include "bridge/bridge_startup.h"

#include <gtest/gtest.h>

#include <memory>

#include "bridge/bridge_global.h"
#include "framework/application.h"
#include "framework/testing/fake_scheduler.h"
#include "locked/session/session.h"
#include "platform/testing/scoped_environment.h"
#include "sync/testing/memory_sealer.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::desktop_bridge {
namespace {

namespace vt = vault::testing;

class RecordingSink final : public bridge::BridgeEventSink {
  public:
    void send_bridge_event(bridge::BridgeEvent event) override {
        events.push_back(std::move(event));
    }
    std::vector<bridge::BridgeEvent> events;
};

TEST(DesktopBridgeHandler, AnswersInternalAndPassesPrompts) {
    auto sink = std::make_shared<RecordingSink>();
    bridge::HandlerStateInit init;
    init.events = sink;
    auto state = std::make_shared<bridge::HandlerState>(std::move(init));
    DesktopBridgeHandler handler(std::nullopt, state);
    const vault::SecretBytes reply = handler.handle(3, vault::SecretBytes(vault::as_bytes("{}")));
    EXPECT_EQ(std::string(reply.span().begin(), reply.span().end()),
              R"({"type":"failure","id":0,"error":{"code":"internal"}})");
    handler.on_pairing_request(bridge::PairingPrompt{"Chrome", "123456", 4});
    handler.on_pairing_request(std::nullopt);
    ASSERT_EQ(sink->events.size(), 2u);
    EXPECT_EQ(std::get<bridge::PairingEvent>(sink->events[0]).prompt->code, "123456");
    EXPECT_FALSE(std::get<bridge::PairingEvent>(sink->events[1]).prompt.has_value());
}

TEST(DesktopBridgeStart, ErrorTexts) {
    EXPECT_EQ(start_error_text(std::make_error_code(std::errc::address_in_use)), "address in use");
    EXPECT_EQ(start_error_text(std::make_error_code(std::errc::no_such_file_or_directory)),
              "entity not found");
    EXPECT_EQ(start_error_text(std::make_error_code(std::errc::filename_too_long)),
              std::make_error_code(std::errc::filename_too_long).message());
}

class DesktopBridgeStartTest : public ::testing::Test {
  protected:
    DesktopBridgeStartTest() {
        environment_.set("VORLAMEN_APP_DATA_DIR", data_.path().string());
        install_session(context_);
    }

    DesktopBridgeStart start() {
        DesktopBridgeStart start;
        start.app_data_folder = data_.path();
        start.executable_folder = bin_.path();
        start.local_folder = run_.path();
        start.sealer = std::make_shared<sync::testing::MemorySealer>();
        return start;
    }

    vt::TempDir data_;
    vt::TempDir bin_;
    vt::TempDir run_;
    platform::testing::ScopedEnvironment environment_;
    framework::testing::FakeScheduler scheduler_;
    framework::AppContext context_{*framework::Application::instance(), scheduler_};
};

TEST_F(DesktopBridgeStartTest, InstallsTheGlobalThenRefusesASecondCopy) {
    ASSERT_TRUE(start_desktop_bridge(context_, start()).has_value());
    const Bridge* bridge = context_.globals().find<Bridge>();
    ASSERT_NE(bridge, nullptr);
    EXPECT_NE(bridge->shared, nullptr);
    EXPECT_EQ(bridge->status, bridge::VaultState::Missing);
    EXPECT_TRUE(bridge_pairings(context_).empty());
    EXPECT_EQ(revoke_bridge_pairing(context_, "0123"), std::error_code()) << "an id not stored";

    framework::AppContext second_program{*framework::Application::instance(), scheduler_};
    install_session(second_program);
    const auto second = start_desktop_bridge(second_program, start());
    ASSERT_FALSE(second.has_value());
    EXPECT_FALSE(second.error().no_thread);
    EXPECT_EQ(second.error().text, "address in use");
    EXPECT_EQ(second_program.globals().find<Bridge>(), nullptr);
}

TEST_F(DesktopBridgeStartTest, NothingWithoutTheBridge) {
    EXPECT_TRUE(bridge_pairings(context_).empty());
    EXPECT_EQ(revoke_bridge_pairing(context_, "x"), std::error_code());
}

}  // namespace
}  // namespace vorlamen::desktop_bridge
