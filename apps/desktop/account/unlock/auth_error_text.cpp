#include "account/unlock/auth_error_text.h"

#include <array>
#include <string_view>
#include <variant>

#include "shell/i18n/translate.h"

namespace vorlamen {
namespace {

struct CodeKey {
    std::string_view code;
    i18n::TextKey key;
};

constexpr std::array<CodeKey, 6> server_code_keys = {{
    {"no_recovery", "errors.noRecovery"},
    {"invalid_code", "errors.invalidCode"},
    {"rate_limited", "errors.rateLimited"},
    {"account_exists", "errors.accountExists"},
    {"recovery_waiting", "errors.recoveryWaiting"},
    {"invalid_credentials", "errors.invalidCredentials"},
}};

template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
// Spelled out for clang, which does not deduce an aggregate's bases from its initialisers.
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

}  // namespace

i18n::TextKey auth_error_key(const sync::AccountErrorKind& error) noexcept {
    using Kind = sync::AccountErrorKind;
    return std::visit(
        Overloaded{
            [](const Kind::Server& server) -> i18n::TextKey {
                for (const CodeKey& entry : server_code_keys) {
                    if (entry.code == server.code) {
                        return entry.key;
                    }
                }
                return "errors.server";
            },
            [](const Kind::Offline&) -> i18n::TextKey { return "errors.offline"; },
            [](const Kind::DeviceKeys&) -> i18n::TextKey { return "errors.deviceKeysWindows"; },
            [](const Kind::WeakPassword&) -> i18n::TextKey { return "errors.weakPassword"; },
            [](const Kind::WrongPassword&) -> i18n::TextKey { return "errors.wrongPassword"; },
            [](const Kind::Internal&) -> i18n::TextKey { return "errors.internal"; },
        },
        error.value());
}

std::string auth_error_text(const sync::AccountErrorKind& error) {
    if (error.is<sync::AccountErrorKind::WeakPassword>()) {
        const std::string min = std::to_string(min_master_password_length);
        return i18n::translate("errors.weakPassword", {{"min", min}});
    }
    return i18n::translate(auth_error_key(error));
}

}  // namespace vorlamen
