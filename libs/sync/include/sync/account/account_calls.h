#pragma once

// Signed-in account calls made for the settings window, under `authorized`.

#include <expected>
#include <optional>
#include <string>

#include "sync/account/account_changes.h"
#include "sync/account/account_error.h"
#include "sync/account/account_service.h"
#include "vault/base/bytes.h"

namespace vorlamen::sync {

// `update_profile` (the name, or null; then the picture when given) as one attempt of
// `authorized`: a 401 "unauthorized" sends both again on a new session, which the server takes
// as the same change (the profile is set again, the picture only gets a new version).
[[nodiscard]] std::expected<Profile, AccountErrorKind> update_profile_call(
    AccountService& service, const std::optional<std::string>& name,
    const std::optional<vault::Bytes>& image);

}  // namespace vorlamen::sync
