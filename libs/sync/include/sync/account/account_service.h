#pragma once

// The account service: the one shared object through which signed-in work reaches the server
// and the device-bound state of the account. It owns the "vorlamen-api" run time, the API
// client, the paths of the account's files in the app data folder, the device secrets and
// quick-unlock stores, the usage counters, the cached server session with the lock that
// serialises its renewal, the cost of new master passwords and the remembered unlock key.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>

#include "platform/clock.h"
#include "sync/account/account_error.h"
#include "sync/account/device_secrets.h"
#include "sync/account/quick_unlock.h"
#include "sync/account/usage_counters.h"
#include "sync/client/api_client.h"
#include "sync/client/api_runtime.h"
#include "sync/records/shared_vault.h"
#include "vault/base/item_id.h"
#include "vault/base/secret.h"
#include "vault/crypto/signing_key.h"

namespace vorlamen::sync {

// A cached session is reused while it is younger than this.
inline constexpr std::chrono::seconds session_reuse_age{3300};

// The monotonic clock the session's age is measured with.
class MonotonicClock {
  public:
    virtual ~MonotonicClock() = default;
    [[nodiscard]] virtual std::chrono::steady_clock::time_point now() const noexcept = 0;
};
// std::chrono::steady_clock.
[[nodiscard]] const MonotonicClock& steady_monotonic_clock() noexcept;

struct ServerSession {
    vault::SecretString token;  // sent as "Bearer <token>"; never logged
    std::string expiry;         // "expiresAt" as the server sent it; never consulted
    std::chrono::steady_clock::time_point obtained{};  // meaningful only in the slot
    std::uint64_t identity_epoch = 0;
};

// The Argon2id cost of every new master-password hash.
struct NewPasswordCost {
    std::uint32_t memory_kib = 1048576;
    std::uint32_t iterations = 2;
    std::uint32_t parallelism = 4;
};

// What the service asks of the program around it. Every call may come from any thread.
class AccountHooks : public TextLookup {
  public:
    // The text of a translation key in the current language.
    std::string translate(std::string_view key) const override { return std::string(key); }
    // A fresh read of the "quickUnlock" setting.
    [[nodiscard]] virtual bool quick_unlock_enabled() { return false; }
    // Hands over the open vault to be closed (the caller gives up its own reference), or
    // nothing when no vault is open.
    [[nodiscard]] virtual std::shared_ptr<SharedVault> take_open_vault() { return nullptr; }
    // Resets what the program keeps of the account after it signed out.
    virtual void reset_after_sign_out() {}
    // Runs `task` where results are delivered (the UI thread); runs it at once by default.
    virtual void execute(std::move_only_function<void()> task) { task(); }
};

class AccountService;

// What `AccountService::enroll_remembered_key` did.
enum class RememberedKeyEnrollment : std::uint8_t {
    Saved,
    NoKey,     // no key is remembered: nothing written
    NotSaved,  // `save_quick_unlock` failed
};
// The program's one shared reference to the service; every operation takes its own copy.
using Accounts = std::shared_ptr<AccountService>;

// What the service is built from.
struct AccountServiceParts {
    ApiClient api;
    std::filesystem::path data_dir;
    std::shared_ptr<DeviceSealer> sealer;
    std::shared_ptr<QuickUnlockProtector> protector;
    std::uint64_t quick_unlock_period = quick_unlock_two_weeks;
    NewPasswordCost new_password_cost{};
    std::shared_ptr<AccountHooks> hooks = std::make_shared<AccountHooks>();
    const MonotonicClock* monotonic = &steady_monotonic_clock();
    const platform::Clock* clock = &platform::system_clock();
};

// The device's Ed25519 signing key from device.json: the store's error, or `Failed` for a seed
// that is not 32 bytes. Every working copy of the seed is wiped.
[[nodiscard]] std::expected<vault::SigningKey, DeviceKeyError> load_device_signing_key(
    const DeviceSecretsStore& store);

// True when anything is at `path` that a new vault must not replace: a file, a folder, a link, or
// an entry whose information cannot be read for another reason than its absence. A zero-length
// regular file is what a killed creation leaves and counts as free.
[[nodiscard]] bool vault_path_taken(const std::filesystem::path& path);

// The one join (sign-in, account creation, recovery completion) that runs on a service. Ends
// the join when destroyed; the service must outlive it.
class JoinGuard {
  public:
    JoinGuard(JoinGuard&& other) noexcept;
    JoinGuard& operator=(JoinGuard&& other) noexcept;
    JoinGuard(const JoinGuard&) = delete;
    JoinGuard& operator=(const JoinGuard&) = delete;
    ~JoinGuard();

