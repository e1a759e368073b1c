#include "auth/recover/recover_view.h"

namespace vorlamen::auth::recover {

RecoverView::RecoverView(ScreenSetup setup, QWidget* parent)
    : QWidget(parent), setup_(std::move(setup)) {}

RecoverView::~RecoverView() = default;

}  // namespace vorlamen::auth::recover
