#pragma once

// The feedback window without Qt: its state, the text a send carries, the operating system's
// text and the words shown when a send fails. The view holds the typed text; the steps here
// read it only when asked.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/i18n/text_key.h"
#include "sync/account/account_error.h"

namespace vorlamen::feedback {

struct Editing {
    friend bool operator==(const Editing&, const Editing&) = default;
};
struct Sending {
    friend bool operator==(const Sending&, const Sending&) = default;
};
struct Sent {
    friend bool operator==(const Sent&, const Sent&) = default;
};
struct Failed {
    std::string text;  // already translated
    friend bool operator==(const Failed&, const Failed&) = default;
};
using FeedbackState = std::variant<Editing, Sending, Sent, Failed>;

struct FeedbackWindowState {
    FeedbackState state = Editing{};
};

// What a send carries of `text`: the text without Unicode White_Space at either end; none when
// nothing is left.
[[nodiscard]] std::optional<std::string> feedback_description(std::string_view text);

// Whether "send" acts: neither sending nor sent, and `text` has a description.
[[nodiscard]] bool can_send(const FeedbackWindowState& state, std::string_view text);

// Starts a send of `text` when `can_send` allows: the state becomes `Sending` (a failure's text
// goes) and the description is returned. Otherwise nothing changes and none is returned.
[[nodiscard]] std::optional<std::string> start_send(FeedbackWindowState& state,
                                                    std::string_view text);

// A change of the text turns `Failed` back into `Editing`; true when the state changed.
bool text_changed(FeedbackWindowState& state);

// The server's answer to a send: `Sent`, or `Failed` with the text of `feedback_failure_key`.
void send_finished(FeedbackWindowState& state,
                   const std::expected<void, sync::AccountErrorKind>& outcome);

// Whether Escape and "cancel" close the window: always, except while sending.
[[nodiscard]] bool can_dismiss(const FeedbackWindowState& state) noexcept;

// The failure's text key: "errors.rateLimited" for the server's "rate_limited",
// "errors.offline" when the server was not reached, "errors.internal" for everything else.
[[nodiscard]] i18n::TextKey feedback_failure_key(const sync::AccountErrorKind& error);

// The operating system as the feedback names it: "linux", then a space and `version` when there
// is one, then " (x86_64)": "linux debian 12 (x86_64)" or "linux (x86_64)".
[[nodiscard]] std::string feedback_os_text(const std::optional<std::string>& version);

}  // namespace vorlamen::feedback
