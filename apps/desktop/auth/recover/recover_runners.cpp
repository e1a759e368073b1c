#include "auth/recover/recover.h"

#include <memory>
#include <utility>

#include "account/joining/recovery.h"

namespace vorlamen::auth::recover {
namespace {

namespace joining = account::joining;

// Runs `work` on the run time with the promise riding inside it: set there, or dropped with
// work that never ran or threw, which the future reads as abandoned.
template <class Result, class Work>
framework::Future<Result> run_for_view(const sync::Accounts& accounts, Work work) {
    auto [promise, future] = framework::make_promise<Result>();
    auto task = [promise = std::make_shared<framework::Promise<Result>>(std::move(promise)),
                 work = std::move(work)]() mutable -> std::expected<void, sync::AccountErrorKind> {
        promise->set_value(work());
        return {};
    };
    // Dropping the handle cancels nothing: the work runs to its end.
    (void)sync::run_on_api_runtime(accounts, std::move(task));
    return std::move(future);
}

}  // namespace

RecoverRunners run_recovery_on(sync::Accounts accounts, const platform::Clock& clock) {
    RecoverRunners runners;
    runners.request_code = [accounts](std::string email, bool portuguese) {
        return run_for_view<CodeResult>(
            accounts, [service = accounts, email = std::move(email), portuguese] {
                return joining::request_recovery_email_code(service->api(), email, portuguese);
            });
    };
    runners.start = [accounts, &clock](std::string email, vault::SecretString code,
                                       vault::SecretBytes secret) {
        // The account already here is read where the screen lives, before the work leaves.
        std::optional<std::string> local_email = joining::local_account_email(*accounts);
        return run_for_view<StartResult>(
            accounts, [service = accounts, &clock, email = std::move(email), code = std::move(code),
                       secret = std::move(secret), local_email = std::move(local_email)]() {
                if (secret.size() != sync::recovery_code_bytes) {
                    return StartResult(std::unexpected(sync::AccountErrorKind::Internal{}));
                }
                return joining::start_recovery(
                    *service, email, code.view(),
                    sync::RecoverySecret(secret.data(), sync::recovery_code_bytes), local_email,
                    clock);
            });
    };
    runners.finish = [accounts, &clock](vault::SecretString password, vault::SecretBytes secret,
                                        bool portuguese) {
        return run_for_view<FinishResult>(
            accounts, [service = accounts, &clock, password = std::move(password),
                       secret = std::move(secret), portuguese]() mutable {
                return joining::recover_account(*service, std::move(password), std::move(secret),
                                                portuguese, clock);
            });
    };
    return runners;
}

}  // namespace vorlamen::auth::recover
