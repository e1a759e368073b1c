#pragma once

// Answering other people's requests that the account keep a spare copy of their code. A request
// is named on the server by its item id.

#include <cstddef>
#include <expected>
#include <span>
#include <string_view>
#include <vector>

#include "account/keepers/keeper_calls.h"
#include "sync/account/account_error.h"
#include "sync/account/account_service.h"
#include "sync/client/api_client.h"
#include "sync/client/client_error.h"
#include "vault/base/transcript.h"

namespace vorlamen::account::keepers {

// For each id in order POST "v1/backup/keeping/<id>/agree" (`decline` clear) or DELETE
// "v1/backup/keeping/<id>" (`decline` set), no body, the answer's body unread. A 404 (the request
// is gone) counts as done; any other failure ends the loop with that error, the ids before it
// staying answered. `answered` counts the ids done: the loop starts at that index and raises it
// after each, so a caller that tries again sends only what was not taken. No ids left: no
// request, success.
[[nodiscard]] std::expected<void, sync::ClientError> answer_keeping(
    const sync::ApiClient& client, std::string_view token, std::span<const vault::IdBytes> ids,
    bool decline, std::size_t& answered);

// `answer_keeping` under `authorized`; a second attempt (after a 401 "unauthorized") sends only
// the ids the first did not get answered.
[[nodiscard]] std::expected<void, sync::AccountErrorKind> accept_keeping_call(
    sync::AccountService& service, std::vector<vault::IdBytes> ids);
[[nodiscard]] std::expected<void, sync::AccountErrorKind> decline_keeping_call(
    sync::AccountService& service, std::vector<vault::IdBytes> ids);

}  // namespace vorlamen::account::keepers
