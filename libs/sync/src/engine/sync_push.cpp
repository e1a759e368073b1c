#include "sync/engine/sync_push.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "sync/engine/item_merge.h"
#include "sync/engine/item_push.h"
#include "sync/engine/item_rekey.h"
#include "sync/engine/push_bodies.h"
#include "sync/engine/push_preparation.h"
#include "sync/keys/pushed_items.h"
#include "sync/records/item_access.h"
#include "sync/records/item_json.h"
#include "sync/records/item_versions.h"
#include "sync/records/people.h"
#include "vault/store/items.h"
#include "vault/store/pending.h"
#include "vault/store/server_rows.h"

namespace vorlamen::sync {
namespace {

constexpr int max_attempts = 3;
// Content changes prepared before their turn: enough that the preparing thread rarely waits for
// the requests, few enough that a stop or an error wastes little sealing.
constexpr std::size_t prepared_ahead = 4;

// Accepted pushes are recorded together, up to this many or for this long: a commit waits for
// the disk, so one per item bounded a large push by the disk rather than by the server. An
// accepted push not yet recorded when the program dies stays pending and is sent again; the
// server then answers with its copy, which the merge finds equal and drops.
constexpr std::size_t recorded_together = 256;
constexpr std::chrono::milliseconds recorded_within{1000};

// Accepted pushes checked and waiting for their one transaction.
class AcceptedPushes {
  public:
    std::expected<void, ClientError> add(vault::VaultStore& store, PushedItem pushed) {
        const auto now = std::chrono::steady_clock::now();
        if (waiting_.empty()) {
            first_at_ = now;
        }
        waiting_.push_back(std::move(pushed));
        if (waiting_.size() < recorded_together && now - first_at_ < recorded_within) {
            return {};
        }
        return record(store);
    }
    std::expected<void, ClientError> record(vault::VaultStore& store) {
        auto stored = store_pushed_items(store, waiting_);
        waiting_.clear();
        return stored;
    }
    std::expected<void, ClientError> record(SharedVault& vault) {
        if (waiting_.empty()) {
            return {};
        }
        auto guard = vault.lock();
        if (!guard) {
            waiting_.clear();
            return std::unexpected(std::move(guard.error()));
        }
        return record(guard->store());
    }

