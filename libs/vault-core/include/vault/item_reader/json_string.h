#pragma once

// Writing a text as a JSON string, for the small settings files written by hand beside the
// readers of json_value.h.

#include <string>
#include <string_view>

namespace vorlamen::vault {

// Appends `text` to `out` as a JSON string (RFC 8259, section 7), quotes included: '"' and '\'
// escaped, \b \f \n \r \t as their short escapes, every other byte below 0x20 as \u00xx (lower-case
// hex), and every other byte, 0x7F and each byte of a multi-byte sequence included, copied as it
// is. Bytes are not checked: a `text` that is not UTF-8 is written unchanged and is then not
// valid JSON, so callers pass UTF-8. Cannot fail.
void append_json_string(std::string& out, std::string_view text);

}  // namespace vorlamen::vault
