#include "vault/base/sodium_init.h"

#include <sodium.h>

#include <cstdio>
#include <cstdlib>

namespace vorlamen::vault {

void ensure_sodium() noexcept {
    // sodium_init is itself thread-safe and idempotent; the static only saves the repeated call.
    static const bool ready = [] {
        if (sodium_init() < 0) {
            std::fputs("vorlamen: could not initialise libsodium\n", stderr);
            std::abort();
        }
        return true;
    }();
    (void)ready;
}

}  // namespace vorlamen::vault
