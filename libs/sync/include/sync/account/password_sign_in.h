#pragma once

// Signing a new device in to an existing account with its e-mail, Secret Key and master
// password, without a server session.

#include <cstdint>
#include <expected>
#include <span>
#include <stop_token>
#include <string_view>

#include "sync/account/device_secrets.h"
#include "sync/account/recovery.h"
#include "sync/client/api_client.h"
#include "sync/client/client_error.h"
#include "vault/base/secret.h"

namespace vorlamen::sync {

// Prelogin for `email` (already trimmed; every request carries it as given), the client's
// weak-parameter rule (`WeakKdf`, before the password is used), the account keys derived from
// `password` under `account_key` (the password is wiped as soon as the derivation returns; its
// failure is the vault error), a "login" challenge, the login-proof signature over `device`, then
// POST "v1/auth/login" {"email", "challenge", "device", "signature"}. The answer's account must
// pass `check_account`, carry prelogin's id, and hold a keyset that opens with the unlock key and
// has the account's public keys: else `InvalidResponse`. Gives the session with the account's
// identity epoch, the account row for `device`, the unlock key and a copy of `account_key`, and
// no recovery code. The other requests' errors as they come; a failed step sends nothing more.
// Derived keys and the opened keyset are wiped on every path. Blocks for the derivation.
[[nodiscard]] std::expected<JoinedAccount, ClientError> sign_in_with_password(
    const ApiClient& client, std::string_view email, vault::SecretString password,
    std::span<const std::uint8_t, account_key_bytes> account_key, const JoiningDevice& device,
    std::stop_token cancel = {});

}  // namespace vorlamen::sync