  private:
    friend class AccountService;
    explicit JoinGuard(std::atomic<bool>& joining) noexcept : joining_(&joining) {}
    std::atomic<bool>* joining_;
};

class AccountService {
  public:
    // Builds the run time, joins the paths, reads usage.json (a missing or bad file gives an
    // empty map) and starts with an empty session slot and no remembered key. The system's error
    // when the run time's threads cannot start.
    [[nodiscard]] static std::expected<Accounts, std::error_code> create(AccountServiceParts parts);
    ~AccountService();
    AccountService(const AccountService&) = delete;
    AccountService& operator=(const AccountService&) = delete;

    // Stops the run time before the program ends: every call in flight on the service's client
    // (and its copies) is cancelled, as is every later one (they give `Network`); work handed
    // over from now on, and the work still queued, ends with `Internal`; the work that runs is
    // waited for until `deadline`. True when every thread of the run time had ended by then and
    // was joined; false when one still runs (a later call waits again). Repeatable, from any
    // thread.
    [[nodiscard]] bool stop(std::chrono::steady_clock::time_point deadline);

    ApiRuntime& runtime() noexcept { return *runtime_; }
    const ApiClient& api() const noexcept { return api_; }
    const std::filesystem::path& vault_path() const noexcept { return vault_path_; }
    const DeviceSecretsStore& device_secrets() const noexcept { return device_secrets_; }
    const QuickUnlockStore& quick_unlock() const noexcept { return quick_unlock_; }
    // For the settings' master-password interval (`QuickUnlockStore::set_period`).
    QuickUnlockStore& quick_unlock() noexcept { return quick_unlock_; }
    const std::filesystem::path& settings_path() const noexcept { return settings_path_; }
    const std::filesystem::path& usage_path() const noexcept { return usage_path_; }
    const NewPasswordCost& new_password_cost() const noexcept { return new_password_cost_; }
    AccountHooks& hooks() const noexcept { return *hooks_; }
    [[nodiscard]] UsageCounters usage_counters() const;
    // Records a use of `id` at `now_ms` (a time before 1970 counts as 0): appended to its times,
    // of which the last `usage_times_kept` stay, then the whole map written with
    // `write_usage_file` under the usage mutex, so two uses never interleave in the file. On a
    // write failure the map keeps the time and the file stays as it was; the failure is returned.
    [[nodiscard]] std::expected<void, std::error_code> add_item_use(const vault::ItemId& id,
                                                                    std::int64_t now_ms);

    // The slot's session while it is younger than 3300 s (a clock reading earlier than its
    // instant counts as young), else nothing; a stale session stays in the slot.
    [[nodiscard]] std::optional<ServerSession> cached_session() const;
    // A fresh session: the cached one, or one renewed under the refresh lock with the device
    // key (one renewal at a time; a waiter takes the session the renewal before it stored).
    // Fails with the vault error's kind (no request sent), DeviceKeys (no request sent), or the
    // requests' errors through `client_error_code`; an answer for another account is
    // Server("invalid_response"). A failed renewal leaves the slot as it was.
    [[nodiscard]] std::expected<ServerSession, AccountErrorKind> session();
    // Empties the session slot, whatever it holds.
    void clear_session() noexcept;
    // Puts `session`, obtained now, in the slot in place of what it holds.
    void store_session(ServerSession session);

    // Keeps `unlock_key` in memory, wiping the key it replaces.
    void remember_unlock_key(std::span<const std::uint8_t, unlock_key_bytes> unlock_key);
    // Wipes the remembered key and leaves none held; harmless when none is.
    void forget_unlock_key() noexcept;
    // A copy of the remembered key, when one is held.
    [[nodiscard]] std::optional<vault::SecretBytes> remembered_unlock_key() const;
    // After an accepted master password: remembers the key, then saves the quick-unlock record
    // with the current time when the "quickUnlock" setting is on.
    void confirm_master_password(std::span<const std::uint8_t, unlock_key_bytes> unlock_key);
    // Saves the quick-unlock record of the remembered key, confirmed at the clock's current time,
    // holding the key's lock for the whole save so no copy of it leaves the service.
    [[nodiscard]] RememberedKeyEnrollment enroll_remembered_key();

