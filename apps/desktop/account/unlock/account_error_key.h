#pragma once

#include <span>
#include <string_view>

#include "base/i18n/text_key.h"
#include "sync/account/account_error.h"

namespace vorlamen {

// A server code with a sentence of its own, and that sentence's translation key.
struct ServerCodeKey {
    std::string_view code;
    i18n::TextKey key;
};

// The translation key of the sentence that tells the user why an account operation failed. A
// server code is looked up in `server_codes`, compared whole and case-sensitively; one missing
// there reads as the server having refused. A weak password reads as `weak_password`, since only
// some operations send a new password. Being offline, the device's keys, a wrong password and an
// internal failure each have a sentence of their own.
[[nodiscard]] i18n::TextKey account_error_key(const sync::AccountErrorKind& error,
                                              std::span<const ServerCodeKey> server_codes,
                                              i18n::TextKey weak_password) noexcept;

}  // namespace vorlamen
