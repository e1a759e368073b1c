#pragma once

#include <cstdint>
#include <string_view>

namespace vorlamen::bridge {

// The vault's state as the extensions are told it. The number stays inside the program; the wire
// carries the names. Never renumber.
enum class VaultState : std::uint8_t {
    Missing = 0,  // no vault on this device
    Locked = 1,
    Unlocked = 2,
};

// "missing", "locked" or "unlocked".
[[nodiscard]] constexpr std::string_view vault_state_name(VaultState state) noexcept {
    switch (state) {
        case VaultState::Missing:
            return "missing";
        case VaultState::Locked:
            return "locked";
        case VaultState::Unlocked:
            return "unlocked";
    }
    return "missing";
}

// The rule every reader of the state follows: unlocked with an open vault, else locked when the
// vault and the device secrets are on this device, else missing.
[[nodiscard]] constexpr VaultState vault_state_of(bool vault_open, bool local_account) noexcept {
    if (vault_open) {
        return VaultState::Unlocked;
    }
    return local_account ? VaultState::Locked : VaultState::Missing;
}

}  // namespace vorlamen::bridge
