/*
 * Runs the real bridge on a socket in a temporary folder and checks which connected extensions
 * receive which message when the application's state changes. The test process poses as the native
 * host, with a made-up browser as its parent. `start` has to come first; `hello` then pairs an
 * extension, and `first_request` makes its session ready. After that a test changes a global or
 * calls a sender and reads the frames in order with `next`. A message that should not come is
 * caught by a later marker request, because the stray frame would be read in the place of the
 * marker's echo.
 */
#include "bridge/broadcasts.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <future>
#include <thread>

#include "bridge/bridge_events.h"
#include "bridge/bridge_global.h"
#include "bridge/testing/echo_handler.h"
#include "bridge/testing/test_peer.h"
#include "framework/application.h"
#include "framework/testing/fake_scheduler.h"
#include "platform/testing/fake_processes.h"
#include "session/session.h"
#include "settings/core/extension_rows.h"
#include "sync/testing/memory_sealer.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::desktop_bridge {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using bridge::testing::EchoHandler;
using bridge::testing::Peer;
using bridge::testing::TestExtension;

// The parent given to the test process in the fake process table, so every connection made here
// counts as this browser's.
constexpr pid_t browser_pid = 4242;

// One extension: its connection and its keys.
struct Extension {
    std::unique_ptr<Peer> peer;
    TestExtension keys;
    // The next message from the application, opened; "" when none came or it did not open.
    std::string next() { return keys.open(peer->receive()).value_or(""); }
    // Makes the session ready with a first request, answered by the echo handler.
    void first_request(std::string_view marker) {
        // A failed assertion leaves only this helper; the test itself goes on.
        ASSERT_TRUE(peer->try_send(keys.sealed(marker)));
        // The echo has to be the very next frame, so this also proves that nothing unread was
        // waiting for this extension.
        ASSERT_EQ(next(), marker);
    }
};

class BroadcastsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // `mkdtemp` writes the final name into this buffer, so it has to be a writable array.
        char pattern[] = "/tmp/vorlamen-notify-XXXXXX";
        dir_ = ::mkdtemp(pattern);
        fs::create_directories(dir_ / "bin");
        // The link resolves to the test's own binary, the same path the process table gives for
        // this pid, so the host in the executable folder and the connecting process agree.
        fs::create_symlink(fs::canonical("/proc/self/exe"), dir_ / "bin" / "vorlamen-native-host");
        // The test process is the host; its parent is a browser.
        processes_.add(::getpid(), {fs::canonical("/proc/self/exe"), browser_pid, "host"});
        processes_.add(browser_pid, {"/x/chrome", 1, "CHROME.EXE"});
    }
    void TearDown() override {
        extensions_.clear();
        fs::remove_all(dir_);
    }

    // Fills `handler_` and `shared_` and installs the session and bridge globals. `hello` and
    // `bridge` dereference these, so neither may be called earlier.
    void start(bridge::BridgeOptions options = {}) {
        bridge::BridgeStart start;
        start.app_data_folder = dir_ / "data";
        start.executable_folder = dir_ / "bin";
        start.local_folder = dir_ / "run";
        start.sealer = std::make_shared<sync::testing::MemorySealer>();
        start.options = options;
        start.processes = &processes_;
        // The bridge takes ownership of the handler; `handler_` only borrows it, for
        // `pair_and_hello` to use.
        start.make_handler = [this](std::optional<fs::path> host) {
            auto handler = std::make_unique<EchoHandler>(std::move(host));
            handler_ = handler.get();
            return handler;
        };
        auto started = bridge::start_bridge(std::move(start));
        ASSERT_TRUE(started.has_value()) << started.error().error.message();
        shared_ = *started;
        install_session(context_);
        install_bridge_global(context_, shared_,
                              std::make_shared<bridge::HandlerState>(bridge::HandlerStateInit{}),
                              true);
    }

    // A paired connection after hello, not ready yet.
    Extension& hello(bool notices) {
        auto peer = std::make_unique<Peer>(bridge::bridge_socket_path_in(dir_ / "run"));
        // `notices` is what the extension asks for in its hello: whether it wants to hear of item
        // changes besides the status.
        auto keys = bridge::testing::pair_and_hello(*peer, *handler_, *shared_, notices);
        EXPECT_TRUE(keys.has_value());
        return extensions_.emplace_back(Extension{std::move(peer), std::move(*keys)});
    }

    // Looks the global up at each call, so an expectation sees the present value and not one read
    // before a change.
    const Bridge& bridge() { return *context_.globals().find<Bridge>(); }

    fs::path dir_;
    platform::testing::FakeProcesses processes_;
    std::shared_ptr<bridge::BridgeShared> shared_;
    EchoHandler* handler_ = nullptr;
    // A deque keeps references to its elements valid when more are added at the end. Tests hold
    // the reference from one `hello` while calling the next, which a vector could break by
    // reallocating.
    std::deque<Extension> extensions_;
    framework::testing::FakeScheduler scheduler_;
    // Declared after `scheduler_`, which it is given: members are built in this order and
    // destroyed in reverse. An `Application` must already exist, since its instance is
    // dereferenced here.
    framework::AppContext context_{*framework::Application::instance(), scheduler_};
};

