#pragma once

#include <string_view>

namespace vorlamen {

// The application's own version, as the About page, usage events and crash reports give it.
inline constexpr std::string_view app_version = "0.9.0";
// The system and processor the build runs on, as usage events and feedback name them.
inline constexpr std::string_view app_os = "linux";
inline constexpr std::string_view app_arch = "x86_64";

}  // namespace vorlamen
