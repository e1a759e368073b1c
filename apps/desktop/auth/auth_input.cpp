/*
 * Defines the virtual destructor out of line, giving the interface one home.
 */
#include "auth/auth_input.h"

namespace vorlamen::auth {

AuthInput::~AuthInput() = default;

}  // namespace vorlamen::auth