// Frames are compared as exact text, so the order of the keys matters too.
constexpr std::string_view status_submit_off =
    R"({"type":"vault_status","status":"missing","shortcut":[],"theme":"light",)"
    R"("submit_after_fill":false})";

// Three sessions differ in one point each: ready with notices, ready without, and past hello but
// with no request made. The status goes to both ready ones, the item change only to the first.
TEST_F(BroadcastsTest, OnlyReadySessionsHearAndNoticesOnlyWhenAsked) {
    start();
    EXPECT_FALSE(any_extension_ready(context_));
    Extension& notices = hello(true);
    Extension& quiet = hello(false);
    Extension& not_ready = hello(true);
    notices.first_request(R"({"id":1})");
    quiet.first_request(R"({"id":2})");
    EXPECT_TRUE(any_extension_ready(context_));

    // Through the settings window's slot; the same value again sends nothing.
    const auto* hooks = context_.globals().find<settings::SettingsBridgeHooks>();
    ASSERT_NE(hooks, nullptr);
    ASSERT_TRUE(hooks->set_submit_after_fill);
    // The hook makes the change and the direct call repeats it. A second status would turn up
    // below where `items_changed` is expected.
    hooks->set_submit_after_fill(false);
    set_submit_after_fill(context_, false);
    EXPECT_FALSE(bridge().submit_after_fill);
    send_items_changed(bridge());
    // Nothing else came between: the next frame is the marker.
    EXPECT_EQ(notices.next(), status_submit_off);
    EXPECT_EQ(notices.next(), R"({"type":"items_changed"})");
    EXPECT_EQ(quiet.next(), status_submit_off);
    quiet.first_request(R"({"id":3})");
    // The session that was not ready heard nothing: its first answer is its own.
    not_ready.first_request(R"({"id":4})");
}

