#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace vorlamen::design::kit {

// Nesting deeper than this is refused.
inline constexpr std::size_t max_json_depth = 128;

// Reads one JSON document without exceptions. Refused, with a text saying why: malformed text
// (with its line and column), a key repeated in one object at any level, nesting past
// `max_json_depth`, and anything but white space after the document.
[[nodiscard]] std::expected<nlohmann::json, std::string> read_strict_json(std::string_view text);

}  // namespace vorlamen::design::kit
