/*
 * Binds the shared error mapping to the server codes of signing in and recovery, then translates
 * the key it gives.
 */
#include "account/unlock/auth_error_text.h"

#include <array>

#include "account/unlock/account_error_key.h"
#include "base/i18n/translate.h"

namespace vorlamen {
namespace {

constexpr std::array<ServerCodeKey, 6> server_code_keys = {{
    {"no_recovery", "errors.noRecovery"},
    {"invalid_code", "errors.invalidCode"},
    {"rate_limited", "errors.rateLimited"},
    {"account_exists", "errors.accountExists"},
    {"recovery_waiting", "errors.recoveryWaiting"},
    {"invalid_credentials", "errors.invalidCredentials"},
}};

}  // namespace

i18n::TextKey auth_error_key(const sync::AccountErrorKind& error) noexcept {
    return account_error_key(error, server_code_keys, "errors.weakPassword");
}

std::string auth_error_text(const sync::AccountErrorKind& error) {
    // This kind is handled before the general path because its sentence needs the minimum as an
    // argument, which a bare key cannot carry; translated below, it would lack the number.
    if (error.is<sync::AccountErrorKind::WeakPassword>()) {
        const std::string min = std::to_string(min_master_password_length);
        return i18n::translate("errors.weakPassword", {{"min", min}});
    }
    return i18n::translate(auth_error_key(error));
}

}  // namespace vorlamen
