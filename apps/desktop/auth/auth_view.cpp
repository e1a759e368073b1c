#include "auth/auth_view.h"

#include <QPaintEvent>

namespace vorlamen::auth {

const Illustration& illustration_of(AuthScreen screen) noexcept {
    static const Illustration sign_up{
        "illustrations/waving.svg", "signUp.greeting", 222, 34, 146, 48, 16, 20};
    static const Illustration sign_in{
        "illustrations/welcome.svg", "signIn.welcome", 168, 352, 124, 24, 12, 16};
    static const Illustration recover{
        "illustrations/lost-and-found.svg", "recovery.lostAndFound", 84, 300, 212, 0, 18, 22};
    switch (screen) {
        case AuthScreen::SignIn:
            return sign_in;
        case AuthScreen::Recover:
            return recover;
        case AuthScreen::SignUp:
            break;
    }
    return sign_up;
}

QStringList illustration_title_lines(AuthScreen) {
    return {};
}

IllustrationBox::IllustrationBox(framework::AppContext& context, AuthScreen screen, QWidget* parent)
    : QWidget(parent), context_(context), screen_(screen) {}

void IllustrationBox::set_screen(AuthScreen screen) {
    screen_ = screen;
}

void IllustrationBox::refresh() {}

void IllustrationBox::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
}

AuthView::AuthView(framework::AppContext& context, AuthScreen screen, QWidget* parent)
    : QWidget(parent), context_(context) {
    (void)screen;
}

void AuthView::set_screen(AuthScreen screen, QWidget* view) {
    (void)screen;
    view_ = view;
}

int AuthView::corner_radius() const {
    return 32;
}

void AuthView::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
}

void AuthView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
}

void AuthView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
}

}  // namespace vorlamen::auth
