#include "auth/auth.h"

#include "auth/auth_view.h"
#include "auth/recover/recover_view.h"
#include "auth/sign_in/sign_in_view.h"
#include "auth/sign_up/sign_up_view.h"

namespace vorlamen::auth {

Auth::Auth(QWidget& window, framework::AppContext& context, const platform::Clock& clock)
    : QObject(&window), window_(window), context_(context), clock_(clock) {}

Auth::~Auth() = default;

void Auth::show_screen(AuthScreen screen, std::optional<std::string> email) {
    if (view_ != nullptr) {
        view_->deleteLater();
    }
    subscription_ = std::make_shared<Auth*>(this);
    ScreenSetup setup{context_, clock_, std::nullopt, false, std::nullopt, {}};
    setup.report = [weak = std::weak_ptr<Auth*>(subscription_)](ScreenEvent event) {
        if (const auto root = weak.lock()) {
            (*root)->handle(event);
        }
    };
    screen_ = screen;
    switch (screen) {
        case AuthScreen::SignUp:
            view_ = new sign_up::SignUpView(std::move(setup), &window_);
            break;
        case AuthScreen::SignIn:
            view_ = new sign_in::SignInView(std::move(setup), &window_);
            break;
        case AuthScreen::Recover: {
            RecoverChoice choice = choose_recovery_email(context_, std::move(email));
            setup.email = std::move(choice.email);
            setup.email_from_account = choice.from_account;
            setup.pending = std::move(choice.pending);
            view_ = new recover::RecoverView(std::move(setup), &window_);
            break;
        }
    }
}

void Auth::handle(const ScreenEvent& event) {
    (void)event;
}

void Auth::emit_event(AuthEvent event) {
    if (on_event_) {
        on_event_(event);
    }
}

RecoverChoice choose_recovery_email(framework::AppContext& context,
                                    std::optional<std::string> given) {
    (void)context;
    return RecoverChoice{std::move(given), false, std::nullopt};
}

Auth* AuthWindow_new(AuthScreen screen, std::optional<std::string> email, QWidget& window,
                     framework::AppContext& context, const platform::Clock& clock) {
    auto* root = new Auth(window, context, clock);
    root->show_screen(screen, std::move(email));
    return root;
}

}  // namespace vorlamen::auth
