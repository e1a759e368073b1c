/*
 * Carries out setting changes on the running program and reads back the values that live outside
 * the settings file. `ProgramEffects` looks up the session, account service and hooks in the
 * context's globals on every call and keeps none of them, so it follows a vault that locks or a
 * service that comes and goes. When one is absent, the readers and the setters with a result
 * report it as no value or false, while the others do nothing.
 */
#include <memory>
#include <string>
#include <utility>

#include "account/accounts.h"
#include "account/unlock/quick_unlock_switch.h"
#include "account/usage_events.h"
#include "base/entry/crash_reports.h"
#include "base/entry/locale_choice.h"
#include "base/entry/open_at_login.h"
#include "base/globals/globals.h"
#include "base/i18n/translate.h"
#include "base/i18n/ui_language.h"
#include "session/session.h"
#include "settings/stores/stores.h"
#include "settings/window/settings_window.h"
#include "shared/requests/app_requests.h"
#include "sync/account/account_service.h"
#include "sync/spaces/account_calls.h"
#include "vault/security/security_state.h"

namespace vorlamen::settings {

namespace {

// The effects on the running program, through the globals of `context`.
class ProgramEffects final : public SettingEffects {
  public:
    explicit ProgramEffects(framework::AppContext& context) : context_(context) {}

    // True says only that the read gave a result; what the result holds is not looked at. A
    // missing service and a failed read both give false.
    bool quick_unlock_record_reads() override {
        const auto service = account_service(context_.globals());
        return service != nullptr && service->quick_unlock().read_quick_unlock().has_value();
    }

    // Empty means the value could not be read (no session, no open vault, or the lock was not
    // obtained), which callers must keep apart from a stored false.
    std::optional<bool> vault_breach_check() override {
        const auto* session = context_.globals().find<Session>();
        if (session == nullptr || session->vault == nullptr) {
            return std::nullopt;
        }
        auto guard = session->vault->lock();
        if (!guard) {
            return std::nullopt;
        }
        return vault::SecurityState::load(guard->store()).breach_check;
    }

    // The `vorlamen::` prefix is needed: inside the class the bare name finds this method, which
    // would call itself without end. The same holds for the next method.
    bool open_at_login_enabled() override { return vorlamen::open_at_login_enabled(); }

    bool system_prefers_portuguese() override { return vorlamen::system_prefers_portuguese(); }

    bool set_quick_unlock(bool on) override {
        const auto service = account_service(context_.globals());
        return service != nullptr && onboarding::set_quick_unlock(*service, on).has_value();
    }

    bool set_breach_check(bool on) override {
        const auto* session = context_.globals().find<Session>();
        if (session == nullptr || session->vault == nullptr) {
            return false;
        }
        {
            // The inner block ends the guard's life before the notice below goes out, so code that
            // answers the notice can lock the vault itself. The notice is sent only after the
            // store accepted the change.
            auto guard = session->vault->lock();
            if (!guard || !vault::set_breach_check(guard->store(), on)) {
                return false;
            }
        }
        notice_vault_change(context_);
        return true;
    }

    bool set_open_at_login(bool on) override {
        // Its error is dropped without a log line: the row's failure text says enough.
        return vorlamen::set_open_at_login(on).has_value();
    }

    void set_lock_policy(std::optional<std::chrono::seconds> idle_timeout,
                         bool lock_with_computer) override {
        // The policy is replaced as a whole, so both values must be passed each time. Given 300
        // seconds, `idle_timeout` becomes 300 s; given none, it keeps the default of `LockPolicy`.
        LockPolicy policy;
        if (idle_timeout) {
            policy.idle_timeout = *idle_timeout;
        }
        policy.lock_with_computer = lock_with_computer;
        vorlamen::set_lock_policy(context_, policy);
    }

    void set_clear_clipboard(bool on) override { vorlamen::set_clear_clipboard(context_, on); }

    void set_submit_after_fill(bool on) override {
        const auto* hooks = context_.globals().find<SettingsBridgeHooks>();
        // Both the hooks and this one function may be absent; the change then goes no further, and
        // the caller is not told.
        if (hooks != nullptr && hooks->set_submit_after_fill) {
            hooks->set_submit_after_fill(on);
        }
    }

    void set_usage_analytics(bool on) override { set_usage_events_enabled(on); }

    void set_crash_reports(bool on) override { crash_reports_allowed.store(on); }

    void set_quick_unlock_period(std::uint64_t seconds) override {
        if (const auto service = account_service(context_.globals())) {
            service->quick_unlock().set_period(seconds);
        }
    }

    void apply_locale(std::string_view locale) override {
        // The current locale changes first, so that anything redrawn while Qt's texts are switched
        // already gets the new language from `translate`.
        i18n::set_current_locale(locale);
        i18n::apply_ui_language(locale);
        // The server words the devices' locations in the locale they were read in.
        refresh_devices_store(context_);
    }

    void rebuild_menus() override {
        if (const auto& rebuild = requests::app_requests(context_.globals()).rebuild_menus) {
            rebuild(context_);
        }
    }

    void send_locale(std::string locale) override {
        const auto service = account_service(context_.globals());
        if (service == nullptr) {
            return;
        }
        // The answer, success or failure, is dropped.
        (void)sync::run_on_api_runtime(service, [service, locale = std::move(locale)]() mutable {
            return sync::set_locale(*service, std::move(locale));
        });
    }

  private:
    // Held by reference, so the context must outlive every holder of the shared effects.
    framework::AppContext& context_;
};

}  // namespace

std::shared_ptr<SettingEffects> program_setting_effects(framework::AppContext& context) {
    return std::make_shared<ProgramEffects>(context);
}

}  // namespace vorlamen::settings
