#pragma once

#include <string_view>

namespace vorlamen::account::joining {

// The plausibility test of a typed e-mail address, on the text as typed (untrimmed): true
// exactly when it is valid UTF-8, holds an "@" that is not its first character, no second "@",
// no White_Space character, and the part after the "@" holds a "." whose first occurrence is
// neither that part's first nor its last character.
[[nodiscard]] bool looks_like_email(std::string_view text) noexcept;

}  // namespace vorlamen::account::joining
