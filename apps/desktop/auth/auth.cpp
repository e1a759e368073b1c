/*
 * Runs the authentication window: Auth builds one screen's view at a time and turns what the view
 * reports into a usage record, an event for the opener or a switch to another screen. Reports
 * travel through the `report` hook made in show_screen, which reaches handle only while that
 * screen's subscription lives. After construction the card is empty until show_screen is called;
 * AuthWindow_new does both. choose_recovery_email decides what the recovery screen starts with.
 */
#include "auth/auth.h"

#include <QLayout>
#include <QVBoxLayout>

#include "account/accounts.h"
#include "account/joining/pending_recovery.h"
#include "account/usage_events.h"
#include "auth/recover/recover_view.h"
#include "auth/sign_in/sign_in_view.h"
#include "auth/sign_up/sign_up_view.h"
#include "base/i18n/translate.h"
#include "platform/log.h"
#include "vault/store/vault_store.h"

namespace vorlamen::auth {

std::optional<std::string> keyring_missing_text(const framework::AppGlobals& globals) {
    if (globals.find<KeyringMissing>() == nullptr) {
        return std::nullopt;
    }
    return i18n::translate("errors.noSecretService");
}

// The global goes first, so that a screen refreshed here, or built later, can already find it. The
// recovery screen is not refreshed.
void Auth::note_keyring_missing() {
    context_.globals().set(KeyringMissing{});
    if (auto* sign_in = qobject_cast<sign_in::SignInView*>(view_)) {
        sign_in->refresh();
    } else if (auto* sign_up = qobject_cast<sign_up::SignUpView*>(view_)) {
        sign_up->refresh();
    }
}

void Auth::check_keyring(std::move_only_function<bool()> answers) {
    keyring_check_ =
        context_.pool()
            .run([answers = std::move(answers)]() mutable { return answers(); })
            .then(this, [this](framework::TaskResult<bool> answered) {
                // Only a delivered false counts as a missing service; a task that ends without an
                // answer changes nothing.
                if (answered && !*answered) {
                    platform::log_failure("this device can't keep its keys",
                                          "no Secret Service answers on the session bus (install "
                                          "gnome-keyring)");
                    note_keyring_missing();
                }
            });
}

Auth::Auth(QWidget& window, framework::AppContext& context, const platform::Clock& clock,
           DragAreas drag_areas)
    : QObject(&window), window_(window), context_(context), clock_(clock) {
    setObjectName(QStringLiteral("auth-root"));
    layout_ = new AuthView(context, screen_, &window, std::move(drag_areas));
    QLayout* fill = window.layout();
    // A window that already has a layout keeps it and its margins; the one made here has none, so
    // the drawing reaches the window's edges.
    if (fill == nullptr) {
        fill = new QVBoxLayout(&window);
        fill->setContentsMargins(0, 0, 0, 0);
    }
    fill->addWidget(layout_);
}

Auth::~Auth() = default;

void Auth::show_screen(AuthScreen screen, std::optional<std::string> email) {
    // The old view may be running the click that asked for this: it stops reporting now and
    // goes once control is back in the event loop.
    subscription_.reset();
    if (view_ != nullptr) {
        view_->deleteLater();
    }
    // A new control block for each screen: the old view's hook holds a weak pointer to the
    // previous one and can't lock it again, although `this` is the same object.
    subscription_ = std::make_shared<Auth*>(this);
    ScreenSetup setup{context_, clock_, std::nullopt, false, std::nullopt, {}};
    // The report may itself lead to show_screen, which resets `subscription_`. The locked copy
    // keeps the pointer valid until handle returns.
    setup.report = [weak = std::weak_ptr<Auth*>(subscription_)](ScreenEvent event) {
        if (const auto root = weak.lock()) {
            (*root)->handle(event);
        }
    };
    screen_ = screen;
    QWidget* view = nullptr;
    switch (screen) {
        case AuthScreen::SignUp:
            view = new sign_up::SignUpView(std::move(setup));
            break;
        case AuthScreen::SignIn:
            view = new sign_in::SignInView(std::move(setup));
            break;
        case AuthScreen::Recover: {
            RecoverChoice choice = choose_recovery_email(context_, std::move(email));
            setup.email = std::move(choice.email);
            setup.email_from_account = choice.from_account;
            setup.pending = std::move(choice.pending);
            view = new recover::RecoverView(std::move(setup));
            break;
        }
    }
    // Not an owner: set_screen below makes the view a child of the card.
    view_ = view;
    layout_->set_screen(screen, view);
}

// A finished sign-in, sign-up or recovery records its usage first and then tells the opener;
// leaving the recovery of a held account tells it Finished too, but records nothing.
void Auth::handle(const ScreenEvent& event) {
    using Kind = ScreenEvent::Kind;
    switch (event.kind) {
        case Kind::SignedIn:
            record_usage({.kind = UsageEventKind::SignedIn});
            emit_event(AuthEvent::AccountJoined);
            return;
        case Kind::AccountCreated:
            record_usage({.kind = UsageEventKind::SignedUp});
            emit_event(AuthEvent::AccountCreated);
            return;
        case Kind::Recovered:
            record_usage({.kind = UsageEventKind::AccountRecovered});
            emit_event(AuthEvent::Finished);
            return;
        case Kind::RecoveryBack:
            // Leaving the recovery of the account this device holds goes back to it as it is:
            // a locked vault stays locked.
            if (device_holds_account(context_)) {
                emit_event(AuthEvent::Finished);
            } else {
                show_screen(AuthScreen::SignIn, std::nullopt);
            }
            return;
        case Kind::ShowSignIn:
            show_screen(AuthScreen::SignIn, std::nullopt);
            return;
        case Kind::ShowSignUp:
            show_screen(AuthScreen::SignUp, std::nullopt);
            return;
        case Kind::Forgot:
            show_screen(AuthScreen::Recover, event.email);
            return;
    }
}

void Auth::emit_event(AuthEvent event) {
    // Without a listener the event is dropped, not kept for one set later.
    if (on_event_) {
        on_event_(event);
    }
}

bool device_holds_account(framework::AppContext& context) {
    const auto service = account_service(context.globals());
    return service != nullptr && service->has_local_account();
}

RecoverChoice choose_recovery_email(framework::AppContext& context,
                                    std::optional<std::string> given) {
    RecoverChoice choice;
    const auto service = account_service(context.globals());
    if (service == nullptr) {
        choice.email = std::move(given);
        return choice;
    }
    // Read before the account is looked at, so a pending recovery is handed on even when the
    // e-mail comes from the account; the two may then name different addresses.
    choice.pending = account::joining::read_pending_recovery(service->vault_path());
    if (service->has_local_account()) {
        // Opened locked for its account row only, and closed at once.
        if (auto store = vault::VaultStore::open(service->vault_path())) {
            choice.email = store->account().email;
            choice.from_account = true;
            return choice;
        }
    }
    // Also reached when the account's vault did not open. With both a pending recovery and a typed
    // e-mail, the pending one wins and `given` is discarded.
    if (choice.pending) {
        choice.email = choice.pending->email;
        return choice;
    }
    choice.email = std::move(given);
    return choice;
}

Auth* AuthWindow_new(AuthScreen screen, std::optional<std::string> email, QWidget& window,
                     framework::AppContext& context, const platform::Clock& clock,
                     DragAreas drag_areas) {
    auto* root = new Auth(window, context, clock, std::move(drag_areas));
    root->show_screen(screen, std::move(email));
    return root;
}

}  // namespace vorlamen::auth
