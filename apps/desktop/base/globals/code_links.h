#pragma once

// The one-time-code links the user followed that wait for a login to take them, oldest first.
// Receiving the links is not here: whatever receives one queues it with `set_waiting_link`.

#include <deque>

#include "framework/app_context.h"
#include "vault/totp/totp.h"

namespace vorlamen::code_links {

// The global; absent until the first link arrives. Its secrets are wiped with the entries.
struct Waiting {
    std::deque<vault::OtpauthEntry> links;
};

// Appends `link` to the queue (creating the global when missing) and notifies.
void set_waiting_link(framework::AppContext& context, vault::OtpauthEntry link);

// Replaces the whole queue with `links` (the links of one batch; earlier ones are dropped and
// wiped) and notifies.
void replace_waiting_links(framework::AppContext& context, std::deque<vault::OtpauthEntry> links);

}  // namespace vorlamen::code_links
