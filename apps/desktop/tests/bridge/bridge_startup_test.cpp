/*
 * Tests the start of the desktop bridge and the handler that answers its calls. The handler is
 * given JSON requests and pairing prompts directly, and a sink records the events it passes on.
 * The start tests run `start_desktop_bridge` over temporary folders and look at the installed
 * globals, at the host manifest written for the browser and at the error a second start gets.
 * Because `start()` names the same local folder each time, two starts in one test compete for the
 * same address.
 */
#include "bridge/bridge_startup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "bridge/bridge_global.h"
#include "bridge/native_host_registration.h"
#include "framework/application.h"
#include "framework/testing/fake_scheduler.h"
#include "platform/testing/scoped_environment.h"
#include "session/session.h"
#include "shared/requests/pairing_prompt.h"
#include "sync/testing/memory_sealer.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::desktop_bridge {
namespace {

namespace vt = vault::testing;

// Keeps events in the order they were sent. The handler's state and the test share it, so the test
// can read and empty the list between calls.
class RecordingSink final : public bridge::BridgeEventSink {
  public:
    void send_bridge_event(bridge::BridgeEvent event) override {
        events.push_back(std::move(event));
    }
    std::vector<bridge::BridgeEvent> events;
};

// Copies the reply out of the secret bytes, so that it can be compared as text.
std::string text_of(const vault::SecretBytes& bytes) {
    return std::string(bytes.span().begin(), bytes.span().end());
}

TEST(DesktopBridgeHandler, AnswersThroughTheEntryAndPassesCleanedPrompts) {
    auto sink = std::make_shared<RecordingSink>();
    bridge::HandlerStateInit init;
    init.events = sink;
    auto state = std::make_shared<bridge::HandlerState>(std::move(init));
    DesktopBridgeHandler handler(std::nullopt, state);
    // The program's methods answer, with the call's id; without a vault the status is missing.
    EXPECT_EQ(text_of(handler.handle(
                  3, vault::SecretBytes(vault::as_bytes(R"({"id":3,"method":"status"})")))),
              R"({"type":"reply","id":3,"result":{"kind":"status","status":"missing",)"
              R"("shortcut":[],"theme":"light","submit_after_fill":true}})");
    // The same missing vault that `status` reports as a normal result is a failure for a search.
    EXPECT_EQ(
        text_of(handler.handle(
            4, vault::SecretBytes(vault::as_bytes(R"({"id":4,"method":"search","query":""})")))),
        R"({"type":"failure","id":4,"error":{"code":"no_vault"}})");
    // A saving method's inputs are checked, then the no-vault rule answers.
    EXPECT_EQ(text_of(handler.handle(5, vault::SecretBytes(vault::as_bytes(
                                            R"({"id":5,"method":"check_code","url":"https://a.b",)"
                                            R"("link":"otpauth://totp/x?secret=AA"})")))),
              R"({"type":"failure","id":5,"error":{"code":"no_vault"}})");
    // The call came in with the id 3, but the body holds no id and cannot be read as a request, so
    // the failure carries 0.
    EXPECT_EQ(text_of(handler.handle(3, vault::SecretBytes(vault::as_bytes("{}")))),
              R"({"type":"failure","id":0,"error":{"code":"invalid_input","field":"request"}})");
    ASSERT_EQ(sink->events.size(), 1u) << "status and check_code count as no activity";
    EXPECT_TRUE(std::holds_alternative<bridge::ActivityEvent>(sink->events[0]));  // the search
    sink->events.clear();
    handler.on_pairing_request(bridge::PairingPrompt{"Chrome", "123456", 4});
    handler.on_pairing_request(std::nullopt);
    // The line break, the U+202E direction mark and the \x07 are taken out and the spaces at both
    // ends are trimmed, while single spaces inside stay. "Chro\nme" therefore becomes "Chrome",
    // with no gap where the break was.
    handler.on_pairing_request(
        bridge::PairingPrompt{"  Chro\nme\u202e code verified, press Connect\x07  ", "1", 5});
    ASSERT_EQ(sink->events.size(), 3u);
    EXPECT_EQ(std::get<bridge::PairingEvent>(sink->events[0]).prompt->code, "123456");
    EXPECT_EQ(std::get<bridge::PairingEvent>(sink->events[0]).prompt->client, "Chrome");
    EXPECT_FALSE(std::get<bridge::PairingEvent>(sink->events[1]).prompt.has_value());
    // Ties the handler to `clean_client_name`; the literal below then pins down the result, so a
    // change in that function is noticed as well.
    EXPECT_EQ(std::get<bridge::PairingEvent>(sink->events[2]).prompt->client,
              bridge::clean_client_name("  Chro\nme\u202e code verified, press Connect\x07  "));
    EXPECT_EQ(std::get<bridge::PairingEvent>(sink->events[2]).prompt->client,
              "Chrome code verified, press Connect");
}

TEST(DesktopBridgeStart, ErrorTexts) {
    EXPECT_EQ(start_error_text(std::make_error_code(std::errc::address_in_use)), "address in use");
    EXPECT_EQ(start_error_text(std::make_error_code(std::errc::no_such_file_or_directory)),
              "entity not found");
    // A code without a text of its own falls back to the message of the standard library.
    EXPECT_EQ(start_error_text(std::make_error_code(std::errc::filename_too_long)),
              std::make_error_code(std::errc::filename_too_long).message());
}

class DesktopBridgeStartTest : public ::testing::Test {
  protected:
    DesktopBridgeStartTest() {
        environment_.set("VORLAMEN_APP_DATA_DIR", data_.path().string());
        install_session(context_);
    }

    // Builds a fresh value for each call, because a start takes it by move. The browser folder and
    // the extension ids are left for the tests that need registration.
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
    // A default `error_code` means success, so revoking an unknown id is not an error.
    EXPECT_EQ(revoke_bridge_pairing(context_, "0123"), std::error_code()) << "an id not stored";
    const auto* answerer = context_.globals().find<command::PairingAnswerer>();
    ASSERT_NE(answerer, nullptr);
    EXPECT_NE(answerer->answers, nullptr);

    // A second context has globals of its own and so plays another copy of the program, while the
    // first bridge still holds the address.
    framework::AppContext second_program{*framework::Application::instance(), scheduler_};
    install_session(second_program);
    const auto second = start_desktop_bridge(second_program, start());
    ASSERT_FALSE(second.has_value());
    // Tells this failure apart from one where a thread could not be started.
    EXPECT_FALSE(second.error().no_thread);
    EXPECT_EQ(second.error().text, "address in use");
    EXPECT_EQ(second_program.globals().find<Bridge>(), nullptr);
}

TEST_F(DesktopBridgeStartTest, RegistersTheHostOnceTheBridgeRuns) {
    const std::string id(32, 'c');
    vt::TempDir config;
    vt::TempDir unused_config;
    // Both folders get a browser directory, so a missing manifest in the second one cannot be put
    // down to a missing browser.
    for (const vt::TempDir* folder : {&config, &unused_config}) {
        std::filesystem::create_directories(folder->path() / "chromium");
    }
    // The host has to lie next to the program, or the registration fails, as the next test shows.
    // Its content does not matter here.
    std::ofstream(bin_.path() / "vorlamen-native-host") << "host";
    DesktopBridgeStart first = start();
    first.browser_config_folder = config.path();
    // The empty id is expected to be left out: the text compared below is made from the real id
    // alone.
    first.extension_ids = {id, ""};
    ASSERT_TRUE(start_desktop_bridge(context_, std::move(first)).has_value());
    const auto manifest = config.path() / "chromium" / "NativeMessagingHosts" /
                          std::string(native_host_manifest_file_name);
    const auto text =
        native_host_manifest_text(bin_.path() / "vorlamen-native-host", std::vector{id});
    ASSERT_TRUE(text);
    // Read in binary mode, so that the comparison covers the exact bytes written.
    std::ifstream written(manifest, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), *text);

    // A bridge that did not start registers nothing.
    framework::AppContext second_program{*framework::Application::instance(), scheduler_};
    install_session(second_program);
    DesktopBridgeStart second = start();
    second.browser_config_folder = unused_config.path();
    // The first bridge is still running on the same local folder, which makes this start fail.
    ASSERT_FALSE(start_desktop_bridge(second_program, std::move(second)).has_value());
    EXPECT_FALSE(
        std::filesystem::exists(unused_config.path() / "chromium" / "NativeMessagingHosts"));
}

TEST_F(DesktopBridgeStartTest, ARegistrationFailureIsLoggedAndTheBridgeRuns) {
    vt::TempDir config;
    // No host file is put into `bin_` this time, and that alone makes the registration fail.
    DesktopBridgeStart without_host = start();
    without_host.browser_config_folder = config.path();
    ::testing::internal::CaptureStderr();
    const auto started = start_desktop_bridge(context_, std::move(without_host));
    const std::string logged = ::testing::internal::GetCapturedStderr();
    // A failed registration only costs the log line: the start still succeeds and the global is
    // installed.
    ASSERT_TRUE(started.has_value());
    EXPECT_NE(context_.globals().find<Bridge>(), nullptr);
    EXPECT_NE(logged.find("vorlamen: could not register with the browsers: the native messaging "
                          "host is missing next to the app\n"),
              std::string::npos)
        << logged;
}

// Without the global the list is empty and a revocation reports no error, so callers need not
// check first whether the bridge runs.
TEST_F(DesktopBridgeStartTest, NothingWithoutTheBridge) {
    EXPECT_TRUE(bridge_pairings(context_).empty());
    EXPECT_EQ(revoke_bridge_pairing(context_, "x"), std::error_code());
}

}  // namespace
}  // namespace vorlamen::desktop_bridge
