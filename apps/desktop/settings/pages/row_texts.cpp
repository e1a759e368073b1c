/*
 * Turns device data, paths and invitation outcomes into the strings that rows and toasts show,
 * keeping no state between calls. Most functions stand alone, but two work as a pair:
 * `invitation_answer_text` picks a text key and decides whether the invitation leaves, and
 * `invitation_answer_message` turns that key into the finished toast. The shortcut command is
 * built in a fixed order, first made valid UTF-8 and then quoted, so that the quoting works on the
 * final bytes.
 */
#include "settings/pages/row_texts.h"

#include <array>
#include <utility>

#include "account/texts/settings_texts.h"
#include "base/i18n/translate.h"
#include "vault/base/unicode.h"

namespace vorlamen::settings {

namespace {

// Writes one code point as one to four bytes and expects a value of at most 0x10FFFF. For example,
// U+20AC takes the three-byte branch and becomes 0xE2 0x82 0xAC.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xc0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xe0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    } else {
        out.push_back(static_cast<char>(0xf0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    }
}

// `bytes` with every invalid sequence read as U+FFFD.
std::string valid_utf8(std::string_view bytes) {
    std::string out;
    // Only a first estimate: a single invalid byte turns into the three bytes of U+FFFD, so the
    // result can be longer than the input.
    out.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const vault::CodePoint point = vault::code_point_at(bytes, at);
        append_utf8(out, point.value);
        // The loop ends only because each step moves on by at least one byte, so `length` must not
        // be zero, even for an invalid sequence.
        at += point.length;
    }
    return out;
}

// The bytes desktop keyboard settings unquote inside double quotes.
constexpr std::string_view quoted_specials = "\"\\$`";

// Server codes after which the same invitation cannot usefully be answered again, so it leaves the
// list although the answer failed.
bool is_gone_code(const std::string& code) {
    return code == "expired" || code == "not_found" || code == "stale_key" ||
           code == "already_member";
}

}  // namespace

std::string_view device_icon(std::string_view platform, std::string_view name) {
    // Owns the characters that `lower` and `holds` look at, so it has to stay alive until the last
    // `holds` call.
    const vault::SecretString lowered = vault::to_lower_case(name);
    const std::string_view lower(lowered.data(), lowered.size());
    const auto holds = [lower](std::string_view word) {
        return lower.find(word) != std::string_view::npos;
    };
    if (platform == "android") {
        return "icons/smartphone.svg";
    }
    if (platform == "ios") {
        return holds("ipad") ? "icons/tablet.svg" : "icons/smartphone.svg";
    }
    // Reached for any platform text other than "android" and "ios", so the name alone decides.
    // "Mac Pro" gives a monitor, while "MacBook Pro" does not contain "mac pro" and falls through
    // to the laptop.
    if (holds("imac") || holds("mac mini") || holds("mac studio") || holds("mac pro")) {
        return "icons/monitor.svg";
    }
    return "icons/laptop.svg";
}

std::string system_label(std::string_view platform, const std::optional<std::string>& os_version) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> names = {{
        {"ios", "iOS"},
        {"android", "Android"},
        {"windows", "Windows"},
        {"macos", "macOS"},
        {"linux", "Linux"},
    }};
    std::string label(platform);
    for (const auto& [text, shown] : names) {
        if (platform == text) {
            label = shown;
            break;
        }
    }
    if (os_version) {
        label.append(" ").append(*os_version);
    }
    return label;
}

std::string activity_line(bool current, const std::optional<Instant>& last_seen, Instant now,
                          DateText date) {
    if (current) {
        return i18n::translate("settingsWindow.activeNow");
    }
    if (!last_seen) {
        return {};
    }
    // Whole seconds; saturating, so that instants far apart never overflow.
    std::int64_t elapsed = 0;
    if (__builtin_sub_overflow(now.seconds, last_seen->seconds, &elapsed)) {
        elapsed = now.seconds > last_seen->seconds ? active_now_seconds : 0;
    }
    // The seconds alone can count one too many. Seen at 100 s and 900 ns, with now at 400 s and
    // 100 ns, the difference of 300 drops to 299, and the device still counts as active.
    if (elapsed > 0 && now.nanos < last_seen->nanos) {
        --elapsed;  // not a whole second more
    }
    if (elapsed < active_now_seconds) {
        return i18n::translate("settingsWindow.activeNow");
    }
    const std::string day = date(*last_seen, now);
    return i18n::translate("settingsWindow.seenOn", {{"date", day}});
}

std::string shortcut_toggle_command(const std::optional<std::filesystem::path>& executable) {
    std::string path = executable ? valid_utf8(executable->native()) : std::string("vorlamen");
    // A space calls for the quotes but is not escaped itself. The path `/opt/a $b/vorlamen`
    // becomes `"/opt/a \$b/vorlamen" --toggle`, and a path with none of these characters is used
    // bare.
    if (path.find_first_of(std::string(quoted_specials) + " ") != std::string::npos) {
        std::string quoted = "\"";
        for (const char c : path) {
            if (quoted_specials.find(c) != std::string_view::npos) {
                quoted.push_back('\\');
            }
            quoted.push_back(c);
        }
        quoted.push_back('"');
        path = std::move(quoted);
    }
    return path + " --toggle";
}

InvitationAnswerText invitation_answer_text(
    bool accept, const std::expected<void, sync::AccountErrorKind>& outcome) {
    if (outcome) {
        return {accept ? "settingsWindow.joinedSpace" : "settingsWindow.declinedSpace", true};
    }
    // The error may be read because success has already returned. An error without a server code,
    // or with one not listed here, ends in the empty key and keeps the invitation, so it can be
    // answered again.
    if (const std::string* code = outcome.error().server_code()) {
        if (is_gone_code(*code)) {
            return {"settingsWindow.invitationGone", true};
        }
        if (*code == "family_full") {
            return {"spaceWindow.familyFullJoin", false};
        }
        if (*code == "space_limited") {
            return {"spaceWindow.limitedRefused", false};
        }
    }
    return {"", false};
}

std::string invitation_answer_message(bool accept,
                                      const std::expected<void, sync::AccountErrorKind>& outcome,
                                      std::string_view space) {
    const InvitationAnswerText text = invitation_answer_text(accept, outcome);
    // An empty key comes only from a failed outcome, which is why `error()` can be read here.
    // Returning an empty key for a success would break this.
    if (text.key.empty()) {
        return settings_error_text(outcome.error());
    }
    const i18n::NamedValue values[] = {{"space", space}};
    return i18n::fill_placeholders(i18n::translate_text_key(text.key), values);
}

}  // namespace vorlamen::settings
