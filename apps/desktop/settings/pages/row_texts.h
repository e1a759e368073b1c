#pragma once

// What the devices, spaces and keyboard rows of the settings window write, Qt-free: a
// device's icon, system and activity, the command a desktop binds to call the program up, and
// the toast of an invitation's answer. Texts in the current locale.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "account/texts/instant.h"
#include "sync/account/account_error.h"

namespace vorlamen::settings {

// A device's icon asset: a phone for "android" and for "ios" (a tablet when the lower-cased
// name holds "ipad"), a monitor when it holds "imac", "mac mini", "mac studio" or "mac pro",
// else a laptop. Platforms are compared byte for byte.
[[nodiscard]] std::string_view device_icon(std::string_view platform, std::string_view name);

// The system line: "iOS", "Android", "Windows", "macOS" or "Linux" for the five platform texts
// written exactly so, any other text as it is; then a space and `os_version` when there is one.
[[nodiscard]] std::string system_label(std::string_view platform,
                                       const std::optional<std::string>& os_version);

// Seconds under which a device still counts as active.
inline constexpr std::int64_t active_now_seconds = 300;

// The calendar date of an instant given the current one (`format_date` on Qt).
using DateText = std::string (*)(Instant instant, Instant now);

// The activity line: "Active now" for this device and for one seen less than
// `active_now_seconds` before `now` (or after it), empty without a time, else "Seen <date>".
[[nodiscard]] std::string activity_line(bool current, const std::optional<Instant>& last_seen,
                                        Instant now, DateText date);

// The command that shows or hides the running program: `executable` (else "vorlamen"), wrapped
// in double quotes when it holds a space, '"', '\', '$' or '`', those four escaped with a
// backslash, then " --toggle". Bytes that are not UTF-8 read as U+FFFD.
[[nodiscard]] std::string shortcut_toggle_command(
    const std::optional<std::filesystem::path>& executable);

// What an invitation's answer tells: the toast's key (empty: the text of `settings_error_text`)
// and whether the invitation leaves the list.
struct InvitationAnswerText {
    std::string_view key;
    bool leaves = false;
    bool operator==(const InvitationAnswerText&) const = default;
};
[[nodiscard]] InvitationAnswerText invitation_answer_text(
    bool accept, const std::expected<void, sync::AccountErrorKind>& outcome);

// The toast itself, with `space` in the joined text.
[[nodiscard]] std::string invitation_answer_message(
    bool accept, const std::expected<void, sync::AccountErrorKind>& outcome,
    std::string_view space);

}  // namespace vorlamen::settings
