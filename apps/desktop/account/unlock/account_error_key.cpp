#include "account/unlock/account_error_key.h"

#include <variant>

namespace vorlamen {
namespace {

template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
// Spelled out for clang, which does not deduce an aggregate's bases from its initialisers.
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

}  // namespace

i18n::TextKey account_error_key(const sync::AccountErrorKind& error,
                                std::span<const ServerCodeKey> server_codes,
                                i18n::TextKey weak_password) noexcept {
    using Kind = sync::AccountErrorKind;
    return std::visit(
        Overloaded{
            [&](const Kind::Server& server) -> i18n::TextKey {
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
