#include "onboarding/onboarding.h"

namespace vorlamen::onboarding {

EmailInput::~EmailInput() = default;
RecorderPort::~RecorderPort() = default;

}  // namespace vorlamen::onboarding
