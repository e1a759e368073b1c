#pragma once

// The links a later copy of the program hands to the running one: the byte "l", then each link
// as its length (4 bytes, little-endian) and its bytes.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/entry/command_line.h"

namespace vorlamen {

// The longest link message, its first byte included.
inline constexpr std::size_t max_link_message_bytes = 65536;

// The message for `links`, taking them in order up to the first one that is too long or would
// not fit in `max_link_message_bytes`, and never more than `max_opened_links`.
[[nodiscard]] std::string encode_link_message(const OpenedLinks& links);

// The links of a whole message, or none when any part is out of bounds: not starting with "l",
// longer than `max_link_message_bytes`, a length past the end, more than `max_opened_links`
// links, a link longer than `max_link_bytes` or one that is not UTF-8. A message without links
// reads as an empty list.
[[nodiscard]] std::optional<OpenedLinks> read_link_message(std::string_view message);

// One-time-code links carry their secret in the text: what held links is wiped once read.
void wipe_text(std::string& text) noexcept;
void wipe_links(OpenedLinks& links) noexcept;

}  // namespace vorlamen