    // Drops every trace of the account on this device: closes the open vault and waits until
    // nothing holds it any more, then under the refresh lock empties the session slot and the
    // remembered key, removes quick-unlock.json, device.json (forgetting its device key),
    // recovery.json, the usage counters and usage.json, then vault.sqlite, vault.sqlite-journal,
    // -wal and -shm in that order. Only a vault file that exists and cannot be deleted fails it,
    // with `Internal` (logged "vorlamen: could not remove <path>: <error>"; the files after it
    // are kept). Blocks: run it on the run time.
    [[nodiscard]] std::expected<void, AccountErrorKind> forget_account_locally();
    // True when the vault path is taken (`vault_path_taken`) and the file information of
    // device.json can be read.
    [[nodiscard]] bool has_local_account() const;

    // Starts a join on this device: `Internal` while another one holds its guard, else the guard
    // that ends it. Takes no lock and may be called from any thread.
    [[nodiscard]] std::expected<JoinGuard, AccountErrorKind> begin_join();

    // The text shown for `DeviceKeys` errors.
    [[nodiscard]] std::string device_keys_error_text() const {
        return sync::device_keys_error_text(*hooks_);
    }

  private:
    explicit AccountService(AccountServiceParts parts, std::unique_ptr<ApiRuntime> runtime);
    std::expected<ServerSession, AccountErrorKind> renew();

    std::unique_ptr<ApiRuntime> runtime_;
    ApiClient api_;
    std::filesystem::path vault_path_;
    DeviceSecretsStore device_secrets_;
    QuickUnlockStore quick_unlock_;
    std::filesystem::path settings_path_;
    std::filesystem::path usage_path_;
    mutable std::mutex usage_mutex_;
    UsageCounters usage_counters_;
    mutable std::mutex session_mutex_;
    std::optional<ServerSession> session_;
    std::mutex refresh_lock_;
    NewPasswordCost new_password_cost_;
    mutable std::mutex unlock_key_mutex_;
    std::optional<vault::SecretBytes> unlock_key_;
    std::atomic<bool> joining_{false};

    std::filesystem::path data_dir_;
    std::shared_ptr<AccountHooks> hooks_;
    const MonotonicClock& monotonic_;
    const platform::Clock& clock_;
};

// --- running work on the run time --------------------------------------------------------------

namespace detail {

template <class Result>
struct TaskState {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<Result> result;
    bool wanted = true;
    std::move_only_function<void(Result)> deliver;
};

}  // namespace detail

// The caller's side of work on the run time. Dropping it cancels nothing: the work runs to its
// end and its result is dropped.
template <class Result>
class ApiTask {
  public:
    explicit ApiTask(std::shared_ptr<detail::TaskState<Result>> state) : state_(std::move(state)) {}
    ApiTask(ApiTask&&) noexcept = default;
    ApiTask& operator=(ApiTask&&) noexcept = default;
    ~ApiTask() {
        if (state_) {
            const std::lock_guard lock(state_->mutex);
            state_->wanted = false;
            state_->deliver = nullptr;
        }
    }

    // Blocks until the work ends and gives its result; for callers without a delivery and off
    // the UI thread. Once only; a task whose result went to its delivery gives `Internal`.
    [[nodiscard]] Result wait() {
        std::unique_lock lock(state_->mutex);
        state_->done.wait(lock, [&] { return state_->result.has_value(); });
        Result result = std::move(*state_->result);
        state_->result.reset();
        return result;
    }

