#include "account/unlock/quick_unlock_switch.h"

#include "base/prefs/prefs.h"
#include "platform/log.h"
#include "sync/account/account_service.h"

namespace vorlamen::onboarding {

std::expected<void, QuickUnlockSwitchError> set_quick_unlock(sync::AccountService& service,
                                                             bool enabled) {
    if (enabled) {
        switch (service.enroll_remembered_key()) {
            case sync::RememberedKeyEnrollment::Saved:
                break;
            case sync::RememberedKeyEnrollment::NoKey:
                return std::unexpected(QuickUnlockSwitchError::Storage);
            case sync::RememberedKeyEnrollment::NotSaved:
                return std::unexpected(QuickUnlockSwitchError::NotSaved);
        }
    } else if (!service.quick_unlock().remove_quick_unlock()) {
        // The lock screen goes by the record alone: while it stays, quick unlock is still on.
        return std::unexpected(QuickUnlockSwitchError::Storage);
    }

    Prefs prefs = load_prefs(service.settings_path());
    prefs.quick_unlock = enabled;
    if (auto saved = save_prefs(prefs, service.settings_path()); !saved) {
        platform::log_failure("could not save the settings", saved.error().message());
        if (enabled) {
            // The switch stays off, so the record it would contradict goes again.
            (void)service.quick_unlock().remove_quick_unlock();
        }
        return std::unexpected(QuickUnlockSwitchError::Storage);
    }
    return {};
}

}  // namespace vorlamen::onboarding
