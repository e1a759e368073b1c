#pragma once

#include <optional>
#include <string_view>

#include "vault/base/item_id.h"

namespace vorlamen::vault {

// Reads a UUID (RFC 4122) written in one of its four text forms: 32 hexadecimal digits; the
// hyphenated 8-4-4-4-12 form (36 characters); that form in braces (38); or "urn:uuid:" in any
// letter case followed by the hyphenated form (45). Digits may be in either case. The 16 bytes
// are the UUID's bytes in the order written; version and variant bits are not examined. Nothing
// for any other text.
[[nodiscard]] std::optional<ItemId> parse_uuid_text(std::string_view text) noexcept;

}  // namespace vorlamen::vault
