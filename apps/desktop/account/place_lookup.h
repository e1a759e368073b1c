#pragma once

// The places lookups of the item form's address rows: suggestions for a typed address line and
// the address of a chosen suggestion, asked of the server on the account service's run time and
// answered on the main thread. Only what was typed (or the chosen id), the lookup session and
// the UI language are sent; nothing of it is logged.

#include <QObject>

#include <expected>
#include <functional>
#include <memory>
#include <stop_token>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/app_context.h"
#include "framework/future.h"
#include "sync/account/account_error.h"
#include "sync/spaces/account_calls.h"
#include "vault/base/secret.h"

namespace vorlamen {

using PlaceSuggestionsResult =
    std::expected<std::vector<sync::PlaceSuggestion>, sync::AccountErrorKind>;
using PlaceAddressResult = std::expected<sync::PlaceAddress, sync::AccountErrorKind>;

// A places call in flight: its answer, and the stop of the call. Dropping the call, or the task
// its answer was handed to, asks the call to stop, so a dropped lookup ends without its answer
// being read.
template <class T>
class PlaceCall {
  public:
    PlaceCall(framework::Future<T> answer, std::stop_source stop)
        : answer_(std::move(answer)), stop_(std::move(stop)) {}
    PlaceCall(PlaceCall&&) noexcept = default;
    PlaceCall& operator=(PlaceCall&& other) noexcept {
        if (this != &other) {
            stop_.request_stop();
            answer_ = std::move(other.answer_);
            stop_ = std::move(other.stop_);
        }
        return *this;
    }
    ~PlaceCall() { stop_.request_stop(); }

    // Runs `continuation` with the answer on the main thread while `owner` lives and the task is
    // held; dropping the task stops the call.
    [[nodiscard]] framework::ForegroundTask then(
        QObject* owner, std::move_only_function<void(framework::TaskResult<T>)> continuation) && {
        return std::move(answer_).then(
            owner,
            [guard = StopOnDrop{std::move(stop_)}, continuation = std::move(continuation)](
                framework::TaskResult<T> answer) mutable { continuation(std::move(answer)); });
    }

  private:
    struct StopOnDrop {
        std::stop_source stop;
        StopOnDrop(std::stop_source source) : stop(std::move(source)) {}  // NOLINT: implicit
        StopOnDrop(StopOnDrop&&) noexcept = default;
        StopOnDrop& operator=(StopOnDrop&&) = delete;
        ~StopOnDrop() { stop.request_stop(); }
    };

    framework::Future<T> answer_;
    std::stop_source stop_;
};

class PlaceLookup {
  public:
    virtual ~PlaceLookup() = default;

    // POST "v1/places/suggest" with `query` exactly as typed (untrimmed) and `session`; the
    // suggestions in the server's order, or the account error (`Offline` for a stopped call).
    [[nodiscard]] virtual PlaceCall<PlaceSuggestionsResult> suggest(
        const vault::SecretString& query, std::string_view session) = 0;
    // POST "v1/places/address" with a suggestion's `id` and `session`; the address, or the error.
    [[nodiscard]] virtual PlaceCall<PlaceAddressResult> address(std::string_view id,
                                                                std::string_view session) = 0;
};

// The global of the places lookups; while it is absent the item form asks for nothing.
struct Places {
    std::shared_ptr<PlaceLookup> lookup;
};

// The lookup over the `Accounts` global's service: each call reads the service then (none gives
// `Offline` at once) and sends the language of the UI at that moment, "pt-BR" or "en".
[[nodiscard]] std::shared_ptr<PlaceLookup> account_place_lookup(framework::AppGlobals& globals);

// Installs `Places` with `account_place_lookup`; start-up's places slot calls it.
void install_place_lookup(framework::AppContext& context);

}  // namespace vorlamen
