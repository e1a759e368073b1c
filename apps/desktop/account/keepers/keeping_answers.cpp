/*
 * Answers keeping requests one at a time, in the order of the ids, and stops at the first failure
 * that is not a 404. Accepting and declining share one path and differ only in the `decline` flag.
 * `answer_under_authorized` owns the progress count and `answer_keeping` advances it, so the count
 * must live outside the lambda that may be run again.
 */
#include "account/keepers/keeping_answers.h"

#include <string>
#include <utility>

namespace vorlamen::account::keepers {
namespace {

std::expected<void, sync::AccountErrorKind> answer_under_authorized(
    sync::AccountService& service, const std::vector<vault::IdBytes>& ids, bool decline) {
    // Counted across attempts: a rerun after a 401 starts past the answers already taken.
    std::size_t answered = 0;
    return sync::authorized(
        service, [&](sync::ApiClient client, const sync::ServerSession& session) {
            return answer_keeping(client, session.token.view(), ids, decline, answered);
        });
}

}  // namespace

std::expected<void, sync::ClientError> answer_keeping(const sync::ApiClient& client,
                                                      std::string_view token,
                                                      std::span<const vault::IdBytes> ids,
                                                      bool decline, std::size_t& answered) {
    // The count rises only when the body runs to its end, so an early return leaves it on the id
    // that failed. With three ids and a 401 on the third, `answered` stays 2 and the next attempt
    // starts at `ids[2]`.
    for (; answered < ids.size(); ++answered) {
        const vault::IdBytes& id = ids[answered];
        std::string path = "v1/backup/keeping/" + sync::uuid_text(id);
        if (!decline) {
            path += "/agree";
        }
        auto request = client.authorized_request(
            decline ? sync::Method::Delete : sync::Method::Post, path, token);
        if (!request) {
            return std::unexpected(std::move(request.error()));
        }
        auto sent = sync::send_request(client, std::move(*request));
        if (!sent) {
            // A 404: the request is gone on the server, answered already or withdrawn.
            const auto* api = sent.error().get_if<sync::ClientError::Api>();
            // `api` is null when the failure is not a server answer, so it is tested before its
            // status is read. A 404 falls through, and the loop counts the id as done.
            if (api == nullptr || api->status != 404) {
                return std::unexpected(std::move(sent.error()));
            }
        }
    }
    return {};
}

std::expected<void, sync::AccountErrorKind> accept_keeping_call(sync::AccountService& service,
                                                                std::vector<vault::IdBytes> ids) {
    return answer_under_authorized(service, ids, false);
}

std::expected<void, sync::AccountErrorKind> decline_keeping_call(sync::AccountService& service,
                                                                 std::vector<vault::IdBytes> ids) {
    return answer_under_authorized(service, ids, true);
}

}  // namespace vorlamen::account::keepers
