/*
 * Requests and checks e-mail codes, then creates an account in an order built around losing no
 * secrets. `create_account` holds one join claim while it settles an earlier join's file, makes
 * keys and registers. `SignUpKeeper` is the hook `register_account` is given to write the new
 * secrets to the completion file; that file outlives a failed install or a failed save of the code
 * items, and is forgotten here only once both are done.
 */
#include "account/joining/sign_up.h"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "account/joining/account_items.h"
#include "account/joining/install.h"
#include "account/joining/kept_join.h"
#include "platform/log.h"
#include "sync/account/account_creation.h"
#include "sync/account/recovery.h"
#include "sync/account/sign_in.h"
#include "sync/client/api_client.h"
#include "vault/base/unicode.h"
#include "vault/model/password_strength.h"

namespace vorlamen::account::joining {
namespace {

// For calls where success is the whole answer: nothing from the response is handed back, and a
// client error is turned into the account's error kind.
std::expected<void, sync::AccountErrorKind> post_unit(sync::AccountService& service,
                                                      std::string_view path,
                                                      const nlohmann::ordered_json& body) {
    if (auto sent = sync::post_json_unit(service.api(), path, body); !sent) {
        return std::unexpected(sync::client_error_code(sent.error()));
    }
    return {};
}

// Keeps the new account's secrets in recovery-completion.json, after a try of the device key
// store so that a store that cannot seal says why.
class SignUpKeeper final : public sync::CompletionKeeper {
  public:
    // Both arguments are held by reference, so the file and the sealer must outlive the keeper; in
    // `create_account` they do.
    SignUpKeeper(sync::CompletionFile& file, sync::DeviceSealer& sealer)
        : file_(file), sealer_(sealer) {}

    // Seals a throwaway text with a throwaway key first, because the result of `file_.keep` is
    // reported only as `Internal`. The trial is what lets a key store failure reach the user as
    // `DeviceKeys` with its own reason.
    std::expected<void, sync::ClientError> keep(const sync::PendingCompletion& pending) override {
        static constexpr std::string_view probe = "vorlamen";
        auto key = sealer_.create_key();
        if (!key) {
            return refuse(sync::AccountErrorKind::DeviceKeys{key.error()});
        }
        auto sealed = sealer_.seal(
            *key,
            vault::ByteView(reinterpret_cast<const std::uint8_t*>(probe.data()), probe.size()));
        // Runs before `sealed` is looked at, so the trial key is dropped whether or not sealing
        // worked.
        sealer_.forget_key(*key);
        if (!sealed) {
            return refuse(sync::AccountErrorKind::DeviceKeys{sealed.error()});
        }
        if (auto kept = file_.keep(pending); !kept) {
            return refuse(sync::AccountErrorKind::Internal{});
        }
        return {};
    }
    void forget() noexcept override { sync::forget_pending_completion(file_); }

    // Why the secrets could not be kept, once `keep` failed.
    const std::optional<sync::AccountErrorKind>& failure() const noexcept { return failure_; }

  private:
    // The interface can return only a `ClientError`, which has no room for the account's error
    // kind. The real reason is put in `failure_`, and the `Random` error returned is merely a
    // signal to stop; it should not be shown as the cause.
    std::expected<void, sync::ClientError> refuse(sync::AccountErrorKind why) {
        failure_.emplace(std::move(why));
        return std::unexpected(sync::ClientError(vault::VaultError(vault::VaultErrorKind::Random)));
    }

    sync::CompletionFile& file_;
    sync::DeviceSealer& sealer_;
    std::optional<sync::AccountErrorKind> failure_;
};

}  // namespace

std::string_view sign_up_locale(bool english) noexcept {
    return english ? "en" : "pt-BR";
}

std::expected<void, sync::AccountErrorKind> request_email_code(sync::AccountService& service,
                                                               std::string_view email,
                                                               bool english) {
    return post_unit(service, "v1/auth/email-codes",
                     sync::email_code_body(vault::trim(email), sign_up_locale(english), false));
}

std::expected<void, sync::AccountErrorKind> check_email_code(sync::AccountService& service,
                                                             std::string_view email,
                                                             std::string_view code) {
    return post_unit(service, "v1/auth/email-codes/check",
                     sync::email_code_check_body(vault::trim(email), vault::trim(code)));
}

std::expected<vault::VaultStore, sync::AccountErrorKind> create_account(
    sync::AccountService& service, std::string_view email, std::string_view code,
    vault::SecretString password, bool english, platform::RandomSource& random) {
    // Until the password is moved into the key making, each early return clears it by hand. A new
    // check placed above that move needs the same `clear`.
    if (!vault::estimate_password_strength(password.view()).is_acceptable()) {
        password.clear();
        return std::unexpected(sync::AccountErrorKind::WeakPassword{});
    }
    auto join = service.begin_join();
    if (!join) {
        password.clear();
        return std::unexpected(std::move(join.error()));
    }
    if (vault_path_taken(service.vault_path())) {
        password.clear();
        return std::unexpected(sync::AccountErrorKind::Internal{});
    }
    // Secrets kept by an earlier join are never replaced before the server has said whether it
    // took them: a second creation would otherwise lose the account the first one made.
    sync::CompletionFile file = completion_file(service);
    // Comes before new keys are made and before the keeper can write to `file`, since that write
    // would take the place of the secrets already there.
    if (auto earlier = make_room_for_join(service, file); !earlier) {
        password.clear();
        return std::unexpected(std::move(earlier.error()));
    }
    auto keys =
        sync::make_new_account_keys(std::move(password), service.new_password_cost(), random);
    if (!keys) {
        return std::unexpected(sync::client_error_code(keys.error()));
    }
    auto device = new_device_identity(random);
    if (!device) {
        return std::unexpected(std::move(device.error()));
    }

    const std::string trimmed_email(vault::trim(email));
    const sync::NewAccountRequest request{trimmed_email, std::string(vault::trim(code)),
                                          std::string(sign_up_locale(english))};
    // Shares `file` with the steps around it: what the keeper writes during registration is what
    // the last line of this function forgets.
    SignUpKeeper keeper(file, service.device_secrets().sealer());
    auto joined = sync::register_account(service.api(), std::move(*keys), request,
                                         joining_device(*device), keeper);
    if (!joined) {
        if (keeper.failure()) {
            return std::unexpected(*keeper.failure());
        }
        return std::unexpected(sync::client_error_code(joined.error().error));
    }

    // The codes the own items keep, before the install takes the joined account.
    const vault::SecretBytes secret_key(joined->secret_key.span());
    const vault::SecretBytes recovery_code(joined->recovery_secret.value().span());
    auto store = install_joined_account(service, std::move(*joined), *device);
    if (!store) {
        return std::unexpected(std::move(store.error()));
    }
    // The length is given here rather than taken from the buffers, so both must hold at least
    // `vault::code_payload_bytes` bytes.
    const AccountCodes codes{CodeBytes(secret_key.data(), vault::code_payload_bytes),
                             CodeBytes(recovery_code.data(), vault::code_payload_bytes)};
    if (auto saved = save_account_code_items(*store, trimmed_email, codes, request.locale,
                                             platform::system_clock(), random);
        !saved) {
        // The account exists and is installed by now, so an error would wrongly tell the caller
        // that creation failed. Returning before the forget below leaves the file for a later
        // save.
        platform::log_failure(own_items_failure, saved.error().message());
        return store;
    }
    sync::forget_pending_completion(file);
    return store;
}

}  // namespace vorlamen::account::joining
