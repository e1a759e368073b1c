// `start_bridge` with the real request entry and methods over the fixture vault, for the methods'
// walk:
//   bridge_vault_server --local DIR --data DIR --exe-folder DIR
// Prints the socket path on its first line. Pairings are accepted as they come ("paired ID").
// Each `Copy` event prints "copy secret|plain TEXT", each `Usage` event "usage KIND", each
// `SyncNow` event "sync" and each `Confirm` event "confirm SITE". Reads commands on standard
// input, each answered "done COMMAND" once carried out:
//   files on    writes the fixture vault (DATA/vault.sqlite, of the circle fixture's account)
//               and DATA/device.json
//   files off   removes DATA/device.json
//   unlock      the open fixture vault goes to the handler state
//   lock        the handler state's vault goes (the summary cache with it)
//   confirm allow|refuse|verified
//               each passkey use is confirmed as the owner check's Allow (not verified), refused,
//               or confirmed by a system verifier (verified); until then it is left unanswered
//   spaces      stores the circle fixture's spaces and groups in the vault
//   destination ID
//               prints "destination ID SPACE" with the space the item ID is to be created in, or
//               "destination ID none"
// Ends at the end of its input.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "bridge/connection.h"
#include "bridge/handler_state.h"
#include "bridge/methods.h"
#include "bridge/peer_check.h"
#include "bridge/request_entry.h"
#include "bridge/testing/fixture_vault.h"
#include "platform/clock.h"
#include "platform/user_verifier.h"
#include "sync/keys/circle_cache.h"
#include "sync/records/shared_vault.h"
#include "sync/testing/circle_fixture.h"
#include "sync/testing/memory_sealer.h"
#include "vault/item_reader/uuid_text.h"
#include "vault/store/items.h"
#include "vault/store/people_rows.h"
#include "vault/testing/store_fixture.h"

namespace {

using namespace vorlamen;

std::mutex output_mutex;

// How passkey uses are confirmed.
enum class ConfirmMode { Unanswered, Allow, Refuse, Verified };
std::atomic<ConfirmMode> confirm_mode{ConfirmMode::Unanswered};

void say(const std::string& line) {
    std::lock_guard lock(output_mutex);
    std::cout << line << std::endl;
}

class PrintingSink final : public bridge::BridgeEventSink {
  public:
    void send_bridge_event(bridge::BridgeEvent event) override {
        if (const auto* copy = std::get_if<bridge::CopyEvent>(&event)) {
            say(std::string("copy ") + (copy->secret ? "secret " : "plain ") +
                std::string(copy->text.view()));
        } else if (const auto* usage = std::get_if<bridge::UsageEvent>(&event)) {
            say("usage " + std::string(vault::content_kind_name(usage->kind)));
        } else if (std::holds_alternative<bridge::SyncNowEvent>(event)) {
            say("sync");
        } else if (auto* confirm = std::get_if<bridge::ConfirmEvent>(&event)) {
            say("confirm " + confirm->site);
            const ConfirmMode mode = confirm_mode.load();
            if (mode == ConfirmMode::Allow || mode == ConfirmMode::Refuse) {
                (void)confirm->answer.send(mode == ConfirmMode::Allow);
            }
        }
    }
};

// A system verifier that is there only in the "verified" mode, and then always verifies.
class ModeVerifier final : public platform::UserVerifier {
  public:
    platform::UserVerifierAvailability availability(
        std::chrono::steady_clock::time_point) override {
        return confirm_mode.load() == ConfirmMode::Verified
                   ? platform::UserVerifierAvailability::Available
                   : platform::UserVerifierAvailability::NotAvailable;
    }
    std::expected<platform::UserVerification, std::error_code> verify(
        std::string_view, std::chrono::steady_clock::time_point) override {
        return platform::UserVerification::Verified;
    }
};

class VaultHandler final : public bridge::BridgeHandler {
  public:
    VaultHandler(std::optional<std::filesystem::path> host,
                 std::shared_ptr<bridge::HandlerState> state,
                 std::function<void(std::uint32_t)> accept)
        : host_(std::move(host)),
          state_(std::move(state)),
          methods_(state_->summaries(), std::make_shared<bridge::NoThumbnailer>()),
          accept_(std::move(accept)) {}

    vault::SecretBytes handle(std::uint32_t connection_id,
                              const vault::SecretBytes& request) override {
        bridge::RequestEntry entry{*state_, methods_, verifier_, {}};
        return bridge::handle(entry, connection_id, request.span());
    }
    void on_pairing_request(std::optional<bridge::PairingPrompt> prompt) override {
        if (prompt) {
            // Not on this thread: it holds the notification lock that deciding takes.
            std::thread([accept = accept_, id = prompt->request_id] { accept(id); }).detach();
        }
    }
    bool is_trusted(const platform::LocalConnection& socket) override {
        return bridge::is_trusted(socket, host_);
    }

