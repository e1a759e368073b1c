/*
 * Runs the profile change inside `authorized`, which supplies the client and the session whose
 * token is sent, and reports failures as `AccountErrorKind`.
 */
#include "sync/account/account_calls.h"

namespace vorlamen::sync {

std::expected<Profile, AccountErrorKind> update_profile_call(
    AccountService& service, const std::optional<std::string>& name,
    const std::optional<vault::Bytes>& image) {
    return authorized(service, [&](ApiClient client, const ServerSession& session) {
        return update_profile(client, session.token.view(), name, image);
    });
}

}  // namespace vorlamen::sync
