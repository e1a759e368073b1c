#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vorlamen::icons {

// One tag's attributes: lower-case names to decoded values (case kept).
using TagAttributes = std::unordered_map<std::string, std::string>;

// Every tag named `tag` (lower case, "link" or "meta") in `html` (valid UTF-8), in document
// order. A text scan, not a parser: it knows no comments, scripts or quoting across ">", so a
// ">" inside a quoted value ends the tag there. Of repeated attributes the first wins; values
// have the character references "lt", "gt", "quot", "apos", "amp", "nbsp" (as a plain space)
// and numeric ones of at most 9 bytes decoded, and any other "&" kept as it is. One linear pass
// plus a lower-case copy of `html`; cannot fail.
[[nodiscard]] std::vector<TagAttributes> find_tags(std::string_view html, std::string_view tag);

}  // namespace vorlamen::icons
