#pragma once

// The answer rule, shared by every send operation of the library.

#include <cstddef>
#include <expected>
#include <span>
#include <stop_token>
#include <string_view>
#include <vector>

#include "sync/client/api_client.h"
#include "sync/client/client_error.h"
#include "sync/client/record_reader.h"
#include "sync/client/transport.h"

namespace vorlamen::sync::detail {

inline std::string_view body_text(const RawAnswer& answer) {
    return {reinterpret_cast<const char*>(answer.body.data()), answer.body.size()};
}

inline bool is_success(std::uint16_t status) {
    return status >= 200 && status <= 299;
}

// `Api` for a failed answer: its status, and the "error" of its body or "unknown".
[[nodiscard]] ClientError failed_answer(const RawAnswer& answer);

// Sends `request` and gives the answer of a 2xx status, or the error of every other outcome.
[[nodiscard]] std::expected<RawAnswer, ClientError> exchange(const ApiClient& client,
                                                             const Request& request,
                                                             std::stop_token cancel);

// Sends every request, at most `max_in_flight` at once, and gives each outcome at its request's
// position as `exchange` would. With `in_order`, a request holds its place until every earlier
// one has finished.
[[nodiscard]] std::vector<std::expected<RawAnswer, ClientError>> exchange_all(
    const ApiClient& client, std::span<const Request> requests, std::size_t max_in_flight,
    std::stop_token cancel, bool in_order = false);

// The record of a 2xx answer other than 204, read whole by `spec`.
template <class R>
[[nodiscard]] std::expected<R, ClientError> record_answer(const RawAnswer& answer,
                                                          const RecordSpec& spec) {
    if (answer.status == 204 || answer.over_cap) {
        return std::unexpected(ClientError::InvalidResponse{});
    }
    auto record = read_record<R>(body_text(answer), spec);
    if (!record) {
        return std::unexpected(ClientError::InvalidResponse{});
    }
    return std::move(*record);
}

template <class R>
[[nodiscard]] std::expected<R, ClientError> send_for_record(const ApiClient& client,
                                                            const Request& request,
                                                            const RecordSpec& spec,
                                                            std::stop_token cancel) {
    auto answer = exchange(client, request, std::move(cancel));
    if (!answer) {
        return std::unexpected(std::move(answer.error()));
    }
    return record_answer<R>(*answer, spec);
}

}  // namespace vorlamen::sync::detail
