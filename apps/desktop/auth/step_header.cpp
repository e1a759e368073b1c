#include "auth/step_header.h"

namespace vorlamen::auth {

StepHeader::StepHeader(framework::AppContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {}

void StepHeader::set_step(int current, int total) {
    current_ = current;
    total_ = total;
}

void StepHeader::refresh() {}

}  // namespace vorlamen::auth
