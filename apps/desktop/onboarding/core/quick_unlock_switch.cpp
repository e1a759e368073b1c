/*
 * Refuses each switch with `Storage`, using neither the account service nor the flag.
 */
#include "onboarding/core/quick_unlock_switch.h"

namespace vorlamen::onboarding {

std::expected<void, QuickUnlockSwitchError> set_quick_unlock(sync::AccountService&, bool) {
    return std::unexpected(QuickUnlockSwitchError::Storage);
}

}  // namespace vorlamen::onboarding
