/*
 * Gives the home notices their buttons and carries out what the buttons ask. next_home_notice
 * walks the notices and has notice_bar build a bar for each one drawn at the top; a click on a
 * button posts a step to the NoticeActionsHost. For a keeping request, that step finds the shared
 * record in window.keeping, starts the answer through the host and redraws, and the completion
 * callback shows a toast and redraws again. Buttons and callbacks hold the host weakly, so whoever
 * builds the bars must keep it alive for the buttons to work.
 */
#include "command/notices/notice_actions.h"

#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <utility>

#include "base/i18n/translate.h"
#include "command/list/list_view.h"
#include "command/window/app_menu_targets.h"
#include "command/window/command_window_view.h"
#include "window/toast.h"

namespace vorlamen::command {
namespace {

QString translated(std::string_view key) {
    return QString::fromStdString(i18n::translate_text_key(key));
}

// The click only posts the step, so the button's handler has returned before the step runs. This
// matters because a step can redraw the view that the button belongs to.
design::NoticeAction action(const std::shared_ptr<NoticeActionsHost>& host, const QString& id,
                            std::string_view label, std::function<void()> step) {
    auto click = [weak = std::weak_ptr<NoticeActionsHost>(host),
                  step = std::move(step)](QMouseEvent*) {
        if (auto alive = weak.lock()) {
            alive->post(step);
        }
    };
    return design::NoticeAction{id, translated(label),
                                std::make_shared<std::function<void(QMouseEvent*)>>(click)};
}

// The host over a real window. The QPointer turns null when the view is destroyed, and the methods
// that call into the view test it first, so late callbacks do nothing. The context is held by
// reference and must outlive the host.
class WindowNoticeHost final : public NoticeActionsHost {
  public:
    WindowNoticeHost(CommandWindowView& window, framework::AppContext& context)
        : view_(&window), context_(context) {}

    CommandWindow* window() override { return view_.isNull() ? nullptr : &view_->record(); }
    const backup::State* backup_state() override {
        return context_.globals().find<backup::State>();
    }
    void answer(KeepingAnswer answer, std::shared_ptr<backup::KeepingNotice> notice,
                backup::KeepingAnswered answered) override {
        if (answer == KeepingAnswer::Accept) {
            backup::accept_keeping_request(context_, std::move(notice), std::move(answered));
        } else {
            backup::decline_keeping_request(context_, std::move(notice), std::move(answered));
        }
    }
    void post(std::function<void()> step) override {
        if (!view_.isNull()) {
            // Queued, so the step runs from the event loop of the view's thread. Qt drops it if
            // the view is destroyed before then.
            QMetaObject::invokeMethod(view_.data(), std::move(step), Qt::QueuedConnection);
        }
    }
    void close_menu() override {
        if (!view_.isNull()) {
            view_->close_menu();
        }
    }
    void open_settings_page(std::string_view page) override {
        const AppMenuTargets& targets = app_menu_targets(context_.globals());
        // Needs both an installed target function and a living view; otherwise the request is
        // dropped.
        if (targets.open_settings_page && !view_.isNull()) {
            targets.open_settings_page(context_, view_, page);
        }
    }
    void show_toast(const QString& text) override {
        (void)window::show_toast(text, std::nullopt, view_, context_);
    }
    void redraw() override {
        if (!view_.isNull()) {
            view_->refresh();
        }
    }

