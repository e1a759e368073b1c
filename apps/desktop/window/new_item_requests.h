#pragma once

#include <cstdint>

#include "framework/app_context.h"

namespace vorlamen {

// Raised by one each time the user asks for a new item from outside the command window (the
// tray menu); the command window observes it and starts one.
struct NewItemRequests {
    std::uint64_t new_item_requests = 0;
};

// Raises `NewItemRequests` by one (from 0 when absent), notifies, and answers the new value.
std::uint64_t raise_new_item_requests(framework::AppContext& context);

// The current count; 0 when absent.
[[nodiscard]] std::uint64_t new_item_requests(const framework::AppGlobals& globals);

}  // namespace vorlamen
