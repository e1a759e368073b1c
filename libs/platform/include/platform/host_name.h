#pragma once

#include <optional>
#include <string>

namespace vorlamen::platform {

// This machine's host name as gethostname(2) gives it (at most 64 bytes, taken up to the first
// zero byte), or nothing when the call fails. The bytes are as the system holds them: they may
// be blank or not UTF-8.
[[nodiscard]] std::optional<std::string> host_name();

}  // namespace vorlamen::platform
