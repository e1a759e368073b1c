/*
 * Turns application events into messages for the connected extensions and hands them to a single
 * writer thread. The senders share one path: `send_to` takes a snapshot of the connections, keeps
 * the ready ones its picker accepts, serializes once and posts to the worker's queue, which
 * `run_worker` drains. Fills go to a single pairing, chosen from the page source that
 * `record_page_source` stored in the `Bridge` global or else by latest activity. A true result
 * therefore means that a message was queued, not that it was delivered.
 */
#include "bridge/broadcasts.h"

#include <algorithm>
#include <utility>

#include "bridge/bridge_global.h"
#include "platform/named_thread.h"

namespace vorlamen::desktop_bridge {

// Held by shared pointer from both the worker object and its thread, so it outlives whichever goes
// first. `mutex` guards `messages` and `stopping`.
struct BroadcastWorker::Queue {
    struct Message {
        vault::SecretBytes bytes;
        Targets targets;
    };
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<Message> messages;
    // Set once, by the destructor, and never cleared.
    bool stopping = false;
};

namespace {

using Targets = BroadcastWorker::Targets;
using Connection = std::shared_ptr<bridge::BridgeConnection>;

// Takes its own share of the queue and never touches the `BroadcastWorker`, which may be destroyed
// while a write is still under way.
void run_worker(const std::shared_ptr<BroadcastWorker::Queue>& queue) {
    while (true) {
        // Declared inside the loop so that the bytes and the references to the targets are
        // released after each message, not held while waiting for the next one.
        BroadcastWorker::Queue::Message message;
        {
            // The lock covers only taking the message. Were it held during the writes below,
            // `post` on the main thread would wait for a slow socket.
            std::unique_lock lock(queue->mutex);
            // The predicate is tested before sleeping and after each wake-up, so a message posted
            // before the thread got here is not missed and a spurious wake-up does no harm.
            queue->ready.wait(lock, [&] { return queue->stopping || !queue->messages.empty(); });
            // Tested before the queue is read: an empty queue passes the wait when stopping, and
            // `front` on it would be undefined.
            if (queue->stopping) {
                return;
            }
            message = std::move(queue->messages.front());
            queue->messages.pop_front();
        }
        // A target that is no longer ready is skipped under its lock; a failed or timed-out
        // write closes that connection only.
        for (const Connection& target : message.targets) {
            (void)target->send_sealed(message.bytes);
        }
    }
}

// Serializes `message` once and posts it for the connections `pick` chooses among the ready
// ones; true when there was one. `pick(connection, summary)`.
template <class Pick>
bool send_to(const Bridge& bridge, const bridge::AppMessage& message, Pick&& pick) {
    // Without connections or a worker there is nobody to send to, which callers see as the same
    // false as having no matching connection.
    if (bridge.shared == nullptr || bridge.notify == nullptr) {
        return false;
    }
    Targets targets;
    for (Connection& connection : bridge::snapshot_bridge_connections(*bridge.shared)) {
        // One summary serves both the ready test and `pick`, so the two judge the same state of
        // the session.
        const bridge::SessionSummary summary = connection->session_summary();
        if (summary.ready && pick(*connection, summary)) {
            // Moves the snapshot's own reference into the targets, which keeps the connection
            // object alive until the worker has dealt with it.
            targets.push_back(std::move(connection));
        }
    }
    // Leaves before serializing, so a message without takers costs no serialization and never
    // wakes the worker.
    if (targets.empty()) {
        return false;
    }
    bridge.notify->post(bridge::serialize_app_message(message), std::move(targets));
    return true;
}

// The pairing of the ready connection active last; the later one in the list on a tie.
std::optional<std::string> latest_pairing(const Bridge& bridge) {
    if (bridge.shared == nullptr) {
        return std::nullopt;
    }
    std::optional<std::string> latest;
    std::chrono::steady_clock::time_point latest_at{};
    for (const Connection& connection : bridge::snapshot_bridge_connections(*bridge.shared)) {
        bridge::SessionSummary summary = connection->session_summary();
        if (!summary.ready) {
            continue;
        }
        const auto at = connection->last_activity();
        // The `!latest` test takes the first ready connection whatever its time. With ready
        // connections last active at 5, 9 and 9, the first is taken, the second replaces it, and
        // `>=` lets the third win the tie.
        if (!latest || at >= latest_at) {
            latest = std::move(summary.pairing_id);
            latest_at = at;
        }
    }
    return latest;
}

// Dereferences `bridge.shared` unchecked, so the caller must have tested it, as `send_fill_page`
// does. `latest_pairing` and `send_to` make that test themselves.
bool ready_pairing(const Bridge& bridge, std::string_view pairing_id) {
    for (const Connection& connection : bridge::snapshot_bridge_connections(*bridge.shared)) {
        const bridge::SessionSummary summary = connection->session_summary();
        if (summary.ready && summary.pairing_id == pairing_id) {
            return true;
        }
    }
    return false;
}

// Several ready connections may share a pairing, and each of them gets the message. Capturing
// `pairing_id` by reference is enough because `send_to` runs the picker before it returns and
// never stores it.
bool send_to_pairing(const Bridge& bridge, const bridge::AppMessage& message,
                     const std::string& pairing_id) {
    return send_to(bridge, message, [&](const bridge::BridgeConnection&, const auto& summary) {
        return summary.pairing_id == pairing_id;
    });
}

}  // namespace

// The thread's lambda copies the shared pointer, and the worker object is built only once the
// thread has started. On failure the queue is simply released and no destructor has to signal
// anyone.
std::expected<std::shared_ptr<BroadcastWorker>, std::error_code> BroadcastWorker::start() {
    auto queue = std::make_shared<Queue>();
    if (auto started =
            platform::start_named_thread("bridge-notify", [queue] { run_worker(queue); });
        !started) {
        return std::unexpected(started.error());
    }
    return std::shared_ptr<BroadcastWorker>(new BroadcastWorker(std::move(queue)));
}

// Drops the messages still waiting and does not join, so it never waits for a write in progress.
// The thread finishes its current message, sees `stopping` and returns, releasing its share of the
// queue.
BroadcastWorker::~BroadcastWorker() {
    {
        std::lock_guard lock(queue_->mutex);
        queue_->stopping = true;
        queue_->messages.clear();
    }
    queue_->ready.notify_all();
}

void BroadcastWorker::post(vault::SecretBytes bytes, Targets targets) {
    {
        std::lock_guard lock(queue_->mutex);
        queue_->messages.push_back({std::move(bytes), std::move(targets)});
    }
    // Notifies after the lock is released, so the woken thread does not at once block on the
    // mutex.
    queue_->ready.notify_one();
}

void broadcast_to_extensions(const Bridge& bridge) {
    (void)send_to(bridge,
                  bridge::VaultStatus{{bridge.status, bridge.shortcut, bridge.theme_light,
                                       bridge.submit_after_fill}},
                  [](const auto&, const auto&) { return true; });
}

void send_items_changed(const Bridge& bridge) {
    (void)send_to(
        bridge, bridge::ItemsChanged{},
        [](const auto&, const bridge::SessionSummary& summary) { return summary.notices; });
}

// A process id of zero or less is refused first, which also keeps the cast to unsigned below from
// turning a negative value into a large one that might be compared as a real id.
bool request_popup(framework::AppContext& context, pid_t browser_process) {
    const Bridge* current = context.globals().find<Bridge>();
    if (current == nullptr || browser_process <= 0) {
        return false;
    }
    return send_to(*current, bridge::OpenPopup{},
                   [&](const bridge::BridgeConnection& connection, const auto&) {
                       return connection.known_browser &&
                              connection.browser_pid == static_cast<std::uint32_t>(browser_process);
                   });
}

bool send_fill_page(framework::AppContext& context, std::string item, std::string url,
                    std::optional<std::string> open, bool submit) {
    const Bridge* current = context.globals().find<Bridge>();
    if (current == nullptr || current->shared == nullptr) {
        return false;
    }
    std::optional<std::string> pairing;
    // The recorded page counts only when the URL is exactly equal and its pairing still has a
    // ready connection. If that extension has disconnected since, the fill falls back to the
    // latest pairing instead of failing.
    if (current->page_source && current->page_source->url == url &&
        ready_pairing(*current, current->page_source->pairing_id)) {
        pairing = current->page_source->pairing_id;
    } else {
        pairing = latest_pairing(*current);
    }
    if (!pairing) {
        return false;
    }
    // The pairing was chosen from an earlier snapshot and `send_to` takes a new one, so this can
    // still be false if the connection stopped being ready in between.
    return send_to_pairing(
        *current, bridge::FillPage{std::move(item), std::move(url), std::move(open), submit, false},
        *pairing);
}

bool send_fill_in_new_tab(framework::AppContext& context, std::string item, std::string url) {
    const Bridge* current = context.globals().find<Bridge>();
    if (current == nullptr) {
        return false;
    }
    const auto pairing = latest_pairing(*current);
    if (!pairing) {
        return false;
    }
    // The two trailing flags are fixed to true here, whereas `send_fill_page` passes the caller's
    // `submit` and false. The requester's `open` and `submit` values play no part in this path.
    return send_to_pairing(
        *current, bridge::FillPage{std::move(item), std::move(url), std::nullopt, true, true},
        *pairing);
}

bool any_extension_ready(framework::AppContext& context) {
    const Bridge* current = context.globals().find<Bridge>();
    if (current == nullptr || current->shared == nullptr) {
        return false;
    }
    const auto connections = bridge::snapshot_bridge_connections(*current->shared);
    return std::ranges::any_of(connections, [](const Connection& connection) {
        return connection->session_summary().ready;
    });
}

void record_page_source(framework::AppContext& context, std::uint32_t connection_id,
                        std::string url) {
    const Bridge* current = context.globals().find<Bridge>();
    if (current == nullptr || current->shared == nullptr) {
        return;
    }
    for (const Connection& connection : bridge::snapshot_bridge_connections(*current->shared)) {
        if (connection->id != connection_id) {
            continue;
        }
        bridge::SessionSummary summary = connection->session_summary();
        // Without a pairing there is nothing to send a later fill back to, so the source recorded
        // before is kept.
        if (summary.pairing_id.empty()) {
            return;
        }
        // The global is read through a const pointer, so the change is made on a copy that is then
        // set whole. `current` is not used after that.
        Bridge changed = *current;
        changed.page_source = PageSource{std::move(summary.pairing_id), std::move(url)};
        context.globals().set(std::move(changed));
        return;
    }
}

bool BridgePopupRequester::request_popup(pid_t browser_process) {
    return desktop_bridge::request_popup(context_, browser_process);
}

bool BridgeFillRequester::any_extension_ready() const {
    return desktop_bridge::any_extension_ready(context_);
}

bool BridgeFillRequester::send_fill_page(const command::details::FillPage& fill) {
    return desktop_bridge::send_fill_page(context_, fill.item.to_string(), fill.url, fill.open,
                                          fill.submit);
}

bool BridgeFillRequester::send_fill_in_new_tab(const command::details::FillPage& fill) {
    return desktop_bridge::send_fill_in_new_tab(context_, fill.item.to_string(), fill.url);
}

}  // namespace vorlamen::desktop_bridge