  private:
    std::shared_ptr<detail::TaskState<Result>> state_;
};

// Runs `work` (returning a std::expected<…, AccountErrorKind>) on the run time's blocking pool.
// When it ends, its result goes to `deliver` through the executor hook, unless the handle was
// dropped; work that throws, or that the run time drops unrun, ends with `Internal`, logging
// nothing. The work holds a reference to the service while it runs.
template <class Work, class Result = std::invoke_result_t<Work&>>
[[nodiscard]] ApiTask<Result> run_on_api_runtime(
    const Accounts& accounts, Work work,
    std::type_identity_t<std::move_only_function<void(Result)>> deliver = {}) {
    auto state = std::make_shared<detail::TaskState<Result>>();
    state->deliver = std::move(deliver);
    // Ends the task once: the result is kept for `wait` or handed to the delivery.
    auto finish = [](const Accounts& service, const std::shared_ptr<detail::TaskState<Result>>& s,
                     Result result) {
        std::unique_lock lock(s->mutex);
        if (s->wanted && s->deliver) {
            auto deliver_now = std::move(s->deliver);
            s->deliver = nullptr;
            lock.unlock();
            service->hooks().execute(
                [deliver_now = std::move(deliver_now), result = std::move(result)]() mutable {
                    deliver_now(std::move(result));
                });
            lock.lock();
            s->result.emplace(std::unexpected(AccountErrorKind(AccountErrorKind::Internal{})));
        } else {
            s->result.emplace(std::move(result));
        }
        s->done.notify_all();
    };
    // Destroying the work unrun (the run time stopping) still ends the task.
    struct Runner {
        Accounts service;
        std::shared_ptr<detail::TaskState<Result>> state;
        std::optional<Work> work;
        decltype(finish) end;
        bool ran = false;
        Runner(Accounts a, std::shared_ptr<detail::TaskState<Result>> s, Work w, decltype(finish) f)
            : service(std::move(a)), state(std::move(s)), work(std::move(w)), end(f) {}
        Runner(Runner&& other) noexcept
            : service(std::move(other.service)),
              state(std::move(other.state)),
              work(std::move(other.work)),
              end(other.end),
              ran(other.ran) {
            other.ran = true;
        }
        void operator()() {
            ran = true;
            std::optional<Result> result;
            try {
                result.emplace((*work)());
            } catch (...) {
                result.emplace(std::unexpected(AccountErrorKind(AccountErrorKind::Internal{})));
            }
            work.reset();
            end(service, state, std::move(*result));
        }
        ~Runner() {
            if (!ran && state) {
                end(service, state,
                    Result(std::unexpected(AccountErrorKind(AccountErrorKind::Internal{}))));
            }
        }
    };
    ApiTask<Result> handle(state);
    AccountService& service = *accounts;
    (void)service.runtime().run_blocking(Runner(accounts, state, std::move(work), finish));
    return handle;
}

// --- authorized calls --------------------------------------------------------------------------

// True for the one answer that is retried: status 401 with the code exactly "unauthorized".
[[nodiscard]] bool is_unauthorized(const ClientError& error) noexcept;

// Runs a signed-in call: `call(ApiClient, const ServerSession&)` gives a std::expected<T,
// ClientError> and keeps nothing between attempts (its inputs are what it captured). Gets a
// session (its failure is returned, nothing attempted), makes the first attempt on a copy of the
// client, and after a 401 "unauthorized" empties the slot, gets a new session and makes one
// second attempt, whose outcome is final. Errors reach the caller through `client_error_code`.
template <class Call>
[[nodiscard]] auto authorized(AccountService& service, Call&& call) -> std::expected<
    typename std::invoke_result_t<Call&, ApiClient, const ServerSession&>::value_type,
    AccountErrorKind> {
    auto session = service.session();
    if (!session) {
        return std::unexpected(std::move(session.error()));
    }
    using T = typename std::invoke_result_t<Call&, ApiClient, const ServerSession&>::value_type;
    auto first = call(ApiClient(service.api()), std::as_const(*session));
    if (first) {
        if constexpr (std::is_void_v<T>) {
            return {};
        } else {
            return std::move(*first);
        }
    }
    if (!is_unauthorized(first.error())) {
        return std::unexpected(client_error_code(first.error()));
    }
    service.clear_session();
    auto renewed = service.session();
    if (!renewed) {
        return std::unexpected(std::move(renewed.error()));
    }
    auto second = call(ApiClient(service.api()), std::as_const(*renewed));
    if (second) {
        if constexpr (std::is_void_v<T>) {
            return {};
        } else {
            return std::move(*second);
        }
    }
    return std::unexpected(client_error_code(second.error()));
}

// The outcome of a request and the step that follows it, apart.
template <class T, class U>
struct TwoStepOutcome {
    std::expected<T, AccountErrorKind> request;
    // Nothing when the request failed and the trailing step never ran.
    std::optional<std::expected<U, AccountErrorKind>> trailing;
};

// A request followed by a trailing step (a sync round after a change): each is retried on its
// own under `authorized`'s rule (the request's value may not be void), so a 401 "unauthorized" in
// the trailing step never sends the request again. `trailing(ApiClient, const ServerSession&, const
// T&)` gets the request's value.
template <class Request, class Trailing>
[[nodiscard]] auto authorized(AccountService& service, Request&& request, Trailing&& trailing) {
    using T = typename std::invoke_result_t<Request&, ApiClient, const ServerSession&>::value_type;
    using U = typename std::invoke_result_t<Trailing&, ApiClient, const ServerSession&,
                                            const T&>::value_type;
    TwoStepOutcome<T, U> outcome{authorized(service, request), std::nullopt};
    if (outcome.request) {
        const T& value = *outcome.request;
        outcome.trailing.emplace(
            authorized(service, [&](ApiClient client, const ServerSession& session) {
                return trailing(std::move(client), session, value);
            }));
    }
    return outcome;
}

}  // namespace vorlamen::sync
