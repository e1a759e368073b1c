#pragma once

// What the application tells the connected extensions without being asked: the vault's status
// and settings, item changes, a popup request and fills. Senders run on the main thread and never
// take a connection lock or write a socket there: they serialize the message once, pick the
// targets from each connection's summary and post both to the "bridge-notify" thread, which
// writes to each target in turn under its lock with the send time-out, in the order posted.

#include <sys/types.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "bridge/app_message.h"
#include "bridge/listener.h"
#include "framework/app_context.h"
#include "shared/forward/forward.h"
#include "shared/requests/fill_requester.h"

namespace vorlamen::desktop_bridge {

struct Bridge;

// The one thread that writes broadcasts; stops after its current message when it goes.
class BroadcastWorker {
  public:
    using Targets = std::vector<std::shared_ptr<bridge::BridgeConnection>>;

    // Starts "bridge-notify"; the system's error when no thread can be made.
    [[nodiscard]] static std::expected<std::shared_ptr<BroadcastWorker>, std::error_code> start();
    ~BroadcastWorker();

    // Queues `bytes` for `targets`; never waits. The bytes are wiped after the last target.
    void post(vault::SecretBytes bytes, Targets targets);

    struct Queue;  // shared with the thread

  private:
    explicit BroadcastWorker(std::shared_ptr<Queue> queue) : queue_(std::move(queue)) {}
    std::shared_ptr<Queue> queue_;
};

// Sends "vault_status" from `bridge`'s values to every ready connection.
void broadcast_to_extensions(const Bridge& bridge);
// Sends "items_changed" to the ready connections whose hello asked for notices.
void send_items_changed(const Bridge& bridge);

// Asks the extensions connected from the known browser `browser_process` to open their popup;
// true when some ready connection is asked (not that it opened). False without `Bridge`.
[[nodiscard]] bool request_popup(framework::AppContext& context, pid_t browser_process);
// A fill of `url` with `item`: to the pairing whose show_page asked for that very page, else to
// the most recently active ready pairing; never to every extension.
[[nodiscard]] bool send_fill_page(framework::AppContext& context, std::string item, std::string url,
                                  std::optional<std::string> open, bool submit);
// The same fill in a new tab, to the most recently active ready pairing.
[[nodiscard]] bool send_fill_in_new_tab(framework::AppContext& context, std::string item,
                                        std::string url);
// Whether some connection is ready.
[[nodiscard]] bool any_extension_ready(framework::AppContext& context);

// Notes that connection `connection_id` asked to show `url`, so a fill of that page goes back to
// its pairing.
void record_page_source(framework::AppContext& context, std::uint32_t connection_id,
                        std::string url);

// The shell's popup hand-off through the bridge.
class BridgePopupRequester final : public shell::PopupRequester {
  public:
    explicit BridgePopupRequester(framework::AppContext& context) : context_(context) {}
    [[nodiscard]] bool request_popup(pid_t browser_process) override;

  private:
    framework::AppContext& context_;
};

// The command window's fills through the bridge.
class BridgeFillRequester final : public command::details::FillRequester {
  public:
    explicit BridgeFillRequester(framework::AppContext& context) : context_(context) {}
    [[nodiscard]] bool any_extension_ready() const override;
    [[nodiscard]] bool send_fill_page(const command::details::FillPage& fill) override;
    [[nodiscard]] bool send_fill_in_new_tab(const command::details::FillPage& fill) override;

  private:
    framework::AppContext& context_;
};

}  // namespace vorlamen::desktop_bridge
