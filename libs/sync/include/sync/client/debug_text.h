#pragma once

#include <string>
#include <string_view>

namespace vorlamen::sync {

// `text` in double quotes with quotes, backslashes and control characters escaped: the form
// that the errors' debug texts give a code or a description.
[[nodiscard]] std::string quoted_debug_text(std::string_view text);

}  // namespace vorlamen::sync
