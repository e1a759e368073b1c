#pragma once

// The session token of the form's address lookups: a random UUID of version 4.

#include <expected>
#include <string>
#include <system_error>

#include "platform/random_bytes.h"

namespace vorlamen::command::form {

// 16 bytes of `random` with the version 4 and RFC 4122 variant bits, as 36 characters of
// lower-case hyphenated hex. The system's error when the source fails.
[[nodiscard]] std::expected<std::string, std::error_code> new_places_token(
    platform::RandomSource& random = platform::system_random());

// `new_places_token`, or the empty text after one log line "vorlamen: could not make a places
// session token: " with the error; no lookup runs while the token is empty.
[[nodiscard]] std::string places_token_or_empty(
    platform::RandomSource& random = platform::system_random());

}  // namespace vorlamen::command::form
