#pragma once

// The strength meter's state without widgets: which ring segments are lit and which line of
// advice shows, from the typed password. The widget half draws it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "vault/model/password_strength.h"

namespace vorlamen::auth::texts {

// What shows under a new master password.
enum class MeterMessage : std::uint8_t {
    None,        // nothing
    EmptyHint,   // the caller's text for an empty password
    StrongHint,  // the caller's text for a strong one
    Advice,      // `advice_key` with `missing`
};

struct StrengthMeterState {
    // 0: no ring (an empty password); else the level, 1 to 4 segments lit.
    unsigned level = 0;
    MeterMessage message = MeterMessage::None;
    // With `Advice`: the translation key of the weakness, or of the fair level.
    std::string_view advice_key;
    // With the too-short advice: the characters still missing, 0 to 10.
    std::size_t missing = 0;
    // The advice is shown as an error: a weakness, once the caller insists.
    bool is_error = false;

    friend bool operator==(const StrengthMeterState&, const StrengthMeterState&) = default;
};

// The meter for `password` (any bytes; invalid UTF-8 counts as one character per byte). `insist`
// turns a weakness's advice into an error; `has_empty_hint` and `has_strong_hint` say whether
// the caller has texts for the empty and the strong password. Keeps no copy of the password.
[[nodiscard]] StrengthMeterState strength_meter_state(std::string_view password, bool insist,
                                                      bool has_empty_hint, bool has_strong_hint);

// The same from an estimate already made, with the password's character count.
[[nodiscard]] StrengthMeterState strength_meter_state_of(vault::PasswordStrength strength,
                                                         std::size_t characters, bool insist,
                                                         bool has_empty_hint,
                                                         bool has_strong_hint) noexcept;

// The translated advice for a weakness: the too-short text with its minimum and `missing`.
[[nodiscard]] std::string strength_advice_text(vault::WeakReason reason, std::size_t missing);

// The advice line of `state` (empty for `None`, `EmptyHint` and `StrongHint`).
[[nodiscard]] std::string strength_meter_advice(const StrengthMeterState& state);

}  // namespace vorlamen::auth::texts