  private:
    std::vector<PushedItem> waiting_;
    std::chrono::steady_clock::time_point first_at_;
};

// A change whose local inputs do not check out: counted as failed so that a later pull can bring
// what it needs, instead of stopping every round before that pull.
class Unpreparable {
  public:
    explicit Unpreparable(ClientError error) : error(std::move(error)) {}
    ClientError error;
};

bool is_check_failure(const ClientError& error) noexcept {
    if (error.is<ClientError::InvalidResponse>()) {
        return true;
    }
    const auto* failed = error.get_if<vault::VaultError>();
    return failed != nullptr && (failed->kind() == vault::VaultErrorKind::BadSignature ||
                                 failed->kind() == vault::VaultErrorKind::Corrupted);
}

bool is_api(const ClientError& error, int status, std::string_view code = {}) {
    const auto* api = error.get_if<ClientError::Api>();
    return api != nullptr && api->status == status && (code.empty() || api->code == code);
}

// Moves the local item to a fresh id: its rows under the old id go, its contents are saved
// (queueing their push) and its trash time kept, all or nothing.
std::expected<void, ClientError> move_to_new_id(vault::VaultStore& store,
                                                const vault::ItemId& old_id) {
    auto transaction = store.transaction();
    if (!transaction) {
        return std::unexpected(ClientError(std::move(transaction.error())));
    }
    auto item = vault::read_item(store, old_id);
    if (!item) {
        return std::unexpected(ClientError(std::move(item.error())));
    }
    auto trashed_at = vault::item_trashed_at(store, old_id);
    if (!trashed_at) {
        return std::unexpected(ClientError(std::move(trashed_at.error())));
    }
    if (auto deleted = vault::delete_item_everywhere(store, old_id); !deleted) {
        return std::unexpected(ClientError(std::move(deleted.error())));
    }
    item->id = vault::new_item_id();
    if (auto saved = vault::save_item(store, *item); !saved) {
        return std::unexpected(ClientError(std::move(saved.error())));
    }
    if (*trashed_at) {
        if (auto trashed = vault::trash_item(store, item->id, **trashed_at); !trashed) {
            return std::unexpected(ClientError(std::move(trashed.error())));
        }
    }
    if (auto committed = transaction->commit(); !committed) {
        return std::unexpected(ClientError(std::move(committed.error())));
    }
    return {};
}

std::expected<void, ClientError> forget_server_copy(vault::VaultStore& store,
                                                    const vault::ItemId& id) {
    auto statement = store.conn().prepare("DELETE FROM server_items WHERE id = ?1");
    if (!statement) {
        return std::unexpected(ClientError(std::move(statement.error())));
    }
    statement->bind(1, vault::ByteView(id.span()));
    if (auto done = statement->run(); !done) {
        return std::unexpected(ClientError(std::move(done.error())));
    }
    return {};
}

std::expected<void, ClientError> mark_rekey_pending(vault::VaultStore& store,
                                                    const vault::ItemId& id) {
    auto row = vault::read_server_item(store, id);
    if (!row) {
        return std::unexpected(ClientError(std::move(row.error())));
    }
    if (!*row) {
        return {};
    }
    auto applied = vault::server_item_applied(store, id);
    if (!applied) {
        return std::unexpected(ClientError(std::move(applied.error())));
    }
    (*row)->rekey_pending = true;
    if (auto stored = vault::upsert_server_item(store, **row, *applied); !stored) {
        return std::unexpected(ClientError(std::move(stored.error())));
    }
    return {};
}

// The re-key body of `prepared`: the access list and history fetched, their unknown signers
// brought in, then everything sealed again under the lock.
std::expected<nlohmann::ordered_json, std::variant<ClientError, Unpreparable>> rekey_body(
    SharedVault& vault, const PushContext& context, const PreparedPush& prepared) {
    const vault::ItemId& id = prepared.pending.change.item;
    auto access = fetch_item_access(context.client, context.token, id, context.cancel);
    if (!access) {
        return std::unexpected(std::move(access.error()));
    }
    auto versions = fetch_item_versions(context.client, context.token, id, context.cancel);
    if (!versions) {
        return std::unexpected(std::move(versions.error()));
    }
    std::set<vault::IdBytes> signers;
    for (const VersionJson& version : *versions) {
        signers.insert(version.signed_by.value_or(version.author_id));
    }
    if (auto fetched =
            fetch_unknown_people(vault, context.client, context.token, signers, context.cancel);
        !fetched) {
        return std::unexpected(std::move(fetched.error()));
    }
    auto guard = vault.lock();
    if (!guard) {
        return std::unexpected(std::move(guard.error()));
    }
    auto rekeyed = rekey_item(*guard, prepared, *access, *versions, context.account_key_epoch);
    if (!rekeyed) {
        if (is_check_failure(rekeyed.error())) {
            return std::unexpected(Unpreparable(std::move(rekeyed.error())));
        }
        return std::unexpected(std::move(rekeyed.error()));
    }
    return write_item_push_body(*rekeyed);
}

using Preparation = std::expected<std::optional<PreparedPush>, ClientError>;

// Content changes prepared on a thread of its own, in the order started, while the current one
// waits for the server's answer: sealing an item takes about as long as a request, so the two
// overlap. The preparation reads the store under its lock and seals without it.
class Preparations {
  public:
    Preparations(SharedVault& vault, std::uint64_t account_key_epoch)
        : vault_(vault), account_key_epoch_(account_key_epoch) {}
    Preparations(const Preparations&) = delete;
    Preparations& operator=(const Preparations&) = delete;
    ~Preparations() {
        {
            std::lock_guard held(mutex_);
            stopping_ = true;
        }
        wanted_.notify_one();
        if (worker_.joinable()) {
            worker_.join();
        }
    }

    // Without a thread to spare the item is prepared when its turn comes, as it would be anyway.
    void start(const vault::ItemId& item_id) {
        if (!worker_.joinable()) {
            try {
                worker_ = std::thread([this] { serve(); });
            } catch (const std::system_error&) {
                return;
            }
        }
        {
            std::lock_guard held(mutex_);
            queued_.push_back(item_id);
        }
        wanted_.notify_one();
    }
    // The preparation started for `item_id`, once done, or nothing when none was started.
    std::optional<Preparation> take(const vault::ItemId& item_id) {
        std::unique_lock held(mutex_);
        const auto in_ready = [&] {
            return std::find_if(ready_.begin(), ready_.end(),
                                [&](const auto& one) { return one.first == item_id; });
        };
        if (in_ready() == ready_.end() && working_ != item_id &&
            std::find(queued_.begin(), queued_.end(), item_id) == queued_.end()) {
            return std::nullopt;
        }
        done_.wait(held, [&] { return in_ready() != ready_.end(); });
        const auto found = in_ready();
        std::optional<Preparation> taken(std::move(found->second));
        ready_.erase(found);
        return taken;
    }

