/*
 * Holds the state of the signed-in account: its files under one data folder, the cached server
 * session, the remembered unlock key and the usage counters. session() hands out the cached
 * session or renews it by signing a server challenge with the device key. It holds refresh_lock_
 * across the whole renewal, while session_mutex_, unlock_key_mutex_ and usage_mutex_ each guard
 * one piece of state. forget_account_locally() takes the refresh lock as well, so a renewal
 * started through session() cannot run while the files are being deleted.
 */
#include "sync/account/account_service.h"

#include <algorithm>
#include <thread>

#include "local_files.h"
#include "platform/log.h"
#include "sync/account/sign_in.h"
#include "sync/client/transport.h"
#include "sync/records/account.h"
#include "vault/crypto/statements.h"
#include "vault/store/vault_store.h"

namespace vorlamen::sync {
namespace {

class SteadyClock final : public MonotonicClock {
  public:
    std::chrono::steady_clock::time_point now() const noexcept override {
        return std::chrono::steady_clock::now();
    }
};

// operator+= adds to the file name without a separator: vault.sqlite and -wal give
// vault.sqlite-wal, where /= would give a path inside a folder.
std::filesystem::path with_suffix(const std::filesystem::path& path, std::string_view suffix) {
    std::filesystem::path out = path;
    out += std::string(suffix);
    return out;
}

// Deletes `path` when present; logs "vorlamen: could not remove <path>: <error>" otherwise.
bool remove_logged(const std::filesystem::path& path) {
    if (auto removed = detail::remove_if_present(path); !removed) {
        platform::log_failure("could not remove " + path.string(), removed.error().message());
        return false;
    }
    return true;
}

}  // namespace

const MonotonicClock& steady_monotonic_clock() noexcept {
    static const SteadyClock clock;
    return clock;
}

// Status and code must both match: a 401 with any other code does not count.
bool is_unauthorized(const ClientError& error) noexcept {
    const auto* api = error.get_if<ClientError::Api>();
    return api != nullptr && api->status == 401 && api->code == "unauthorized";
}

std::expected<vault::SigningKey, DeviceKeyError> load_device_signing_key(
    const DeviceSecretsStore& store) {
    auto seed = store.open_device_secret(DeviceSecret::DeviceKey);
    if (!seed) {
        return std::unexpected(seed.error());
    }
    if (seed->size() != vault::signing_seed_bytes) {
        return std::unexpected(DeviceKeyError::Failed);
    }
    return vault::SigningKey::from_seed(std::span<const std::uint8_t, vault::signing_seed_bytes>(
        seed->data(), vault::signing_seed_bytes));
}

std::expected<Accounts, std::error_code> AccountService::create(AccountServiceParts parts) {
    auto runtime = ApiRuntime::start();
    if (!runtime) {
        return std::unexpected(runtime.error());
    }
    return Accounts(new AccountService(std::move(parts), std::move(*runtime)));
}

AccountService::AccountService(AccountServiceParts parts, std::unique_ptr<ApiRuntime> runtime)
    : runtime_(std::move(runtime)),
      api_(std::move(parts.api)),
      vault_path_(parts.data_dir / "vault.sqlite"),
      device_secrets_(parts.data_dir / device_secrets_file_name, std::move(parts.sealer)),
      quick_unlock_(parts.data_dir / "quick-unlock.json", std::move(parts.protector),
                    parts.quick_unlock_period),
      settings_path_(parts.data_dir / "settings.json"),
      usage_path_(parts.data_dir / "usage.json"),
      new_password_cost_(parts.new_password_cost),
      data_dir_(std::move(parts.data_dir)),
      hooks_(std::move(parts.hooks)),
      monotonic_(*parts.monotonic),
      clock_(*parts.clock) {
    // A missing or unreadable counters file is no error; counting then starts from nothing.
    if (const auto text = detail::read_small_file(usage_path_)) {
        if (auto counters = read_usage_counters(*text)) {
            usage_counters_ = std::move(*counters);
        }
    }
}

// The run time goes first, while everything its work may reach is still there.
AccountService::~AccountService() {
    runtime_.reset();
}

bool AccountService::stop(std::chrono::steady_clock::time_point deadline) {
    // The calls in flight give up at once, so that the work waiting on them ends in the bound.
    api_.transport().abandon();
    return runtime_->stop(deadline);
}

UsageCounters AccountService::usage_counters() const {
    const std::lock_guard lock(usage_mutex_);
    return usage_counters_;
}

std::expected<void, std::error_code> AccountService::add_item_use(const vault::ItemId& id,
                                                                  std::int64_t now_ms) {
    // The lock covers the file write too, so two uses at once cannot write their snapshots in the
    // wrong order. If the write fails, the use still counts in memory.
    const std::lock_guard lock(usage_mutex_);
    std::vector<std::int64_t>& times = usage_counters_[id.bytes()];
    // A negative time is stored as 0. The oldest entries stand at the front and make room for new
    // ones: with N kept, a list of N + 1 loses its first.
    times.push_back(std::max<std::int64_t>(now_ms, 0));
    if (times.size() > usage_times_kept) {
        times.erase(times.begin(),
                    times.begin() + static_cast<std::ptrdiff_t>(times.size() - usage_times_kept));
    }
    return write_usage_file(usage_path_, usage_counters_);
}

std::optional<ServerSession> AccountService::cached_session() const {
    // Read before the lock, so another thread may store a session with a later time in between;
    // the first test below treats that one as fresh.
    const auto now = monotonic_.now();
    const std::lock_guard lock(session_mutex_);
    if (!session_) {
        return std::nullopt;
    }
    if (now >= session_->obtained && std::chrono::duration_cast<std::chrono::seconds>(
                                         now - session_->obtained) >= session_reuse_age) {
        return std::nullopt;
    }
    return ServerSession{session_->token, session_->expiry, {}, session_->identity_epoch};
}

std::expected<ServerSession, AccountErrorKind> AccountService::session() {
    if (auto fresh = cached_session()) {
        return std::move(*fresh);
    }
    const std::lock_guard refresh(refresh_lock_);
    // Another thread may have renewed while this one waited for the lock; looking again saves a
    // second renewal.
    if (auto fresh = cached_session()) {
        return std::move(*fresh);
    }
    return renew();
}

std::expected<ServerSession, AccountErrorKind> AccountService::renew() {
    vault::IdBytes account_id{};
    vault::IdBytes device_id{};
    {
        auto store = vault::VaultStore::open(vault_path_);
        if (!store) {
            return std::unexpected(vault_error_kind(store.error()));
        }
        account_id = store->account().id;
        device_id = store->account().device_id;
    }
    auto key = load_device_signing_key(device_secrets_);
    if (!key) {
        return std::unexpected(AccountErrorKind(key.error()));
    }
    auto challenge = post_json(api_, "v1/auth/challenges", session_challenge_body(device_id));
    if (!challenge) {
        return std::unexpected(client_error_code(challenge.error()));
    }
    // The signature covers the challenge together with both ids, so it cannot serve for another
    // challenge, account or device.
    const vault::Signature signature = vault::sign_statement(
        *key, vault::device_session_transcript(*challenge, account_id, device_id));
    auto answer = post_for_session(
        api_, "v1/auth/sessions",
        session_body(account_id, device_id, *challenge, signature, api_.os_version()));
    if (!answer) {
        return std::unexpected(client_error_code(answer.error()));
    }
    auto account = check_account(std::move(answer->account));
    if (!account) {
        return std::unexpected(client_error_code(account.error()));
    }
    // Nothing is cached until the answer is known to be for the account in the local vault.
    if (auto same = check_same_account(*account, account_id); !same) {
        return std::unexpected(client_error_code(same.error()));
    }
    ServerSession fresh{std::move(answer->session.token), std::move(answer->session.expires_at),
                        monotonic_.now(), account->identity_epoch};
    ServerSession copy{fresh.token, fresh.expiry, {}, fresh.identity_epoch};
    {
        const std::lock_guard lock(session_mutex_);
        session_ = std::move(fresh);
    }
    return copy;
}

void AccountService::clear_session() noexcept {
    const std::lock_guard lock(session_mutex_);
    session_.reset();
}

void AccountService::store_session(ServerSession session) {
    // Whatever time the caller put in is replaced, as age is measured by this service's monotonic
    // clock.
    session.obtained = monotonic_.now();
    const std::lock_guard lock(session_mutex_);
    session_ = std::move(session);
}

void AccountService::remember_unlock_key(
    std::span<const std::uint8_t, unlock_key_bytes> unlock_key) {
    vault::SecretBytes fresh(unlock_key);
    const std::lock_guard lock(unlock_key_mutex_);
    // The key it replaces is wiped as it goes.
    unlock_key_ = std::move(fresh);
}

void AccountService::forget_unlock_key() noexcept {
    const std::lock_guard lock(unlock_key_mutex_);
    unlock_key_.reset();  // SecretBytes wipes its block as it goes
}

std::optional<vault::SecretBytes> AccountService::remembered_unlock_key() const {
    const std::lock_guard lock(unlock_key_mutex_);
    // A copy: forget_unlock_key() does not reach it, so the caller decides how long it lives.
    return unlock_key_;
}

void AccountService::confirm_master_password(
    std::span<const std::uint8_t, unlock_key_bytes> unlock_key) {
    // The key is kept in memory even when quick unlock is off; saving it for quick unlock is an
    // extra whose failure is ignored.
    remember_unlock_key(unlock_key);
    if (!hooks_->quick_unlock_enabled()) {
        return;
    }
    const auto seconds = static_cast<std::uint64_t>(platform::now_millis(clock_) / 1000);
    (void)quick_unlock_.save_quick_unlock(unlock_key, seconds);
}

RememberedKeyEnrollment AccountService::enroll_remembered_key() {
    // Held until the save is done, as the span points into unlock_key_ and another thread could
    // otherwise wipe or replace it.
    const std::lock_guard lock(unlock_key_mutex_);
    if (!unlock_key_) {
        return RememberedKeyEnrollment::NoKey;
    }
    const auto seconds = static_cast<std::uint64_t>(platform::now_millis(clock_) / 1000);
    const std::span<const std::uint8_t, unlock_key_bytes> key(unlock_key_->data(),
                                                              unlock_key_bytes);
    return quick_unlock_.save_quick_unlock(key, seconds) ? RememberedKeyEnrollment::Saved
                                                         : RememberedKeyEnrollment::NotSaved;
}

std::expected<void, AccountErrorKind> AccountService::forget_account_locally() {
    // The open vault first: new locks give `Closed`, and its connection goes with the last
    // reference, which operations still running may hold. The refresh lock is not held while
    // they end, as they may need a renewal to end.
    if (std::shared_ptr<SharedVault> open = hooks_->take_open_vault()) {
        open->close();
        const std::weak_ptr<SharedVault> last = open;
        open.reset();
        // The caller must hold no share of the vault itself, or this never ends. The local share
        // is dropped first for the same reason; close() has already turned new locks away.
        while (!last.expired()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // No renewal reads the files while they go.
    const std::lock_guard refresh(refresh_lock_);
    clear_session();
    {
        const std::lock_guard lock(unlock_key_mutex_);
        unlock_key_.reset();
    }
    quick_unlock_.remove_quick_unlock();
    device_secrets_.remove_device_secrets();
    if (auto removed = detail::remove_if_present(vault_path_.parent_path() / "recovery.json");
        !removed) {
        platform::log_failure("could not forget the recovery", removed.error().message());
    }
    {
        const std::lock_guard lock(usage_mutex_);
        usage_counters_.clear();
    }
    (void)remove_logged(usage_path_);
    // SQLite's rollback journal too: a later vault would take a left one as its own.
    for (const std::filesystem::path& path :
         {vault_path_, with_suffix(vault_path_, "-journal"), with_suffix(vault_path_, "-wal"),
          with_suffix(vault_path_, "-shm")}) {
        // Failures above do not stop the clean-up, but a vault file that cannot be removed ends
        // the call with Internal, and the files after it in the list are not tried.
        if (!remove_logged(path)) {
            return std::unexpected(AccountErrorKind::Internal{});
        }
    }
    return {};
}

bool AccountService::has_local_account() const {
    std::error_code device_error;
    const auto device = std::filesystem::status(device_secrets_.path(), device_error);
    // Both files are needed: a vault without the device secrets, or the reverse, does not count as
    // an account.
    return vault_path_taken(vault_path_) && !device_error && std::filesystem::exists(device);
}

std::expected<JoinGuard, AccountErrorKind> AccountService::begin_join() {
    bool expected = false;
    // One join at a time: the exchange succeeds for the caller that finds false, and others get
    // Internal until its guard is gone.
    if (!joining_.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) {
        return std::unexpected(AccountErrorKind(AccountErrorKind::Internal{}));
    }
    return JoinGuard(joining_);
}

bool vault_path_taken(const std::filesystem::path& path) {
    std::error_code error;
    // Links are not followed, so even a dangling link counts as taken.
    const auto status = std::filesystem::symlink_status(path, error);
    // Asked before the error, which may be set for a missing file as well.
    if (status.type() == std::filesystem::file_type::not_found) {
        return false;
    }
    if (error) {
        return true;
    }
    if (status.type() != std::filesystem::file_type::regular) {
        return true;
    }
    // An empty regular file leaves the path free; a size that cannot be read counts as taken.
    const auto size = std::filesystem::file_size(path, error);
    return error || size != 0;
}

JoinGuard::JoinGuard(JoinGuard&& other) noexcept
    : joining_(std::exchange(other.joining_, nullptr)) {}

JoinGuard& JoinGuard::operator=(JoinGuard&& other) noexcept {
    // Without this test, assigning a guard to itself would clear the flag while the guard still
    // points at it.
    if (this != &other) {
        if (joining_ != nullptr) {
            joining_->store(false, std::memory_order_release);
        }
        joining_ = std::exchange(other.joining_, nullptr);
    }
    return *this;
}

JoinGuard::~JoinGuard() {
    // A moved-from guard holds null and leaves the flag to its new owner.
    if (joining_ != nullptr) {
        joining_->store(false, std::memory_order_release);
    }
}

}  // namespace vorlamen::sync
