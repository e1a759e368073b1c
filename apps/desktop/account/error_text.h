#pragma once

#include <string>

#include "base/i18n/text_key.h"
#include "sync/account/account_error.h"

namespace vorlamen {

// The translation key of the sentence that tells the user why an account operation failed. The
// server codes with a sentence of their own are compared whole and case-sensitively; any other
// code reads as the server having refused. A weak password reads as an internal failure: the
// operations that show this text never send a new password.
[[nodiscard]] i18n::TextKey error_message_key(const sync::AccountErrorKind& error) noexcept;

// That sentence in the current locale. Never fails.
[[nodiscard]] std::string error_message_text(const sync::AccountErrorKind& error);

}  // namespace vorlamen
