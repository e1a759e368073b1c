/*
 * Joins an existing account by claiming the service's join, refusing locally when the vault path
 * or key length rules it out, then passing the server's answer to the install step together with
 * the device identity made just before.
 */
#include "account/joining/sign_in.h"

#include <span>
#include <utility>

#include "account/joining/install.h"
#include "sync/account/password_sign_in.h"
#include "vault/base/unicode.h"

namespace vorlamen::account::joining {

std::expected<vault::VaultStore, sync::AccountErrorKind> sign_in(sync::AccountService& service,
                                                                 std::string_view email,
                                                                 vault::SecretString password,
                                                                 vault::SecretBytes account_key) {
    const auto internal = [] {
        return std::unexpected(sync::AccountErrorKind(sync::AccountErrorKind::Internal{}));
    };
    // `join` stays in scope until the function returns, so the path check, the sign-in and the
    // install all happen under one claim.
    auto join = service.begin_join();
    if (!join) {
        return std::unexpected(std::move(join.error()));
    }
    if (vault_path_taken(service.vault_path())) {
        return internal();
    }
    // The fixed-extent span built below has undefined behaviour unless the count equals its
    // extent, so the length is settled here.
    if (account_key.size() != sync::account_key_bytes) {
        return internal();
    }
    auto device = new_device_identity();
    if (!device) {
        return std::unexpected(std::move(device.error()));
    }
    auto joined =
        sync::sign_in_with_password(service.api(), vault::trim(email), std::move(password),
                                    std::span<const std::uint8_t, sync::account_key_bytes>(
                                        account_key.data(), sync::account_key_bytes),
                                    joining_device(*device));
    if (!joined) {
        return std::unexpected(sync::client_error_code(joined.error()));
    }
    return install_joined_account(service, std::move(*joined), *device);
}

}  // namespace vorlamen::account::joining
