#pragma once

// Work on the run time whose result must reach its delivery although nobody waits for it: the
// task's handle is kept alive by the delivery itself and let go once the result arrived.

#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "sync/account/account_service.h"

namespace vorlamen::sync::detail {

template <class Result>
struct KeptTask {
    std::mutex mutex;
    std::optional<ApiTask<Result>> task;
    bool delivered = false;
};

template <class Work, class Deliver>
void start_delivered(const Accounts& accounts, Work work, Deliver deliver) {
    using Result = std::invoke_result_t<Work&>;
    auto kept = std::make_shared<KeptTask<Result>>();
    auto handle = run_on_api_runtime(accounts, std::move(work),
                                     [kept, deliver = std::move(deliver)](Result result) mutable {
                                         deliver(std::move(result));
                                         std::optional<ApiTask<Result>> done;
                                         const std::lock_guard lock(kept->mutex);
                                         kept->delivered = true;
                                         done = std::move(kept->task);
                                     });
    // A result that came first dropped nothing: the handle then simply goes here.
    const std::lock_guard lock(kept->mutex);
    if (!kept->delivered) {
        kept->task.emplace(std::move(handle));
    }
}

}  // namespace vorlamen::sync::detail
