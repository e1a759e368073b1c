/*
 * Builds the account service at start-up, answers its callbacks while it runs and stops it before
 * the program ends. `open_account_service` goes from the server address to the API client and then
 * to the service, and publishes the service in the globals as its last step, where
 * `stop_account_service` later looks it up. The hooks object is moved into the service, whose
 * calls may come from its own threads; work meant for the program is posted to the main thread
 * from there.
 */
#include "account/account_start.h"

#include <future>

#include "base/entry/data_folder.h"
#include "base/i18n/translate.h"
#include "framework/main_thread.h"
#include "platform/log.h"
#include "platform/os_info.h"
#include "platform/secret_service.h"
#include "sync/account/device_sealer.h"
#include "sync/account/quick_unlock.h"

namespace vorlamen {

// The lookup gives an optional text; when it is empty the key itself is returned, so the caller
// gets something to show in either case.
std::string DesktopAccountHooks::translate(std::string_view key) const {
    const auto text = i18n::translate_with_fallback(std::nullopt, i18n::current_locale(), key);
    return text ? std::string(*text) : std::string(key);
}

bool DesktopAccountHooks::quick_unlock_enabled() {
    return load_prefs(settings_path_).quick_unlock;
}

std::shared_ptr<sync::SharedVault> DesktopAccountHooks::take_open_vault() {
    if (!vault_taker) {
        return nullptr;
    }
    // On the main thread the taker runs directly: waiting here for a posted task would block the
    // very thread that has to run it.
    if (framework::on_main_thread()) {
        return vault_taker();
    }
    auto promise = std::make_shared<std::promise<std::shared_ptr<sync::SharedVault>>>();
    auto taken = promise->get_future();
    framework::post_to_main([this, promise] { promise->set_value(vault_taker()); });
    // A post dropped unrun (the program is ending) breaks the promise: nothing to hand over.
    try {
        return taken.get();
    } catch (const std::future_error&) {
        return nullptr;
    }
}

void DesktopAccountHooks::execute(std::move_only_function<void()> task) {
    framework::post_to_main(std::move(task));
}

void DesktopAccountHooks::reset_after_sign_out() {
    if (after_sign_out) {
        // The task holds its own copy of the function rather than `this`, so it can still run
        // after the hooks object is gone or `after_sign_out` has been reassigned.
        framework::post_to_main([reset = after_sign_out] { reset(); });
    }
}

// `TwoWeeks` leaves the switch for the final return, so a value outside the enumerators also gets
// two weeks instead of running off the end.
std::uint64_t quick_unlock_seconds(PasswordEvery every) noexcept {
    switch (every) {
        case PasswordEvery::Week:
            return sync::quick_unlock_week;
        case PasswordEvery::Month:
            return sync::quick_unlock_month;
        case PasswordEvery::TwoWeeks:
            break;
    }
    return sync::quick_unlock_two_weeks;
}

std::expected<void, std::string> open_account_service(framework::AppContext& context,
                                                      std::shared_ptr<DesktopAccountHooks> hooks) {
    const std::filesystem::path data_dir = app_data_dir();
    auto base = api_base_url();
    if (!base) {
        return std::unexpected(std::string(describe(base.error())));
    }
    sync::TransportSettings transport;
    transport.total_timeout = std::chrono::seconds(30);
    auto api = sync::ApiClient::create(std::move(*base), platform::os_version_text(), transport);
    if (!api) {
        return std::unexpected(api.error().message());
    }
    // The settings are read once here, so the period handed to the service is the one chosen at
    // this moment, whereas `quick_unlock_enabled` reloads the file at each call.
    const Prefs prefs = load_prefs(settings_path(data_dir));

    // The sealer outlives every service: the Secret Service connection is the process's.
    static sync::SecretServiceSealer sealer(platform::desktop_secret_service(),
                                            sync::device_key_scope(data_dir));
    // The sealer pointer is built over an empty owner: it points at the static object without
    // counting references, so dropping the last copy deletes nothing.
    sync::AccountServiceParts parts{
        .api = std::move(*api),
        .data_dir = data_dir,
        .sealer = std::shared_ptr<sync::DeviceSealer>(std::shared_ptr<void>(), &sealer),
        .protector = std::make_shared<sync::UnsupportedProtector>(),
        .quick_unlock_period = quick_unlock_seconds(prefs.password_every),
        .hooks = std::move(hooks),
    };
    auto service = sync::AccountService::create(std::move(parts));
    if (!service) {
        return std::unexpected(service.error().message());
    }
    context.globals().set(Accounts{std::move(*service)});
    return {};
}

void stop_account_service(framework::AppContext& context) {
    // This copy of the pointer keeps the service alive for the whole of the stop call.
    const std::shared_ptr<sync::AccountService> service = account_service(context.globals());
    if (service == nullptr) {
        return;
    }
    // The bound is turned into one deadline on the steady clock, which changes to the wall clock
    // do not move.
    if (!service->stop(std::chrono::steady_clock::now() + account_stop_bound)) {
        // Its threads would reach objects that static destruction is about to free.
        platform::fatal("the account service did not stop", "its work still runs");
    }
}

}  // namespace vorlamen
