/*
 * Runs the cancel of a pending recovery against a host interface, and supplies the host that ties
 * it to a real command window. `cancel_recovery` starts the request, marks the window busy and
 * leaves the rest to a continuation, which applies the outcome, clears the flag, reports it and
 * refreshes the window. The window may close while the request runs, so its record is fetched from
 * the host again at the end.
 */
#include "command/notices/recovery_cancel.h"

#include <QPointer>

#include <utility>

#include "account/accounts.h"
#include "account/error_text.h"
#include "base/i18n/translate.h"
#include "command/window/command_window_view.h"
#include "session/backup/api_task.h"
#include "session/sync/sync_triggers.h"
#include "sync/spaces/account_calls.h"
#include "window/toast.h"

namespace vorlamen::command {
namespace {

// Holds the view through a `QPointer`, which turns null when the widget is destroyed; that is how
// `window()` can report a closed window while the continuation still keeps this host alive.
class WindowCancelHost final : public RecoveryCancelHost {
  public:
    WindowCancelHost(CommandWindowView& window, framework::AppContext& context)
        : view_(&window), context_(context) {}

    CommandWindow* window() override { return view_.isNull() ? nullptr : &view_->record(); }
    QObject* owner() override { return view_.data(); }
    std::optional<framework::Future<CancelOutcome>> start_cancel() override {
        std::shared_ptr<sync::AccountService> accounts = account_service(context_.globals());
        if (!accounts) {
            return std::nullopt;
        }
        // The lambda holds its own reference to the service, so the service outlives the request
        // even if the program lets go of it meanwhile.
        return backup::on_api_runtime<void>(
            accounts, [accounts] { return sync::cancel_recovery(*accounts); });
    }
    CancelOutcome finish(CancelOutcome outcome) override {
        return sync::finish_cancel_recovery(std::move(outcome),
                                            *syncing::desktop_sync_hooks(context_));
    }
    void show_toast(const QString& text) override {
        (void)window::show_toast(text, std::nullopt, view_, context_);
    }
    void refresh_notices() override {
        if (!view_.isNull()) {
            view_->refresh_notices();
        }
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

}  // namespace

void cancel_recovery(const std::shared_ptr<RecoveryCancelHost>& host) {
    CommandWindow* window = host->window();
    if (window == nullptr || window->recovery_busy) {
        return;
    }
    // The busy flag is set only once a request exists. Set earlier, it would stay on after a start
    // that gave nothing, and each later press would be ignored.
    std::optional<framework::Future<CancelOutcome>> started = host->start_cancel();
    if (!started) {
        return;
    }
    window->recovery_busy = true;
    host->redraw();
    window->recovery_task =
        std::move(*started).then(host->owner(), [host](framework::TaskResult<CancelOutcome> r) {
            CommandWindow* window = host->window();
            if (window == nullptr) {
                return;
            }
            // The toast must go by what `finish` returns and not by the raw result, because
            // `finish` may turn an error into a success.
            const CancelOutcome outcome = host->finish(backup::settled(std::move(r)));
            // Cleared before the refresh and redraw, so that a recovery still pending after an
            // error shows its cancel label again and can be retried.
            window->recovery_busy = false;
            host->show_toast(QString::fromStdString(outcome ? i18n::translate("recovery.canceled")
                                                            : error_message_text(outcome.error())));
            host->refresh_notices();
            host->redraw();
        });
}

std::shared_ptr<RecoveryCancelHost> window_recovery_cancel_host(CommandWindowView& window,
                                                                framework::AppContext& context) {
    return std::make_shared<WindowCancelHost>(window, context);
}

}  // namespace vorlamen::command
