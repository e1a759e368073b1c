#pragma once

// The authentication window's root: it shows one screen at a time (sign-up, sign-in or
// recovery), switches between them when the person asks, and tells the window's opener when a
// screen has put an account on the device.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "auth/auth_screen.h"
#include "auth/auth_view.h"
#include "framework/app_context.h"
#include "framework/foreground_task.h"
#include "platform/clock.h"

namespace vorlamen::auth {

// The root, owned by the window it draws into (as a child widget filling it). Main thread only.
class Auth final : public QObject {
    Q_OBJECT

  public:
    // `drag_areas` as for `AuthView`.
    Auth(QWidget& window, framework::AppContext& context, const platform::Clock& clock,
         DragAreas drag_areas = {});
    ~Auth() override;

    // The screen shown.
    [[nodiscard]] AuthScreen screen() const noexcept { return screen_; }
    // The screen's view, in the card.
    [[nodiscard]] QWidget* view() const noexcept { return view_; }
    // The drawing: art, card and title bar.
    [[nodiscard]] AuthView* layout() const noexcept { return layout_; }
    // Whether the root still listens to its view's reports.
    [[nodiscard]] bool subscribed() const noexcept { return subscription_ != nullptr; }

    // Drops the shown view with its inputs and builds `screen`'s anew; `email` only serves the
    // recovery screen. Safe from inside the shown view's own report: the old view is deleted
    // once control returns to the event loop.
    void show_screen(AuthScreen screen, std::optional<std::string> email);

    // No Secret Service answered: the screens shown now and later say so (`KeyringMissing`).
    void note_keyring_missing();
    // Runs `answers` (whether a Secret Service answers; it blocks on D-Bus) on the background
    // pool; a no logs one line and calls `note_keyring_missing` while the root lives.
    void check_keyring(std::move_only_function<bool()> answers);

    // The opener's listener: each event is emitted at most once per account put here.
    void set_on_event(std::move_only_function<void(AuthEvent)> on_event) {
        on_event_ = std::move(on_event);
    }

  private:
    void handle(const ScreenEvent& event);
    void emit_event(AuthEvent event);

    QWidget& window_;
    framework::AppContext& context_;
    const platform::Clock& clock_;
    AuthScreen screen_ = AuthScreen::SignUp;
    QPointer<QWidget> view_;
    AuthView* layout_ = nullptr;
    // Shared with the view's report hook; cleared to end the listening.
    std::shared_ptr<Auth*> subscription_;
    std::move_only_function<void(AuthEvent)> on_event_;
    framework::ForegroundTask keyring_check_;
};

// Builds the root in `window` showing `screen` (the e-mail only serves `Recover`), with its
// first input focused. The window owns the root.
[[nodiscard]] Auth* AuthWindow_new(AuthScreen screen, std::optional<std::string> email,
                                   QWidget& window, framework::AppContext& context,
                                   const platform::Clock& clock = platform::system_clock(),
                                   DragAreas drag_areas = {});

// Whether this device holds an account: the service's vault file and device.json both exist
// (a zero-length vault counts as none). False without an account service.
[[nodiscard]] bool device_holds_account(framework::AppContext& context);

// The recovery screen's e-mail, first of: the account's on this device (`from_account`), the
// pending recovery's, `given`, none. The vault is opened locked and closed at once; one that does
// not open counts as no account.
struct RecoverChoice {
    std::optional<std::string> email;
    bool from_account = false;
    std::optional<account::joining::StoredRecovery> pending;
};
[[nodiscard]] RecoverChoice choose_recovery_email(framework::AppContext& context,
                                                  std::optional<std::string> given);

}  // namespace vorlamen::auth