  private:
    QPointer<CommandWindowView> view_;
    framework::AppContext& context_;
};

// Common end of both answers. If the window is gone, neither toast nor redraw happens; without a
// toast text, only the redraw does.
void finish_answer(NoticeActionsHost& host, std::optional<std::string> toast) {
    if (host.window() == nullptr) {
        return;
    }
    if (toast) {
        host.show_toast(QString::fromStdString(*toast));
    }
    host.redraw();
}

}  // namespace

bool notice_busy(const CommandWindow& window, const vault::IdBytes& person) {
    // Uses find rather than indexing, so asking about an unknown person adds no entry. A person
    // without an entry is not busy.
    const auto found = window.keeping.find(person);
    return found != window.keeping.end() && found->second->busy;
}

// Brings window.keeping in line with the backup state and returns the shared record for the
// person, or null if they no longer ask. The record stays the same object across calls, so a
// running answer and the window see one busy flag.
std::shared_ptr<backup::KeepingNotice> kept_keeping_notice(CommandWindow& window,
                                                           const backup::State* backup,
                                                           const vault::IdBytes& person) {
    std::vector<backup::KeepingNotice> asking;
    if (backup != nullptr) {
        asking = backup::keeping_notices(*backup);
    }
    // Drops the records of people who no longer ask, except busy ones, whose answer is still
    // running and whose flag notice_busy must still find. With no backup state the asking list is
    // empty, so all records that are not busy go.
    std::erase_if(window.keeping, [&](const auto& kept) {
        return !kept.second->busy &&
               std::none_of(asking.begin(), asking.end(), [&](const backup::KeepingNotice& now) {
                   return now.person_id == kept.first;
               });
    });
    const auto now = std::find_if(asking.begin(), asking.end(),
                                  [&](const auto& notice) { return notice.person_id == person; });
    if (now == asking.end()) {
        return nullptr;
    }
    // Indexing adds an empty pointer for a new person, which the branch below fills from the
    // current request.
    std::shared_ptr<backup::KeepingNotice>& kept = window.keeping[person];
    if (!kept) {
        kept = std::make_shared<backup::KeepingNotice>(*now);
        kept->busy = false;
        return kept;
    }
    // The texts follow the state; the busy flag is the running answer's.
    kept->email = now->email;
    kept->name = now->name;
    kept->agreed = now->agreed;
    return kept;
}

void answer_keeping_notice(const std::shared_ptr<NoticeActionsHost>& host,
                           const vault::IdBytes& person, KeepingAnswer answer) {
    CommandWindow* window = host->window();
    if (window == nullptr) {
        return;
    }
    std::shared_ptr<backup::KeepingNotice> notice =
        kept_keeping_notice(*window, host->backup_state(), person);
    // A null record means the request has gone since the bar was drawn. A busy one means an answer
    // is already running, so a second click does not start another.
    if (!notice || notice->busy) {
        return;
    }
    // The answer may finish after the window and host are gone; a weak pointer lets them go, and
    // the callback then does nothing.
    std::weak_ptr<NoticeActionsHost> weak = host;
    host->answer(answer, notice,
                 [weak, answer](const backup::KeepingNotice&, std::optional<std::string> toast) {
                     const auto alive = weak.lock();
                     if (!alive) {
                         return;
                     }
                     if (answer == KeepingAnswer::Accept) {
                         finish_spare_key_accept(*alive, std::move(toast));
                     } else {
                         finish_spare_key_decline(*alive, std::move(toast));
                     }
                 });
    // The window is looked up again, since the call above may have changed what exists. The redraw
    // makes notice_bar read the busy flag afresh and disable the bar if it is set.
    if (host->window() != nullptr) {
        host->redraw();
    }
}

void finish_spare_key_accept(NoticeActionsHost& host, std::optional<std::string> toast) {
    finish_answer(host, std::move(toast));
}

void finish_spare_key_decline(NoticeActionsHost& host, std::optional<std::string> toast) {
    finish_answer(host, std::move(toast));
}

void open_spaces_settings(NoticeActionsHost& host) {
    host.close_menu();
    host.open_settings_page("spaces");
}

// Extends the plain bar from home_notice_bar with buttons. Without a host it is returned as it is,
// since nothing could run the clicks.
design::NoticeBar notice_bar(const framework::AppGlobals& globals, const CommandWindow& window,
                             const Notice& notice, std::size_t n,
                             const std::shared_ptr<NoticeActionsHost>& host) {
    design::NoticeBar bar = home_notice_bar(globals, notice, n);
    if (!host) {
        return bar;
    }
    // Added to the button ids so they differ between bars: for n = 1, the decline button is
    // home-notice-decline1.
    const QString index = QString::number(n);
    // Adds the buttons for a keeping request. Once the person's requests are agreed to, only
    // decline is offered. The person's id is copied into each step, because the notice may be
    // rebuilt before the click.
    const auto keeping = [&](const vault::IdBytes& person, bool agreed) {
        bar.disabled = notice_busy(window, person);
        if (!agreed) {
            bar.actions.push_back(action(host, QStringLiteral("home-notice-agree") + index,
                                         "backup.agree", [weak = std::weak_ptr(host), person] {
                                             if (auto alive = weak.lock()) {
                                                 answer_keeping_notice(alive, person,
                                                                       KeepingAnswer::Accept);
                                             }
                                         }));
        }
        bar.actions.push_back(action(host, QStringLiteral("home-notice-decline") + index,
                                     "backup.decline", [weak = std::weak_ptr(host), person] {
                                         if (auto alive = weak.lock()) {
                                             answer_keeping_notice(alive, person,
                                                                   KeepingAnswer::Decline);
                                         }
                                     }));
    };
    if (const auto* asked = std::get_if<Notice::BackupAsked>(&notice.value)) {
        keeping(asked->person_id, false);
    } else if (const auto* agreed = std::get_if<Notice::BackupOnItsWay>(&notice.value)) {
        keeping(agreed->person_id, true);
    } else if (std::holds_alternative<Notice::SpaceInvitation>(notice.value)) {
        bar.actions.push_back(action(host, QStringLiteral("home-notice-link") + index,
                                     "spaces.seeInvite", [weak = std::weak_ptr(host)] {
                                         if (auto alive = weak.lock()) {
                                             open_spaces_settings(*alive);
                                         }
                                     }));
    }
    return bar;
}

// Each call returns the next bar until the notices run out. position passes over every notice,
// while produced counts only the bars returned. With a recovery, an invitation and a keeping
// request, the first call skips the recovery and returns the invitation as number 0, the second
// returns the request as number 1, and the third returns none.
std::optional<design::NoticeBar> next_home_notice(HomeNoticeWalk& walk,
                                                  const framework::AppGlobals& globals,
                                                  const CommandWindow& window,
                                                  const std::shared_ptr<NoticeActionsHost>& host) {
    while (walk.position < walk.notices.size()) {
        const Notice& notice = walk.notices[walk.position++];
        if (is_home_notice(notice)) {
            return notice_bar(globals, window, notice, walk.produced++, host);
        }
    }
    return std::nullopt;
}

// The caller has to hold on to the result: if the last shared pointer goes, the buttons of the
// bars already built stop responding.
std::shared_ptr<NoticeActionsHost> window_notice_actions_host(CommandWindowView& window,
                                                              framework::AppContext& context) {
    return std::make_shared<WindowNoticeHost>(window, context);
}

}  // namespace vorlamen::command
