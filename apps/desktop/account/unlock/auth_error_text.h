#pragma once

#include <cstdint>
#include <string>

#include "base/i18n/text_key.h"
#include "sync/account/account_error.h"

namespace vorlamen {

// The shortest master password a new account or a recovery accepts, as the weak-password
// sentence names it.
inline constexpr std::uint32_t min_master_password_length = 10;

// The translation key of the sentence that tells the user why signing in, creating an account,
// a recovery step or unlocking failed. Server codes are compared whole and case-sensitively; a
// code without a sentence of its own reads as the server having refused.
[[nodiscard]] i18n::TextKey auth_error_key(const sync::AccountErrorKind& error) noexcept;

// That sentence in the locale current now, the weak-password one with its minimum filled in.
// Never fails.
[[nodiscard]] std::string auth_error_text(const sync::AccountErrorKind& error);

}  // namespace vorlamen
