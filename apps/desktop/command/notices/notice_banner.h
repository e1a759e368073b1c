#pragma once

// The banner at the foot of the home list: a pending recovery of the account, else the newest
// item another person shared. What it says, and bringing the window's notices up to date
// without a redraw when nothing changed.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command/notices/home_notices.h"

namespace vorlamen::command {

// The notice the banner shows: the first recovery or received notice; null for none.
[[nodiscard]] const Notice* banner_notice(const std::vector<Notice>& notices) noexcept;

// The banner's element id ("recovery-notice" or "received-notice"), its two lines and its main
// button's label.
struct BannerTexts {
    std::string id;
    std::string title;
    std::string detail;
    std::string button;
    friend bool operator==(const BannerTexts&, const BannerTexts&) = default;
};

// The texts of `notice` (a recovery or received notice; none for the others). `now_ms` is the
// current instant (Unix milliseconds); `recovery_busy` while a cancel runs.
[[nodiscard]] std::optional<BannerTexts> banner_texts(const Notice& notice, bool recovery_busy,
                                                      std::int64_t now_ms);

// When a recovery can be finished, as the banner words it: `available_at` read as a timestamp
// and both it and `now_ms` put in the local time zone at their own instants (`TZ` honoured);
// the text as it came when it is no timestamp or the zone refuses it. `english` picks the
// wording.
[[nodiscard]] std::string recovery_moment_text(std::string_view available_at, std::int64_t now_ms,
                                               bool english);

// Rebuilds the notices and the spare-key status from `sources`; true when either changed (and
// was replaced), false with nothing touched otherwise.
[[nodiscard]] bool refresh_notices(CommandWindow& window, const NoticeSources& sources);

}  // namespace vorlamen::command
