/*
 * Maps an account error to a translation key through the shared `account_error_key`, giving it
 * this module's table of server codes and a general key, and then turns that key into text.
 */
#include "account/error_text.h"

#include <array>

#include "account/unlock/account_error_key.h"
#include "base/i18n/translate.h"

namespace vorlamen {
namespace {

// The count is part of the type: a ninth pair does not compile until it is raised.
constexpr std::array<ServerCodeKey, 8> server_code_keys = {{
    {"not_synced", "sharing.notSyncedYet"},
    {"rate_limited", "errors.rateLimited"},
    {"keys_changed", "errors.keysChanged"},
    {"invalid_grantee", "errors.cantShare"},
    {"invalid_request", "backup.invalidEmail"},
    {"code_unconfirmed", "backup.newCodeUnconfirmed"},
    {"too_many_invitations", "backup.tooManyInvitations"},
    {"removed_without_code", "backup.removedWithoutCode"},
}};

}  // namespace

i18n::TextKey error_message_key(const sync::AccountErrorKind& error) noexcept {
    return account_error_key(error, server_code_keys, "errors.internal");
}

std::string error_message_text(const sync::AccountErrorKind& error) {
    return i18n::translate(error_message_key(error));
}

}  // namespace vorlamen
