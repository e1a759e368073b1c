#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorlamen::i18n {

// One locale's table as its JSON text holds it: key and value pairs in the order written,
// values exactly as written (no rewrite).
using TablePairs = std::vector<std::pair<std::string, std::string>>;

enum class JsonTableErrorKind {
    NotJson,      // not JSON, or something other than white space after the object
    NotAnObject,  // the text is not one object
    RepeatedKey,  // a key occurs twice
    NotAString,   // a value is not a string
};

struct JsonTableError {
    JsonTableErrorKind kind;
    // The key concerned, for RepeatedKey and NotAString; empty otherwise.
    std::string key;
};

// "the table is not JSON" and the like, with the key in double quotes where there is one. The
// keys come from our own tables, never from outside input.
[[nodiscard]] std::string describe(const JsonTableError& error);

// Reads a table written as one flat JSON object of strings. Only space, tab, line feed and
// carriage return may follow the object.
[[nodiscard]] std::expected<TablePairs, JsonTableError> read_json_tables(std::string_view json);

}  // namespace vorlamen::i18n
