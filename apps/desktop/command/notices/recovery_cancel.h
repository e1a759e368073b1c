#pragma once

// Cancelling a pending recovery of the account from the command window: one request at a time
// per window, the outcome applied to the sync state, reported with a toast, and the notices
// brought up to date.

#include <QObject>
#include <QString>

#include <expected>
#include <memory>
#include <optional>

#include "command/command_window.h"
#include "framework/app_context.h"
#include "framework/future.h"
#include "sync/account/account_error.h"

namespace vorlamen::command {

class CommandWindowView;

using CancelOutcome = std::expected<void, sync::AccountErrorKind>;

// What the cancel asks of the window and the program.
class RecoveryCancelHost {
  public:
    virtual ~RecoveryCancelHost() = default;
    // The window's record; null once the window is gone.
    [[nodiscard]] virtual CommandWindow* window() = 0;
    [[nodiscard]] virtual QObject* owner() = 0;
    // Sends the cancel; none without the account service.
    [[nodiscard]] virtual std::optional<framework::Future<CancelOutcome>> start_cancel() = 0;
    // Applies the outcome to the sync state (a missing recovery counts as cancelled) and asks
    // for a round; gives the outcome as it then stands.
    [[nodiscard]] virtual CancelOutcome finish(CancelOutcome outcome) = 0;
    virtual void show_toast(const QString& text) = 0;
    virtual void refresh_notices() = 0;
    virtual void redraw() = 0;
};

// The banner's cancel: nothing while one runs or without the account service; else marks the
// window busy and sends it. At its end: not busy, "Recovery canceled." or the error's sentence,
// the notices refreshed and the window redrawn. A window gone meanwhile does nothing.
void cancel_recovery(const std::shared_ptr<RecoveryCancelHost>& host);

// The host for `window` over `context` (which outlives it).
[[nodiscard]] std::shared_ptr<RecoveryCancelHost> window_recovery_cancel_host(
    CommandWindowView& window, framework::AppContext& context);

}  // namespace vorlamen::command