// Five session changes give four frames with notices and three without. The change count going
// from 0 to 1 while open is a notice; from 1 to 2 while closed it is silent, and unlocking
// afterwards at 2 sends the status without a late notice.
TEST_F(BroadcastsTest, TheSessionTellsStatusOnceAndItemChangesWhileOpen) {
    start();
    Extension& notices = hello(true);
    Extension& quiet = hello(false);
    notices.first_request(R"({"id":1})");
    quiet.first_request(R"({"id":2})");
    vault::testing::TempDir folder;
    auto vault = std::make_shared<sync::SharedVault>(vault::testing::create_store(
        folder.path() / "vault.sqlite", vault::testing::make_account()));
    // Changes a copy of the session and sets it back whole, so the other fields keep their values
    // and the bridge sees one change per call.
    const auto set_session = [&](std::shared_ptr<sync::SharedVault> open, std::uint64_t seen) {
        Session session = *context_.globals().find<Session>();
        session.vault = std::move(open);
        session.seen_changes = seen;
        context_.globals().set(std::move(session));
    };
    // Nothing in this test touches the submit setting, so it stays true in each status.
    const auto status_of = [](std::string_view status) {
        return R"({"type":"vault_status","status":")" + std::string(status) +
               R"(","shortcut":[],"theme":"light","submit_after_fill":true})";
    };
    set_session(vault, 0);    // unlocked: the status alone
    set_session(vault, 1);    // a change noticed while open
    set_session(nullptr, 1);  // locked, and no account here: missing
    set_session(nullptr, 2);  // still closed: nothing
    set_session(vault, 2);
    EXPECT_EQ(notices.next(), status_of("unlocked"));
    EXPECT_EQ(notices.next(), R"({"type":"items_changed"})");
    EXPECT_EQ(notices.next(), status_of("missing"));
    EXPECT_EQ(notices.next(), status_of("unlocked"));
    EXPECT_EQ(quiet.next(), status_of("unlocked"));
    EXPECT_EQ(quiet.next(), status_of("missing"));
    EXPECT_EQ(quiet.next(), status_of("unlocked"));
    notices.first_request(R"({"id":3})");
    quiet.first_request(R"({"id":4})");
}

TEST_F(BroadcastsTest, PopupGoesToTheBrowsersConnectionsOnly) {
    start();
    Extension& one = hello(false);
    Extension& two = hello(false);
    one.first_request(R"({"id":1})");
    two.first_request(R"({"id":2})");
    const auto* popup = context_.globals().find<shell::PopupRequesterGlobal>();
    ASSERT_NE(popup, nullptr);
    ASSERT_NE(popup->requester, nullptr);
    // Pid 4243 belongs to no connection, so the request reports that nobody was asked.
    EXPECT_FALSE(popup->requester->request_popup(browser_pid + 1));
    EXPECT_FALSE(request_popup(context_, 0));
    EXPECT_TRUE(popup->requester->request_popup(browser_pid));
    EXPECT_EQ(one.next(), R"({"type":"open_popup"})");
    EXPECT_EQ(two.next(), R"({"type":"open_popup"})");
}

// A fill for the page an extension asked to show returns to that extension's pairing, even when
// another was active later. Any other page goes to the latest one.
TEST_F(BroadcastsTest, FillsGoToOnePairing) {
    start();
    EXPECT_FALSE(send_fill_page(context_, "item", "https://a.example/", std::nullopt, false));
    Extension& asker = hello(false);
    Extension& latest = hello(false);
    asker.first_request(R"({"id":1})");
    std::this_thread::sleep_for(2ms);  // a later activity instant for the second
    latest.first_request(R"({"id":2})");
    const auto ids = bridge::snapshot_bridge_connections(*shared_);
    ASSERT_EQ(ids.size(), 2u);
    // The page the first extension asked to show, as the event loop hands it on.
    handle_bridge_event(context_, bridge::ShowPageEvent{"https://a.example/login", ids[0]->id});
    ASSERT_TRUE(bridge().page_source.has_value());
    // Also confirms that the first connection in the snapshot is the asker's, which the event
    // above relied on.
    EXPECT_EQ(bridge().page_source->pairing_id, asker.keys.pairing_id());
    // An unknown connection changes nothing.
    record_page_source(context_, 999999, "https://elsewhere.example/");
    EXPECT_EQ(bridge().page_source->url, "https://a.example/login");

    const std::string fill_asked =
        R"({"type":"fill_page","item":"i1","url":"https://a.example/login","open":null,)"
        R"("submit":true,"new_tab":false})";
    EXPECT_TRUE(send_fill_page(context_, "i1", "https://a.example/login", std::nullopt, true));
    // Another page goes to the pairing active last; a new tab too.
    EXPECT_TRUE(send_fill_page(context_, "i2", "https://b.example/", "x", false));
    // Takes no submit or open argument: the frame carries `submit` true and `open` null.
    EXPECT_TRUE(send_fill_in_new_tab(context_, "i3", "https://c.example/"));
    EXPECT_EQ(asker.next(), fill_asked);
    EXPECT_EQ(latest.next(), R"({"type":"fill_page","item":"i2","url":"https://b.example/",)"
                             R"("open":"x","submit":false,"new_tab":false})");
    EXPECT_EQ(latest.next(), R"({"type":"fill_page","item":"i3","url":"https://c.example/",)"
                             R"("open":null,"submit":true,"new_tab":true})");
    // The asker heard nothing more.
    asker.first_request(R"({"id":3})");
}

