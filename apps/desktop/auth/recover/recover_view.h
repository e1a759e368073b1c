#pragma once

// The recovery screen's view: its four steps drawn from the recovery controller, in the root's
// card.

#include <QWidget>

#include "auth/auth_screen.h"

namespace vorlamen::auth::recover {

class RecoverView final : public QWidget {
    Q_OBJECT

  public:
    // Builds the screen with its inputs, focused as at creation; reports go to `setup.report`.
    explicit RecoverView(ScreenSetup setup, QWidget* parent = nullptr);
    ~RecoverView() override;

  private:
    ScreenSetup setup_;
};

}  // namespace vorlamen::auth::recover
