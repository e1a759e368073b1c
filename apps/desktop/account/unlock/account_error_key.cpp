/*
 * Maps an account error to a translation key without translating it. Callers supply what differs
 * between operations: the table of server codes and the key for a weak password.
 */
#include "account/unlock/account_error_key.h"

#include <variant>

#include "vault/base/overloaded.h"

namespace vorlamen {

i18n::TextKey account_error_key(const sync::AccountErrorKind& error,
                                std::span<const ServerCodeKey> server_codes,
                                i18n::TextKey weak_password) noexcept {
    using Kind = sync::AccountErrorKind;
    // std::visit needs one return type from all handlers; those returning a literal name it, or
    // they would deduce a plain character pointer.
    return std::visit(
        vault::Overloaded{
            [&](const Kind::Server& server) -> i18n::TextKey {
                // The first matching entry wins, and an empty table sends each server code to the
                // general refusal.
                for (const ServerCodeKey& entry : server_codes) {
                    if (entry.code == server.code) {
                        return entry.key;
                    }
                }
                return "errors.server";
            },
            [](const Kind::Offline&) -> i18n::TextKey { return "errors.offline"; },
            [](const Kind::DeviceKeys&) -> i18n::TextKey { return "errors.deviceKeysWindows"; },
            [&](const Kind::WeakPassword&) { return weak_password; },
            [](const Kind::WrongPassword&) -> i18n::TextKey { return "errors.wrongPassword"; },
            [](const Kind::Internal&) -> i18n::TextKey { return "errors.internal"; },
        },
        error.value());
}

}  // namespace vorlamen