  private:
    void serve() {
        std::unique_lock held(mutex_);
        for (;;) {
            wanted_.wait(held, [this] { return stopping_ || !queued_.empty(); });
            if (stopping_) {
                return;
            }
            const vault::ItemId item_id = queued_.front();
            queued_.pop_front();
            working_ = item_id;
            held.unlock();
            Preparation prepared = prepare_item_push(vault_, item_id, account_key_epoch_);
            held.lock();
            ready_.emplace_back(item_id, std::move(prepared));
            working_.reset();
            done_.notify_all();
        }
    }

    SharedVault& vault_;
    const std::uint64_t account_key_epoch_;
    std::mutex mutex_;
    std::condition_variable wanted_;
    std::condition_variable done_;
    bool stopping_ = false;
    std::deque<vault::ItemId> queued_;                         // started, not begun
    std::optional<vault::ItemId> working_;                     // being prepared
    std::deque<std::pair<vault::ItemId, Preparation>> ready_;  // done, not taken
    std::thread worker_;
};

// push_item_change with the failures of local checks kept apart; an accepted push joins
// `accepted` (recorded with the others there) when given, else is recorded at once. `first`, when
// given, is the first attempt's preparation, made beforehand; `sending` runs as the first request
// leaves.
std::expected<bool, std::variant<ClientError, Unpreparable>> push_item(
    SharedVault& vault, const PushContext& context, SyncReport& report,
    const vault::ItemId& item_id, AcceptedPushes* accepted = nullptr,
    std::optional<Preparation> first = std::nullopt,
    const std::function<void()>& sending = nullptr) {
    for (int attempt = 0; attempt < max_attempts; ++attempt) {
        PreparedPush prepared;
        {
            Preparation ready = attempt == 0 && first
                                    ? std::move(*first)
                                    : prepare_item_push(vault, item_id, context.account_key_epoch);
            if (!ready) {
                if (is_check_failure(ready.error())) {
                    return std::unexpected(Unpreparable(std::move(ready.error())));
                }
                return std::unexpected(std::move(ready.error()));
            }
            if (!*ready) {
                return false;
            }
            prepared = std::move(**ready);
        }
        const bool rekey = prepared.server && prepared.server->rekey_pending;
        nlohmann::ordered_json body;
        if (rekey) {
            auto built = rekey_body(vault, context, prepared);
            if (!built) {
                return std::unexpected(std::move(built.error()));
            }
            body = std::move(*built);
        } else {
            body = write_item_owner_fields(prepared);
        }
        auto request = context.client.authorized_request(
            rekey ? Method::Post : Method::Put, item_path(item_id) + (rekey ? "/rekey" : ""),
            context.token);
        if (!request) {
            return std::unexpected(std::move(request.error()));
        }
        request->json_body(body).allow_large_conflict();
        if (attempt == 0 && sending) {
            sending();
        }
        auto answer = push_item_content(context.client, *request, context.cancel);

        auto guard = vault.lock();
        if (!guard) {
            return std::unexpected(std::move(guard.error()));
        }
        vault::VaultStore& store = guard->store();
        if (!answer) {
            const ClientError& error = answer.error();
            if (!rekey && is_api(error, 404)) {
                if (auto forgot = forget_server_copy(store, item_id); !forgot) {
                    return std::unexpected(std::move(forgot.error()));
                }
                continue;
            }
            if (!rekey && is_api(error, 409, "rekey_required")) {
                if (auto marked = mark_rekey_pending(store, item_id); !marked) {
                    return std::unexpected(std::move(marked.error()));
                }
                continue;
            }
            if (rekey &&
                (is_api(error, 409, "stale_key") || is_api(error, 409, "history_changed") ||
                 is_api(error, 409, "access_changed"))) {
                continue;
            }
            return std::unexpected(std::move(answer.error()));
        }
        if (const auto* taken = std::get_if<PushAnswer::Accepted>(&answer->value)) {
            auto checked = check_pushed_item(store, prepared.pending, prepared.had_conflict,
                                             taken->item, prepared.signed_statements);
            if (!checked) {
                return std::unexpected(std::move(checked.error()));
            }
            auto kept = accepted != nullptr
                            ? accepted->add(store, std::move(*checked))
                            : store_pushed_items(store, std::span<const PushedItem>(&*checked, 1));
            if (!kept) {
                return std::unexpected(std::move(kept.error()));
            }
            return true;
        }
        const auto& conflict = std::get<PushAnswer::Conflict>(answer->value);
        if (!conflict.item) {
            if (rekey) {
                return std::unexpected(ClientError(ClientError::InvalidResponse{}));
            }
            if (auto moved = move_to_new_id(store, item_id); !moved) {
                return std::unexpected(std::move(moved.error()));
            }
            return false;
        }
        report.conflicts += 1;
        if (auto merged = merge_conflicting_item(*guard, prepared, *conflict.item); !merged) {
            return std::unexpected(std::move(merged.error()));
        }
        if (rekey) {
            return false;
        }
    }
    return false;
}

ClientError error_of(std::variant<ClientError, Unpreparable> failure) {
    if (auto* unpreparable = std::get_if<Unpreparable>(&failure)) {
        return std::move(unpreparable->error);
    }
    return std::get<ClientError>(std::move(failure));
}

}  // namespace

std::expected<bool, ClientError> push_item_change(SharedVault& vault, const PushContext& context,
                                                  SyncReport& report,
                                                  const vault::ItemId& item_id) {
    auto pushed = push_item(vault, context, report, item_id);
    if (!pushed) {
        return std::unexpected(error_of(std::move(pushed.error())));
    }
    return *pushed;
}

std::expected<void, ClientError> push_changes(SharedVault& vault, const PushContext& context,
                                              SyncReport& report) {
    std::vector<vault::PendingEntry> pending;
    {
        auto guard = vault.lock();
        if (!guard) {
            return std::unexpected(std::move(guard.error()));
        }
        if (!guard->store().is_unlocked()) {
            return {};
        }
        auto listed = vault::list_pending(guard->store());
        if (!listed) {
            return std::unexpected(ClientError(std::move(listed.error())));
        }
        pending = std::move(*listed);
    }
    AcceptedPushes accepted;
    Preparations ahead(vault, context.account_key_epoch);
    std::size_t started_end = 0;  // the changes before it were started or are done
    const auto stop_with = [&](ClientError error) -> std::expected<void, ClientError> {
        if (auto recorded = accepted.record(vault); !recorded) {
            return recorded;
        }
        return std::unexpected(std::move(error));
    };
    for (std::size_t at = 0; at < pending.size(); ++at) {
        const vault::PendingEntry& change = pending[at];
        // Asked to stop: the changes pushed so far stay recorded, the rest wait for a later round.
        if (context.cancel.stop_requested()) {
            return stop_with(ClientError(ClientError::Network{"the call was cancelled"}));
        }
        // Trash, restore and record changes read the server copies the content changes stored.
        if (change.change.kind != vault::PendingChange::Kind::Content) {
            if (auto recorded = accepted.record(vault); !recorded) {
                return recorded;
            }
        }
        std::expected<bool, std::variant<ClientError, Unpreparable>> outcome = false;
        switch (change.change.kind) {
            case vault::PendingChange::Kind::Content: {
                // The content changes that follow, up to `prepared_ahead`, are prepared while
                // this one waits for its answer.
                const auto prepare_following = [&] {
                    started_end = std::max(started_end, at + 1);
                    while (started_end < pending.size() && started_end <= at + prepared_ahead &&
                           pending[started_end].change.kind ==
                               vault::PendingChange::Kind::Content) {
                        ahead.start(pending[started_end].change.item);
                        ++started_end;
                    }
                };
                outcome = push_item(vault, context, report, change.change.item, &accepted,
                                    ahead.take(change.change.item), prepare_following);
                break;
            }
            case vault::PendingChange::Kind::Trash:
            case vault::PendingChange::Kind::Restore: {
                auto pushed = push_trash_or_restore(vault, context, change);
                outcome = pushed ? decltype(outcome)(*pushed)
                                 : std::unexpected(std::variant<ClientError, Unpreparable>(
                                       std::move(pushed.error())));
                break;
            }
            case vault::PendingChange::Kind::Record: {
                auto pushed = push_record_change(vault, context, report, change.change.record);
                outcome = pushed ? decltype(outcome)(*pushed)
                                 : std::unexpected(std::variant<ClientError, Unpreparable>(
                                       std::move(pushed.error())));
                break;
            }
        }
        if (outcome) {
            report.pushed += *outcome ? 1 : 0;
            continue;
        }
        if (std::holds_alternative<Unpreparable>(outcome.error())) {
            report.failed += 1;
            continue;
        }
        ClientError error = std::get<ClientError>(std::move(outcome.error()));
        const auto* api = error.get_if<ClientError::Api>();
        if ((api != nullptr && api->status >= 400 && api->status < 500 && api->status != 401) ||
            error.is<ClientError::KeysChanged>()) {
            report.failed += 1;
            continue;
        }
        return stop_with(std::move(error));
    }
    return accepted.record(vault);
}

}  // namespace vorlamen::sync