TEST_F(BroadcastsTest, TheCommandWindowsFillsGoThroughTheBridge) {
    start();
    const std::shared_ptr<command::details::FillRequester> requester =
        command::details::fill_requester(context_.globals());
    ASSERT_NE(requester, nullptr);
    EXPECT_FALSE(requester->any_extension_ready());
    Extension& extension = hello(false);
    extension.first_request(R"({"id":1})");
    EXPECT_TRUE(requester->any_extension_ready());
    const vault::ItemId item = vault::new_item_id();
    EXPECT_TRUE(requester->send_fill_page({item, "https://a.example/", std::nullopt, true}));
    // The request says false for submit, yet the frame expected below says true: a fill in a new
    // tab does not take the flag from the request.
    EXPECT_TRUE(requester->send_fill_in_new_tab({item, "https://b.example/", std::nullopt, false}));
    EXPECT_EQ(extension.next(), R"({"type":"fill_page","item":")" + item.to_string() +
                                    R"(","url":"https://a.example/","open":null,)"
                                    R"("submit":true,"new_tab":false})");
    EXPECT_EQ(extension.next(), R"({"type":"fill_page","item":")" + item.to_string() +
                                    R"(","url":"https://b.example/","open":null,)"
                                    R"("submit":true,"new_tab":true})");
}

// Sends are handed to a worker, so a peer that stops reading may cost its own connection but must
// not block the caller or lose messages for others.
TEST_F(BroadcastsTest, AStalledReaderHoldsNeitherTheMainThreadNorTheOthers) {
    bridge::BridgeOptions options;
    options.send_timeout = 300ms;
    start(options);
    // Connected first, so it is `connections[0]` below; the reader is `connections[1]`.
    Extension& stalled = hello(false);
    Extension& reader = hello(false);
    stalled.first_request(R"({"id":1})");
    reader.first_request(R"({"id":2})");
    const auto connections = bridge::snapshot_bridge_connections(*shared_);
    ASSERT_EQ(connections.size(), 2u);

    // Far more than a socket's buffer; the stalled peer never reads again.
    constexpr int messages = 4000;
    std::atomic<int> received = 0;
    // Reads while the main thread sends; otherwise this peer's own buffer could fill and it would
    // stall as well.
    auto reading = std::async(std::launch::async, [&] {
        for (int i = 0; i < messages; ++i) {
            // An empty string, when no message came or it did not open, ends the loop too, so a
            // loss shows as a low count.
            if (reader.next().find("vault_status") == std::string::npos) {
                return;
            }
            ++received;
        }
    });
    for (int i = 0; i < messages; ++i) {
        // The setting starts true and a repeated value sends nothing. Starting with false at 0,
        // then true at 1, makes each of the 4000 calls a real change with one status.
        set_submit_after_fill(context_, i % 2 != 0);
    }
    // The main thread posted every message while the worker waited on the stalled socket.
    reading.get();
    EXPECT_EQ(received.load(), messages);
    // The send time-out closed the stalled connection only.
    EXPECT_FALSE(connections[0]->session_summary().ready);
    EXPECT_TRUE(connections[1]->session_summary().ready);
}

}  // namespace
}  // namespace vorlamen::desktop_bridge
