/*
 * Runs the two address lookups, suggestions and the address of a chosen one, away from the calling
 * thread and hands back a call that can be stopped. Both go through `on_run_time`, which pairs a
 * promise with a stop source: the work gets the promise and a token, the caller the future and the
 * source. Service and UI language are read when the lookup is called, and text arguments are
 * copied because the work can outlast the caller's views.
 */
#include "account/place_lookup.h"

#include <sodium.h>

#include <string>

#include "account/accounts.h"
#include "base/i18n/locale.h"

namespace vorlamen {

namespace {

// Growing to the full capacity first needs no reallocation and brings the bytes past the current
// end into the zeroing: with 5 characters in a capacity of 15, all 15 bytes are cleared.
void wipe(std::string& text) noexcept {
    text.resize(text.capacity());
    sodium_memzero(text.data(), text.size());
    text.clear();
}

std::string ui_language() {
    return std::string(i18n::current_locale_is_portuguese() ? i18n::portuguese_locale
                                                            : i18n::english_locale);
}

// Runs `call` (given the service and the stop token) on the service's run time; its answer
// arrives through the call's future. The texts the work holds are wiped when it ends.
template <class T, class Call>
PlaceCall<T> on_run_time(const std::shared_ptr<sync::AccountService>& service, Call call) {
    std::stop_source stop;
    auto [promise, future] = framework::make_promise<T>();
    if (!service) {
        // Set before the future is handed out, so without a service the caller gets a call that is
        // already answered.
        promise.set_value(
            std::unexpected(sync::AccountErrorKind(sync::AccountErrorKind::Offline{})));
        return PlaceCall<T>(std::move(future), std::move(stop));
    }
    // The captured `service` pointer keeps the service alive while the work exists, so the
    // reference given to `call` stays valid.
    auto work = [promise = std::make_shared<framework::Promise<T>>(std::move(promise)), service,
                 call = std::move(call),
                 token =
                     stop.get_token()]() mutable -> std::expected<bool, sync::AccountErrorKind> {
        promise->set_value(call(*service, token));
        // Only tells the run time that the work ended; a failed lookup also returns true here, its
        // error having gone through the promise.
        return true;
    };
    (void)sync::run_on_api_runtime(service, std::move(work));
    return PlaceCall<T>(std::move(future), std::move(stop));
}

class AccountPlaceLookup final : public PlaceLookup {
  public:
    // Keeps a reference, so `globals` must outlive the lookup.
    explicit AccountPlaceLookup(framework::AppGlobals& globals) : globals_(globals) {}

    PlaceCall<PlaceSuggestionsResult> suggest(const vault::SecretString& query,
                                              std::string_view session) override {
        return on_run_time<PlaceSuggestionsResult>(
            account_service(globals_),
            [input = std::string(query.view()), session = std::string(session),
             language = ui_language()](sync::AccountService& service,
                                       std::stop_token token) mutable {
                auto answer = sync::suggest_places(service, input, session, language, token);
                // Wiped only after the request has returned, since `suggest_places` reads this
                // copy.
                wipe(input);
                return answer;
            });
    }

    PlaceCall<PlaceAddressResult> address(std::string_view id, std::string_view session) override {
        return on_run_time<PlaceAddressResult>(
            account_service(globals_),
            [id = std::string(id), session = std::string(session), language = ui_language()](
                sync::AccountService& service, std::stop_token token) mutable {
                auto answer = sync::place_address(service, id, session, language, token);
                wipe(id);
                return answer;
            });
    }

  private:
    framework::AppGlobals& globals_;
};

}  // namespace

std::shared_ptr<PlaceLookup> account_place_lookup(framework::AppGlobals& globals) {
    return std::make_shared<AccountPlaceLookup>(globals);
}

void install_place_lookup(framework::AppContext& context) {
    context.globals().set(Places{account_place_lookup(context.globals())});
}

}  // namespace vorlamen
