/*
 * Picks the notice the home banner shows, turns it into the banner's texts, and replaces the
 * window's stored notices only when a fresh build differs. A recovery's date goes through
 * `recovery_moment_text`, which falls back to the raw text at each step that can fail. Nothing is
 * kept here between calls: the current time and the busy flag come in from the caller, and the
 * lasting state lives in the `CommandWindow` record.
 */
#include "command/notices/notice_banner.h"

#include <ctime>

#include "account/joining/recovery_dates.h"
#include "base/i18n/locale.h"
#include "base/i18n/translate.h"
#include "command/command_window.h"
#include "command/row_actions/share_level.h"
#include "vault/draft/draft_dates.h"

namespace vorlamen::command {
namespace {

// The local zone's offset east of UTC at `unix_ms`; none when the instant cannot be converted.
std::optional<std::int32_t> local_offset(std::int64_t unix_ms) {
    // Rounds down for instants before 1970 too, where plain division would round towards zero: -1
    // ms gives -1 s, -1000 ms gives -1 s and -1001 ms gives -2 s.
    const std::int64_t seconds = unix_ms >= 0 ? unix_ms / 1000 : -((-unix_ms + 999) / 1000);
    const auto as_time = static_cast<std::time_t>(seconds);
    // A `time_t` narrower than 64 bits would alter a far date; the cast back catches that before a
    // wrong instant is converted.
    if (static_cast<std::int64_t>(as_time) != seconds) {
        return std::nullopt;
    }
    std::tm local{};
    if (localtime_r(&as_time, &local) == nullptr) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(local.tm_gmtoff);
}

}  // namespace

// List order decides when several notices qualify. The result points into `notices`, so it must
// not be used after that vector is changed or replaced, as `refresh_notices` does.
const Notice* banner_notice(const std::vector<Notice>& notices) noexcept {
    for (const Notice& notice : notices) {
        if (std::holds_alternative<Notice::Recovery>(notice.value) ||
            std::holds_alternative<Notice::Received>(notice.value)) {
            return &notice;
        }
    }
    return nullptr;
}

std::string recovery_moment_text(std::string_view available_at, std::int64_t now_ms, bool english) {
    const std::optional<std::int64_t> moment = vault::parse_timestamp(available_at);
    if (!moment) {
        return std::string(available_at);
    }
    // Each instant gets its own offset because daylight saving may change between them: with now
    // at +3600 s and the recovery at +7200 s, one shared offset would put the recovery an hour
    // off, possibly on the wrong day.
    const std::optional<std::int32_t> moment_offset = local_offset(*moment);
    const std::optional<std::int32_t> now_offset = local_offset(now_ms);
    if (!moment_offset || !now_offset) {
        return std::string(available_at);
    }
    const auth::CivilDate today = auth::civil_from_unix_ms(now_ms, *now_offset).date;
    std::string text =
        auth::recovery_date_text(today, auth::civil_from_unix_ms(*moment, *moment_offset), english);
    return text.empty() ? std::string(available_at) : text;
}

std::optional<BannerTexts> banner_texts(const Notice& notice, bool recovery_busy,
                                        std::int64_t now_ms) {
    if (const auto* recovery = std::get_if<Notice::Recovery>(&notice.value)) {
        const std::string date = recovery_moment_text(recovery->available_at, now_ms,
                                                      !i18n::current_locale_is_portuguese());
        return BannerTexts{"recovery-notice", i18n::translate("recovery.bannerTitle"),
                           i18n::translate("recovery.bannerDescription", {{"date", date}}),
                           recovery_busy ? i18n::translate("recovery.canceling")
                                         : i18n::translate("recovery.cancel")};
    }
    if (const auto* received = std::get_if<Notice::Received>(&notice.value)) {
        const ReceivedNotice& r = received->notice;
        // Levels of 2 and above read as Manage, 1 as Edit and whatever is left as View, so an
        // unexpected high level still gets a name.
        const auto level = r.level >= 2   ? vault::ItemPermission::Manage
                           : r.level == 1 ? vault::ItemPermission::Edit
                                          : vault::ItemPermission::View;
        return BannerTexts{"received-notice",
                           i18n::translate("sharing.receivedNotice", {{"name", r.sharer_email}}),
                           std::string(r.title.view()) + " · " + share_level_name(level),
                           i18n::translate("command.open")};
    }
    return std::nullopt;
}

bool refresh_notices(CommandWindow& window, const NoticeSources& sources) {
    std::vector<Notice> notices = build_home_notices(window, sources);
    std::optional<SpareKeyStatus> status = build_spare_key_status(window, sources.backup);
    // Both values are compared before either is moved, and a change in one replaces both, so the
    // window never holds a new list beside an old status.
    if (notices == window.notices && status == window.spare_key_status) {
        return false;
    }
    window.notices = std::move(notices);
    window.spare_key_status = std::move(status);
    return true;
}

}  // namespace vorlamen::command
