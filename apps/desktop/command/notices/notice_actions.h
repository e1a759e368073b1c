#pragma once

// The home notices' bars with their actions: answering a keeping request (Accept, Decline) and
// opening the spaces settings for an invitation. An answer runs in the background; the person's
// kept notice is busy meanwhile, which greys its bar out and makes a second press do nothing.

#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "command/command_window.h"
#include "design/notice_bar.h"
#include "framework/app_context.h"
#include "session/backup/keeper_tasks.h"

namespace vorlamen::command {

class CommandWindowView;

enum class KeepingAnswer : std::uint8_t { Accept = 0, Decline = 1 };

// What the notice actions ask of the window and the program.
class NoticeActionsHost {
  public:
    virtual ~NoticeActionsHost() = default;
    // The window's record; null once the window is gone.
    [[nodiscard]] virtual CommandWindow* window() = 0;
    // The backup state the keeping requests come from; null without one.
    [[nodiscard]] virtual const backup::State* backup_state() = 0;
    // Starts the answer as the backup layer does: nothing while `notice` is busy, else busy until
    // `answered` runs (which it may do at once).
    virtual void answer(KeepingAnswer answer, std::shared_ptr<backup::KeepingNotice> notice,
                        backup::KeepingAnswered answered) = 0;
    // Runs `step` once the current event has been handled, so that a click never outlives the
    // widget it rebuilt.
    virtual void post(std::function<void()> step) = 0;
    virtual void close_menu() = 0;
    virtual void open_settings_page(std::string_view page) = 0;
    virtual void show_toast(const QString& text) = 0;
    virtual void redraw() = 0;
};

// Whether an answer to `person`'s keeping requests runs.
[[nodiscard]] bool notice_busy(const CommandWindow& window, const vault::IdBytes& person);

// The window's kept notice of `person`, its texts brought in line with `backup`'s keeping
// requests; made when there is none yet. Kept notices of people no longer asking are dropped
// unless an answer of theirs runs. Null when `person` asks nothing now.
[[nodiscard]] std::shared_ptr<backup::KeepingNotice> kept_keeping_notice(
    CommandWindow& window, const backup::State* backup, const vault::IdBytes& person);

// Accept or Decline on `person`'s bar: nothing without the window, when the person asks nothing
// now or while an answer of theirs runs. Otherwise the answer starts and the window redraws.
void answer_keeping_notice(const std::shared_ptr<NoticeActionsHost>& host,
                           const vault::IdBytes& person, KeepingAnswer answer);

// The end of an answer: the toast the backup layer handed back (none after an accept, the
// decline's or the error's sentence otherwise), then a redraw. Nothing once the window is gone.
void finish_spare_key_accept(NoticeActionsHost& host, std::optional<std::string> toast);
void finish_spare_key_decline(NoticeActionsHost& host, std::optional<std::string> toast);

// "See invitation": closes the open command menu and opens the settings at "spaces".
void open_spaces_settings(NoticeActionsHost& host);

// The bar of the n-th home notice with its actions: Accept and Decline ("home-notice-agree" n,
// "home-notice-decline" n) for a keeping request, Decline alone once agreed, both disabled while
// an answer of that person runs; "See invitation" ("home-notice-link" n) for an invitation.
// Clicks reach `host` after their event. Without a host the bar has no actions.
[[nodiscard]] design::NoticeBar notice_bar(const framework::AppGlobals& globals,
                                           const CommandWindow& window, const Notice& notice,
                                           std::size_t n,
                                           const std::shared_ptr<NoticeActionsHost>& host);

// Walks the window's notices, counting only the home notices.
struct HomeNoticeWalk {
    std::span<const Notice> notices;
    std::size_t position = 0;
    std::size_t produced = 0;
};

// The next home notice's bar (the banner's notices are passed over); none at the end.
[[nodiscard]] std::optional<design::NoticeBar> next_home_notice(
    HomeNoticeWalk& walk, const framework::AppGlobals& globals, const CommandWindow& window,
    const std::shared_ptr<NoticeActionsHost>& host);

// The host for `window` over `context` (which outlives it).
[[nodiscard]] std::shared_ptr<NoticeActionsHost> window_notice_actions_host(
    CommandWindowView& window, framework::AppContext& context);

}  // namespace vorlamen::command
