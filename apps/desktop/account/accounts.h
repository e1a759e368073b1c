#pragma once

// The `Accounts` global: the program's one reference to the account service, installed once by
// `open_account_service` and never replaced.

#include <memory>
#include <string>

#include "framework/app_context.h"
#include "sync/account/account_service.h"

namespace vorlamen {

struct Accounts {
    std::shared_ptr<sync::AccountService> service;
};

// The installed service, or null before `open_account_service` succeeded.
[[nodiscard]] inline std::shared_ptr<sync::AccountService> account_service(
    const framework::AppGlobals& globals) {
    const Accounts* accounts = globals.find<Accounts>();
    return accounts != nullptr ? accounts->service : nullptr;
}

}  // namespace vorlamen
