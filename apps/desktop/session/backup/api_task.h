#pragma once

// Account work as the backup state's operations await it: a future on the main thread over work
// on the account service's run time, whose failure to end (thrown, dropped unrun) reads as
// `Internal`.

#include <expected>
#include <memory>
#include <utility>

#include "framework/future.h"
#include "sync/account/account_error.h"
#include "sync/account/account_service.h"

namespace vorlamen::backup {

template <class T>
using AccountResult = std::expected<T, sync::AccountErrorKind>;

// The result of an account operation, awaited on the main thread.
template <class T>
using AccountFuture = framework::Future<AccountResult<T>>;

inline sync::AccountErrorKind internal_error() {
    return sync::AccountErrorKind(sync::AccountErrorKind::Internal{});
}

// A future that holds `result` already.
template <class T>
[[nodiscard]] AccountFuture<T> ready_future(AccountResult<T> result) {
    auto [promise, future] = framework::make_promise<AccountResult<T>>();
    promise.set_value(std::move(result));
    return std::move(future);
}

// Runs `work` (giving an AccountResult<T>) on `accounts`' run time. The result arrives on the
// main thread through the future; dropping the future cancels nothing.
template <class T, class Work>
[[nodiscard]] AccountFuture<T> on_api_runtime(const sync::Accounts& accounts, Work work) {
    auto [promise, future] = framework::make_promise<AccountResult<T>>();
    auto task = [promise =
                     std::make_shared<framework::Promise<AccountResult<T>>>(std::move(promise)),
                 work = std::move(work)]() mutable -> AccountResult<bool> {
        promise->set_value(work());
        return true;
    };
    (void)sync::run_on_api_runtime(accounts, std::move(task));
    return std::move(future);
}

// The value of a task result, `Internal` when the task never gave one.
template <class T>
[[nodiscard]] AccountResult<T> settled(framework::TaskResult<AccountResult<T>> result) {
    if (!result) {
        return std::unexpected(internal_error());
    }
    return std::move(*result);
}

}  // namespace vorlamen::backup
