#include "vault/base/sodium_init.h"

#include <sodium.h>

#include "platform/log.h"

namespace vorlamen::vault {

void ensure_sodium() noexcept {
    // sodium_init is itself thread-safe and idempotent; the static only saves the repeated call.
    static const bool ready = [] {
        if (sodium_init() < 0) {
            platform::fatal("could not initialise libsodium", "sodium_init reported a failure");
        }
        return true;
    }();
    (void)ready;
}

}  // namespace vorlamen::vault