  private:
    const std::optional<std::filesystem::path> host_;
    const std::shared_ptr<bridge::HandlerState> state_;
    bridge::VaultMethods methods_;
    ModeVerifier verifier_;
    const std::function<void(std::uint32_t)> accept_;
};

}  // namespace

int main(int argc, char** argv) {
    bridge::BridgeStart start;
    std::filesystem::path data;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const std::string value = argv[i + 1];
        if (flag == "--local") {
            start.local_folder = value;
        } else if (flag == "--data") {
            data = value;
        } else if (flag == "--exe-folder") {
            start.executable_folder = value;
        } else {
            std::cerr << "unknown flag " << flag << "\n";
            return 2;
        }
    }
    std::filesystem::create_directories(data);
    start.app_data_folder = data;
    const std::filesystem::path vault_path = data / "vault.sqlite";
    const std::filesystem::path device_path = data / "device.json";

    auto state = std::make_shared<bridge::HandlerState>(bridge::HandlerStateInit{
        .has_local_account =
            [=] {
                std::error_code error;
                return std::filesystem::exists(vault_path, error) &&
                       std::filesystem::exists(device_path, error);
            },
        .events = std::make_shared<PrintingSink>(),
        .vault = nullptr,
        .shortcut = {"Ctrl", "Shift", "L"},
        .portuguese = false,
        .theme_light = false,
        .submit_after_fill = true,
    });

    start.sealer = std::make_shared<sync::testing::MemorySealer>();
    std::weak_ptr<bridge::BridgeShared> weak;
    std::mutex weak_mutex;
    auto accept = [&](std::uint32_t id) {
        std::shared_ptr<bridge::BridgeShared> shared;
        {
            std::lock_guard lock(weak_mutex);
            shared = weak.lock();
        }
        if (shared) {
            const auto result =
                bridge::decide_pairing(*shared, id, true, platform::system_clock().read());
            say("paired " + std::to_string(id) + " " + std::to_string(static_cast<int>(result)));
        }
    };
    start.make_handler = [&](std::optional<std::filesystem::path> host) {
        return std::make_unique<VaultHandler>(std::move(host), state, accept);
    };
    const std::filesystem::path socket = bridge::bridge_socket_path_in(*start.local_folder);
    auto started = bridge::start_bridge(std::move(start));
    if (!started) {
        std::cerr << "vorlamen: the browser extension can't connect: "
                  << started.error().error.message() << "\n";
        return 1;
    }
    {
        std::lock_guard lock(weak_mutex);
        weak = *started;
    }
    say(socket.native());

    std::shared_ptr<sync::SharedVault> open;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "files on") {
            if (!open) {
                // The circle fixture's account, so that its spaces verify once stored.
                const sync::testing::CircleFixture& circles = sync::testing::circle_fixture();
                vault::VaultStore store = vault::testing::create_store(vault_path, circles.account);
                for (const vault::ContactRow& contact : circles.contacts) {
                    if (!vault::upsert_contact(store, contact)) {
                        say("failed " + line);
                    }
                }
                bridge::testing::fill_fixture_vault(store);
                open = std::make_shared<sync::SharedVault>(std::move(store));
            }
            std::ofstream(device_path) << "{}\n";
        } else if (line == "files off") {
            std::filesystem::remove(device_path);
        } else if (line == "unlock") {
            state->set_vault(open);
        } else if (line == "lock") {
            state->set_vault(nullptr);
        } else if (line == "confirm allow" || line == "confirm refuse" ||
                   line == "confirm verified") {
            confirm_mode = line == "confirm allow"    ? ConfirmMode::Allow
                           : line == "confirm refuse" ? ConfirmMode::Refuse
                                                      : ConfirmMode::Verified;
        } else if (line == "spaces" && open) {
            const sync::testing::CircleFixture& circles = sync::testing::circle_fixture();
            auto guard = open->lock();
            if (!guard || !sync::store_circles(guard->store(), circles.spaces, circles.groups)) {
                say("failed " + line);
                continue;
            }
        } else if (line.starts_with("destination ") && open) {
            const std::string id_text = line.substr(std::string_view("destination ").size());
            const auto id = vault::parse_uuid_text(id_text);
            auto guard = open->lock();
            if (!id || !guard) {
                say("failed " + line);
                continue;
            }
            const auto space = vault::item_destination(guard->store(), *id);
            if (!space) {
                say("failed " + line);
                continue;
            }
            say("destination " + id_text + " " +
                (*space ? vault::ItemId(**space).to_string() : std::string("none")));
        } else {
            say("unknown " + line);
            continue;
        }
        say("done " + line);
    }
    std::_Exit(0);
}
