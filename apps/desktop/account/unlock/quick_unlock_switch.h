#pragma once

#include <cstdint>
#include <expected>

namespace vorlamen::sync {
class AccountService;
}

// Turning quick unlock on or off for this device, and the "quickUnlock" setting with it.
namespace vorlamen::onboarding {

enum class QuickUnlockSwitchError : std::uint8_t {
    Storage = 0,   // no key to enrol, or a file could not be written or removed
    NotSaved = 1,  // the quick-unlock record could not be sealed or written
};

// On: enrols the key the service remembers from the last master password, at the clock's time,
// then saves "quickUnlock" true; when the setting cannot be saved the new record is removed
// again, so the two never disagree. Off: removes the record, then saves "quickUnlock" false; a
// record that stays on disk fails with settings.json untouched. A failed settings write is
// logged "vorlamen: could not save the settings: <error>". Main thread.
[[nodiscard]] std::expected<void, QuickUnlockSwitchError> set_quick_unlock(
    sync::AccountService& service, bool enabled);

}  // namespace vorlamen::onboarding
