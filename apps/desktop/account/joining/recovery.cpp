#include "account/joining/recovery.h"

#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

#include "account/joining/account_items.h"
#include "account/joining/install.h"
#include "account/joining/kept_join.h"
#include "platform/log.h"
#include "sync/account/sign_in.h"
#include "sync/engine/sync_round.h"
#include "sync/records/shared_vault.h"
#include "vault/base/unicode.h"
#include "vault/crypto/code_text.h"
#include "vault/draft/draft_dates.h"
#include "vault/model/password_strength.h"

namespace vorlamen::account::joining {
namespace {

using sync::AccountErrorKind;

// The bytes "vorlamen", sealed once to learn that the device key store works before anything is
// sent; the key and the sealed bytes are thrown away.
constexpr std::uint8_t probe_bytes[] = {'v', 'o', 'r', 'l', 'a', 'm', 'e', 'n'};

bool same_address(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

std::expected<void, AccountErrorKind> probe_device_keys(sync::DeviceSealer& sealer) {
    auto key = sealer.create_key();
    if (!key) {
        return std::unexpected(AccountErrorKind(key.error()));
    }
    auto sealed = sealer.seal(*key, probe_bytes);
    sealer.forget_key(*key);
    if (!sealed) {
        return std::unexpected(AccountErrorKind(sealed.error()));
    }
    return {};
}

// The account's first sync before it is handed over, so that its own items are matched against
// what the server already holds. The store moves into a vault of its own for the round and back.
vault::VaultStore first_sync(sync::AccountService& service, vault::VaultStore store) {
    auto session = service.session();
    auto shared = std::make_shared<sync::SharedVault>(std::move(store));
    if (session) {
        auto round = sync::engine_sync(*shared, service.api(), *session);
        if (!round) {
            platform::log_failure("the first sync after the recovery failed",
                                  round.error().message());
        }
    } else {
        platform::log_failure("the first sync after the recovery failed", session.error().debug());
    }
    auto held = shared->lock();
    if (!held) {
        // Nothing closes this vault but its own scope.
        platform::fatal("the recovered vault", "closed while it was being synced");
    }
    return std::move(held->store());
}

}  // namespace

std::string_view join_locale(bool portuguese) noexcept {
    return portuguese ? "pt-BR" : "en";
}

std::expected<void, AccountErrorKind> request_recovery_email_code(const sync::ApiClient& client,
                                                                  std::string_view email,
                                                                  bool portuguese) {
    auto sent = sync::post_json_unit(
        client, "v1/auth/email-codes",
        sync::email_code_body(vault::trim(email), join_locale(portuguese), true));
    if (!sent) {
        return std::unexpected(sync::client_error_code(sent.error()));
    }
    return {};
}

std::optional<std::string> local_account_email(const sync::AccountService& service) {
    std::error_code error;
    if (!std::filesystem::exists(service.vault_path(), error) ||
        !std::filesystem::exists(service.device_secrets().path(), error)) {
        return std::nullopt;
    }
    auto store = vault::VaultStore::open(service.vault_path());
    if (!store) {
        return std::nullopt;
    }
    return store->account().email;
}

std::expected<StoredRecovery, AccountErrorKind> start_recovery(
    const sync::AccountService& service, std::string_view email, std::string_view code,
    sync::RecoverySecret secret, const std::optional<std::string>& local_email,
    const platform::Clock& clock) {
    const std::string_view trimmed_email = vault::trim(email);
    const std::string_view trimmed_code = vault::trim(code);
    if (local_email && !same_address(*local_email, trimmed_email)) {
        return std::unexpected(AccountErrorKind::Internal{});
    }
    const std::filesystem::path folder = service.vault_path().parent_path();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        platform::log_failure("could not create " + folder.string(), error.message());
        return std::unexpected(AccountErrorKind::Internal{});
    }
    auto started = sync::start_recovery(service.api(), trimmed_email, trimmed_code, secret);
    if (!started) {
        return std::unexpected(sync::client_error_code(started.error()));
    }
    const std::optional<std::int64_t> available_at = vault::parse_timestamp(started->available_at);
    if (!available_at || *available_at < earliest_recovery_instant ||
        *available_at > latest_recovery_instant) {
        return std::unexpected(AccountErrorKind::Server{"invalid_response"});
    }
    StoredRecovery record{std::string(trimmed_email), platform::now_millis(clock), *available_at};
    if (!write_pending_recovery(service.vault_path(), record)) {
        return std::unexpected(AccountErrorKind::Internal{});
    }
    return record;
}

std::expected<vault::VaultStore, AccountErrorKind> recover_account(
    sync::AccountService& service, vault::SecretString new_password,
    vault::SecretBytes recovery_secret, bool portuguese, const platform::Clock& clock,
    platform::RandomSource& random) {
    if (!vault::estimate_password_strength(new_password.view()).is_acceptable()) {
        return std::unexpected(AccountErrorKind::WeakPassword{});
    }
    auto join = service.begin_join();
    if (!join) {
        return std::unexpected(std::move(join.error()));
    }
    if (recovery_secret.size() != sync::recovery_code_bytes) {
        return std::unexpected(AccountErrorKind::Internal{});
    }
    const std::optional<StoredRecovery> pending = read_pending_recovery(service.vault_path());
    if (!pending) {
        return std::unexpected(AccountErrorKind::Server{"no_recovery"});
    }
    sync::DeviceSealer& sealer = service.device_secrets().sealer();
    if (auto probed = probe_device_keys(sealer); !probed) {
        return std::unexpected(std::move(probed.error()));
    }
    // Secrets an earlier join kept are never replaced before the server has said whether it took
    // them: they may be the only copy of an account's Secret Key.
    sync::CompletionFile kept = completion_file(service);
    if (auto room = make_room_for_join(service, kept); !room) {
        return std::unexpected(std::move(room.error()));
    }
    auto device = new_device_identity(random);
    if (!device) {
        return std::unexpected(std::move(device.error()));
    }

    auto joined = sync::complete_recovery(
        service.api(), pending->email,
        sync::RecoverySecret(recovery_secret.data(), sync::recovery_code_bytes),
        std::move(new_password), service.new_password_cost(), joining_device(*device), kept);
    recovery_secret = vault::SecretBytes();
    if (!joined) {
        return std::unexpected(sync::client_error_code(joined.error().error));
    }
    if (auto forgotten = service.forget_account_locally(); !forgotten) {
        return std::unexpected(std::move(forgotten.error()));
    }
    // The new codes, kept past the install for the account's own items.
    const vault::SecretBytes secret_key = joined->secret_key;
    std::optional<vault::SecretBytes> recovery_code = joined->recovery_secret;
    auto installed = install_joined_account(service, std::move(*joined), *device);
    if (!installed) {
        return std::unexpected(std::move(installed.error()));
    }
    vault::VaultStore store = first_sync(service, std::move(*installed));

    bool items_saved = true;
    if (recovery_code && recovery_code->size() == vault::code_payload_bytes &&
        secret_key.size() == vault::code_payload_bytes) {
        const AccountCodes codes{CodeBytes(secret_key.data(), vault::code_payload_bytes),
                                 CodeBytes(recovery_code->data(), vault::code_payload_bytes)};
        auto saved = save_account_code_items(store, pending->email, codes, join_locale(portuguese),
                                             clock, random);
        if (!saved) {
            items_saved = false;
            platform::log_failure("could not save the account's own items",
                                  saved.error().message());
        }
    }
    if (items_saved) {
        sync::forget_pending_completion(kept);
    }
    return store;
}

}  // namespace vorlamen::account::joining
