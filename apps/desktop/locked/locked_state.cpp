#include "locked/locked_state.h"

#include <algorithm>
#include <cmath>

namespace vorlamen::locked {

std::string_view password_state_name(PasswordState::Kind kind) noexcept {
    switch (kind) {
        case PasswordState::Kind::Typing:
            return "Typing";
        case PasswordState::Kind::Checking:
            return "Checking";
        case PasswordState::Kind::Wrong:
            return "Wrong";
        case PasswordState::Kind::Failed:
            return "Failed";
    }
    return "Typing";
}

std::string_view password_event_name(PasswordEvent event) noexcept {
    switch (event) {
        case PasswordEvent::Submit:
            return "submit";
        case PasswordEvent::Accept:
            return "accept";
        case PasswordEvent::Refuse:
            return "refuse";
        case PasswordEvent::Fail:
            return "fail";
        case PasswordEvent::Edit:
            return "edit";
        case PasswordEvent::ForgetFailure:
            return "forget_failure";
    }
    return "edit";
}

std::string TransitionRefused::text() const {
    return std::string(state) + " does not take " + std::string(event);
}

std::expected<void, TransitionRefused> apply(PasswordState& state, PasswordEvent event) {
    using Kind = PasswordState::Kind;
    std::optional<Kind> next;
    switch (event) {
        case PasswordEvent::Submit:
            if (state.kind != Kind::Checking) {
                next = Kind::Checking;
            }
            break;
        case PasswordEvent::Accept:
            if (state.kind == Kind::Checking) {
                next = Kind::Typing;
            }
            break;
        case PasswordEvent::Refuse:
            if (state.kind == Kind::Checking) {
                next = Kind::Wrong;
            }
            break;
        case PasswordEvent::Fail:
            if (state.kind == Kind::Checking) {
                next = Kind::Failed;
            }
            break;
        case PasswordEvent::Edit:
            if (state.kind == Kind::Wrong || state.kind == Kind::Failed) {
                next = Kind::Typing;
            }
            break;
        case PasswordEvent::ForgetFailure:
            if (state.kind == Kind::Failed) {
                next = Kind::Typing;
            }
            break;
    }
    if (!next) {
        return std::unexpected(
            TransitionRefused{password_state_name(state.kind), password_event_name(event)});
    }
    state.kind = *next;
    state.message.reset();
    return {};
}

double checking_opacity(double t) noexcept {
    if (!(t > 0.5)) {
        return 1.0;
    }
    const double x = std::clamp(2 * t - 1, 0.0, 1.0);
    return 1.0 - 0.5 * (1.0 - std::pow(1.0 - x, 5));
}

std::size_t scalar_count(std::u16string_view text) noexcept {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            ++i;
        }
        ++count;
    }
    return count;
}

std::string bullets_for(std::u16string_view text) {
    std::string out;
    const std::size_t count = scalar_count(text);
    out.reserve(count * 3);
    for (std::size_t i = 0; i < count; ++i) {
        out += "\u2022";
    }
    return out;
}

}  // namespace vorlamen::locked
