#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vorlamen::vault::url_detail {

// ftp, file, http, https, ws, wss.
[[nodiscard]] bool is_special_scheme(std::string_view scheme) noexcept;

// 21 for ftp, 80 for http and ws, 443 for https and wss; nothing for every other scheme.
[[nodiscard]] std::optional<std::uint16_t> default_port(std::string_view scheme) noexcept;

}  // namespace vorlamen::vault::url_detail
