#pragma once

// A login's password history: the passwords a login had before, newest first.

#include <cstddef>
#include <cstdint>

#include "vault/base/secret.h"
#include "vault/item/login.h"

namespace vorlamen::vault {

// The most previous passwords a login keeps.
inline constexpr std::size_t max_previous_passwords = 10;

// Replaces the login's password with `new_password` at `time`. A text equal byte for byte to the
// current one changes nothing (and is wiped). Otherwise a non-empty old password goes to the
// front of previous_passwords with replaced_at = `time`, and entries past the tenth are wiped and
// dropped.
void replace_password(Login& login, SecretString new_password, std::int64_t time);

}  // namespace vorlamen::vault
