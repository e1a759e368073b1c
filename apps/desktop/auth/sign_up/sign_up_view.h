#pragma once

// The sign-up screen's view: its three steps drawn from the sign-up controller, in the root's card.

#include <QWidget>

#include "auth/auth_screen.h"

namespace vorlamen::auth::sign_up {

class SignUpView final : public QWidget {
    Q_OBJECT

  public:
    // Builds the screen with its inputs, focused as at creation; reports go to `setup.report`.
    explicit SignUpView(ScreenSetup setup, QWidget* parent = nullptr);
    ~SignUpView() override;

  private:
    ScreenSetup setup_;
};

}  // namespace vorlamen::auth::sign_up
