#include "auth/sign_up/sign_up_view.h"

namespace vorlamen::auth::sign_up {

SignUpView::SignUpView(ScreenSetup setup, QWidget* parent)
    : QWidget(parent), setup_(std::move(setup)) {}

SignUpView::~SignUpView() = default;

}  // namespace vorlamen::auth::sign_up
