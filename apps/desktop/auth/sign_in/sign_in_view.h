#pragma once

// The sign-in screen's view: the form drawn from the sign-in controller, in the root's card.

#include <QWidget>

#include "auth/auth_screen.h"

namespace vorlamen::auth::sign_in {

class SignInView final : public QWidget {
    Q_OBJECT

  public:
    // Builds the screen with its inputs, focused as at creation; reports go to `setup.report`.
    explicit SignInView(ScreenSetup setup, QWidget* parent = nullptr);
    ~SignInView() override;

  private:
    ScreenSetup setup_;
};

}  // namespace vorlamen::auth::sign_in
