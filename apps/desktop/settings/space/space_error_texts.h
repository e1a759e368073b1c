#pragma once

// The sentences a failed space operation shows, translated. Server codes are compared whole
// and never shown; every error without a sentence of its own reads as the settings window's.

#include <string>

#include "sync/account/account_error.h"

namespace vorlamen::settings::space {

// In the open dialog: "last_owner" and "space_limited" have their own sentences.
[[nodiscard]] std::string space_error_text(const sync::AccountErrorKind& error);

// As the page notice: also "family_full" and "business_only".
[[nodiscard]] std::string space_notice_error(const sync::AccountErrorKind& error);

}  // namespace vorlamen::settings::space
