/*
 * Moves the feedback window's state from Editing through Sending to Sent or Failed, and derives
 * the texts that go with it. The caller owns the state and passes in the typed text. send_finished
 * replaces the state without looking at it, so it must follow a start_send that returned a text;
 * after a failure, start_send may run again directly.
 */
#include "feedback/core/feedback_state.h"

#include "base/globals/app_version.h"
#include "base/i18n/translate.h"
#include "vault/base/unicode.h"

namespace vorlamen::feedback {

std::optional<std::string> feedback_description(std::string_view text) {
    const std::string_view trimmed = vault::trim(text);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    return std::string(trimmed);
}

bool can_send(const FeedbackWindowState& state, std::string_view text) {
    if (std::holds_alternative<Sending>(state.state) || std::holds_alternative<Sent>(state.state)) {
        return false;
    }
    // Trims just as feedback_description does, so a true result means there is a text to send: "
    // hi " goes out as "hi", blanks alone do not.
    return !vault::trim(text).empty();
}

std::optional<std::string> start_send(FeedbackWindowState& state, std::string_view text) {
    if (!can_send(state, text)) {
        return std::nullopt;
    }
    state.state = Sending{};
    return feedback_description(text);
}

bool text_changed(FeedbackWindowState& state) {
    if (!std::holds_alternative<Failed>(state.state)) {
        return false;
    }
    state.state = Editing{};
    return true;
}

void send_finished(FeedbackWindowState& state,
                   const std::expected<void, sync::AccountErrorKind>& outcome) {
    if (outcome) {
        state.state = Sent{};
        return;
    }
    state.state = Failed{i18n::translate(feedback_failure_key(outcome.error()))};
}

bool can_dismiss(const FeedbackWindowState& state) noexcept {
    return !std::holds_alternative<Sending>(state.state);
}

i18n::TextKey feedback_failure_key(const sync::AccountErrorKind& error) {
    // The server's own code is checked first; any other code falls through to the checks below.
    if (const std::string* code = error.server_code(); code != nullptr && *code == "rate_limited") {
        return "errors.rateLimited";
    }
    if (error.is<sync::AccountErrorKind::Offline>()) {
        return "errors.offline";
    }
    return "errors.internal";
}

std::string feedback_os_text(const std::optional<std::string>& version) {
    std::string text(app_os);
    if (version) {
        text += ' ';
        text += *version;
    }
    text += " (";
    text += app_arch;
    text += ')';
    return text;
}

}  // namespace vorlamen::feedback
