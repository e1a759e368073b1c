#include "account/error_text.h"

#include <array>
#include <string_view>
#include <utility>

#include "shell/i18n/translate.h"

namespace vorlamen {
namespace {

struct CodeKey {
    std::string_view code;
    i18n::TextKey key;
};

constexpr std::array<CodeKey, 8> server_code_keys = {{
    {"not_synced", "sharing.notSyncedYet"},
    {"rate_limited", "errors.rateLimited"},
    {"keys_changed", "errors.keysChanged"},
    {"invalid_grantee", "errors.cantShare"},
    {"invalid_request", "backup.invalidEmail"},
    {"code_unconfirmed", "backup.newCodeUnconfirmed"},
    {"too_many_invitations", "backup.tooManyInvitations"},
    {"removed_without_code", "backup.removedWithoutCode"},
}};

template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};

}  // namespace

i18n::TextKey error_message_key(const sync::AccountErrorKind& error) noexcept {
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
            [](const Kind::WeakPassword&) -> i18n::TextKey { return "errors.internal"; },
            [](const Kind::WrongPassword&) -> i18n::TextKey { return "errors.wrongPassword"; },
            [](const Kind::Internal&) -> i18n::TextKey { return "errors.internal"; },
        },
        error.value());
}

std::string error_message_text(const sync::AccountErrorKind& error) {
    return i18n::translate(error_message_key(error));
}

}  // namespace vorlamen
