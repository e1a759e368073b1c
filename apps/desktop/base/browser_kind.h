#pragma once

#include <cstdint>

namespace vorlamen::shell {

// The browser a paired extension runs in. Fixed numbers: never renumber.
enum class BrowserKind : std::uint8_t { Chrome = 0, Brave = 1, Edge = 2, Arc = 3 };

}  // namespace vorlamen::shell
