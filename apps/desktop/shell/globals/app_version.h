#pragma once

#include <string_view>

namespace vorlamen {

// The application's own version, as the About page, usage events and crash reports give it.
inline constexpr std::string_view app_version = "0.9.0";

}  // namespace vorlamen
