#pragma once

#include <string>

namespace vorlamen::platform {

// The running kernel's release (uname(2)'s `release`, as `uname -r` prints it), or "" when it
// cannot be read.
[[nodiscard]] std::string os_version_text();

}  // namespace vorlamen::platform
