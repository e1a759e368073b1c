#pragma once

// Building the account service at start-up and installing the `Accounts` global.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "account/accounts.h"
#include "base/prefs/prefs.h"
#include "framework/app_context.h"
#include "sync/account/account_service.h"

namespace vorlamen {

// What the service asks of the program, answered on the program's side: texts in the current
// language, the "quickUnlock" setting read afresh, results delivered on the main thread, and the
// open vault handed over through `take_open_vault` (set by the start-up code, which owns the
// session; none: no vault to hand over).
class DesktopAccountHooks final : public sync::AccountHooks {
  public:
    explicit DesktopAccountHooks(std::filesystem::path settings_path)
        : settings_path_(std::move(settings_path)) {}

    std::string translate(std::string_view key) const override;
    bool quick_unlock_enabled() override;
    std::shared_ptr<sync::SharedVault> take_open_vault() override;
    void execute(std::move_only_function<void()> task) override;
    // Posts `after_sign_out` to the main thread, once per sign-out or deletion: the service
    // calls this on one of its threads.
    void reset_after_sign_out() override;

    // Called on the main thread; from another thread the call waits for the main thread.
    std::function<std::shared_ptr<sync::SharedVault>()> vault_taker;
    // The program's reset after a sign-out (locks, opens the authentication window, closes the
    // rest); run on the main thread. Empty: nothing.
    std::function<void()> after_sign_out;

  private:
    std::filesystem::path settings_path_;
};

// The seconds a quick unlock stays usable for the settings' "passwordEvery".
[[nodiscard]] std::uint64_t quick_unlock_seconds(PasswordEvery every) noexcept;

// Builds the API client (the server address of `api_base_url`, 30 s per request, this kernel's
// release as the OS version), the "vorlamen-api" run time and the service over the app data
// folder, with device keys in the desktop's Secret Service and no quick-unlock protector, and
// installs `Accounts`. Fails with the failing step's text ("VORLAMEN_API_URL is not a URL",
// the client's or the run time's error); nothing is installed then.
[[nodiscard]] std::expected<void, std::string> open_account_service(
    framework::AppContext& context, std::shared_ptr<DesktopAccountHooks> hooks);

// How long the program waits, as it ends, for the account service's work: its calls are
// cancelled at once, so only work between calls (hashing, the vault's file) is left to end.
inline constexpr std::chrono::seconds account_stop_bound{10};

// Before `main` returns, with the loop ended: stops the installed service's run time (nothing
// when none is installed), waiting up to `account_stop_bound`, so that none of its threads
// outlives `main`. A thread still running then ends the program through `platform::fatal`.
void stop_account_service(framework::AppContext& context);

}  // namespace vorlamen
