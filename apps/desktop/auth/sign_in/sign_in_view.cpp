#include "auth/sign_in/sign_in_view.h"

namespace vorlamen::auth::sign_in {

SignInView::SignInView(ScreenSetup setup, QWidget* parent)
    : QWidget(parent), setup_(std::move(setup)) {}

SignInView::~SignInView() = default;

}  // namespace vorlamen::auth::sign_in
