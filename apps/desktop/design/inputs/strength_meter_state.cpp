/*
 * Decides what the strength meter says, without any widget. `strength_meter_state` rates the
 * password and counts its characters where that matters, and `strength_meter_state_of` turns both
 * into a level, a message kind and an advice key. The key is translated only later, by
 * `strength_meter_advice`.
 */
#include "design/inputs/strength_meter_state.h"

#include <algorithm>
#include <array>

#include "base/i18n/translate.h"
#include "vault/base/unicode.h"

namespace vorlamen::auth::texts {

namespace {

// Characters up to the minimum: only a too-short password needs its count, so the walk stops
// there.
std::size_t count_characters(std::string_view text) noexcept {
    std::size_t count = 0;
    for (std::size_t offset = 0; offset < text.size() && count < vault::strength_min_characters;
         ++count) {
        offset += vault::code_point_at(text, offset).length;
    }
    return count;
}

}  // namespace

StrengthMeterState strength_meter_state_of(vault::PasswordStrength strength, std::size_t characters,
                                           bool insist, bool has_empty_hint,
                                           bool has_strong_hint) noexcept {
    StrengthMeterState state;
    // Nothing typed is neither weak nor an error: `strength` and `insist` are ignored and no level
    // is set.
    if (characters == 0) {
        state.message = has_empty_hint ? MeterMessage::EmptyHint : MeterMessage::None;
        return state;
    }
    state.level = strength.level_number();
    if (const auto reason = strength.weak_reason()) {
        state.message = MeterMessage::Advice;
        state.advice_key = vault::weak_reason_hint_key(*reason);
        if (*reason == vault::WeakReason::TooShort) {
            state.missing = vault::strength_min_characters -
                            std::min(characters, vault::strength_min_characters);
        }
        // Only a weak password can turn into an error; the advice for a fair one stays a hint even
        // when `insist` is set.
        state.is_error = insist;
    } else if (strength.level() == vault::PasswordStrength::Level::Fair) {
        state.message = MeterMessage::Advice;
        state.advice_key = vault::fair_hint_key;
    } else {
        state.message = has_strong_hint ? MeterMessage::StrongHint : MeterMessage::None;
    }
    return state;
}

StrengthMeterState strength_meter_state(std::string_view password, bool insist, bool has_empty_hint,
                                        bool has_strong_hint) {
    // Answered without running the estimator; the rating passed here is a filler that the branch
    // for 0 characters never reads.
    if (password.empty()) {
        return strength_meter_state_of(vault::PasswordStrength::weak(vault::WeakReason::TooShort),
                                       0, insist, has_empty_hint, has_strong_hint);
    }
    const vault::PasswordStrength strength = vault::estimate_password_strength(password);
    // An empty reason compares unequal to `TooShort`, so a password that is not weak gives false.
    const bool too_short = strength.weak_reason() == vault::WeakReason::TooShort;
    return strength_meter_state_of(
        strength, too_short ? count_characters(password) : vault::strength_min_characters, insist,
        has_empty_hint, has_strong_hint);
}

std::string strength_advice_text(vault::WeakReason reason, std::size_t missing) {
    const std::string_view key = vault::weak_reason_hint_key(reason);
    // The too-short advice is the one text filled with numbers here; other reasons are translated
    // as they are.
    if (reason != vault::WeakReason::TooShort) {
        return i18n::translate_text_key(key);
    }
    const std::string min = std::to_string(vault::strength_min_characters);
    // Capped, so the text never asks for more characters than the minimum.
    const std::string left = std::to_string(std::min(missing, vault::strength_min_characters));
    const std::array<i18n::NamedValue, 2> values{{{"min", min}, {"missing", left}}};
    return i18n::fill_placeholders(i18n::translate_text_key(key), values);
}

std::string strength_meter_advice(const StrengthMeterState& state) {
    if (state.message != MeterMessage::Advice) {
        return {};
    }
    // The fair hint belongs to no weak reason, so the search below could not find it.
    if (state.advice_key == vault::fair_hint_key) {
        return i18n::translate_text_key(state.advice_key);
    }
    // The state carries the key but not the reason, so the reason is found again by comparing
    // keys. `TooShort` must stay in this list, or its placeholders would go out unfilled; a reason
    // not listed still gets its plain translation at the end.
    for (const auto reason :
         {vault::WeakReason::TooShort, vault::WeakReason::Common, vault::WeakReason::Repeated,
          vault::WeakReason::Sequence, vault::WeakReason::Predictable}) {
        if (vault::weak_reason_hint_key(reason) == state.advice_key) {
            return strength_advice_text(reason, state.missing);
        }
    }
    return i18n::translate_text_key(state.advice_key);
}

}  // namespace vorlamen::auth::texts
