/*
 * Reads a flat JSON object into pairs by handling parser events, without building a document tree.
 * The parser calls the handler for each token, and a handler that returns false stops the parse. A
 * key event parks the key until the string event that follows completes the pair. The first fault
 * is kept in the handler, and the reader turns it into the result; the pairs are handed out only
 * when the whole text was accepted.
 */
#include "base/i18n/json_tables.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <unordered_set>

namespace vorlamen::i18n {
namespace {

// Accepts exactly one object whose members are all strings, and records the first fault.
class TableHandler final : public nlohmann::json_sax<nlohmann::json> {
  public:
    // These refuse every value that is neither a string nor an object. Which error results depends
    // on the depth: `3` alone gives NotAnObject, `{"a":3}` gives NotAString for "a".
    bool null() override { return not_a_string(); }
    bool boolean(bool) override { return not_a_string(); }
    bool number_integer(number_integer_t) override { return not_a_string(); }
    bool number_unsigned(number_unsigned_t) override { return not_a_string(); }
    bool number_float(number_float_t, const string_t&) override { return not_a_string(); }
    bool binary(binary_t&) override { return not_a_string(); }
    bool start_array(std::size_t) override { return not_a_string(); }
    bool end_array() override { return not_a_string(); }

    bool string(string_t& value) override {
        // A string at the top level arrives with depth 0 and no key, so the text is not an object.
        if (depth_ != 1 || !pending_key_) {
            return fail(JsonTableErrorKind::NotAnObject, {});
        }
        pairs_.emplace_back(std::move(*pending_key_), std::move(value));
        // Moving from the optional's string leaves the optional engaged, so it needs an explicit
        // reset.
        pending_key_.reset();
        return true;
    }

    bool start_object(std::size_t) override {
        // An object inside the object lands here at depth 1: `{"a":{}}` gives NotAString for "a".
        if (depth_ != 0 || seen_object_) {
            return not_a_string();
        }
        depth_ = 1;
        seen_object_ = true;
        return true;
    }

    bool key(string_t& key) override {
        if (!seen_keys_.insert(key).second) {
            return fail(JsonTableErrorKind::RepeatedKey, key);
        }
        pending_key_ = std::move(key);
        return true;
    }

    bool end_object() override {
        depth_ = 0;
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return fail(JsonTableErrorKind::NotJson, {});
    }

    std::optional<JsonTableError> error;
    TablePairs pairs_;

  private:
    bool not_a_string() {
        if (depth_ == 0) {
            return fail(JsonTableErrorKind::NotAnObject, {});
        }
        return fail(JsonTableErrorKind::NotAString, pending_key_.value_or(std::string()));
    }

    bool fail(JsonTableErrorKind kind, std::string key) {
        // Only the first fault is recorded; a later one cannot overwrite its kind or key.
        if (!error) {
            error = JsonTableError{kind, std::move(key)};
        }
        return false;
    }

    int depth_ = 0;
    bool seen_object_ = false;
    std::optional<std::string> pending_key_;
    std::unordered_set<std::string> seen_keys_;
};

}  // namespace

std::string describe(const JsonTableError& error) {
    switch (error.kind) {
        case JsonTableErrorKind::NotJson:
            return "the table is not JSON";
        case JsonTableErrorKind::NotAnObject:
            return "the table is not one JSON object";
        case JsonTableErrorKind::RepeatedKey:
            return "the key \"" + error.key + "\" occurs twice";
        case JsonTableErrorKind::NotAString:
            return "the value of \"" + error.key + "\" is not a string";
    }
    // Reached only by a value outside the enum; the switch has no default.
    return "the table is malformed";
}

std::expected<TablePairs, JsonTableError> read_json_tables(std::string_view json) {
    // The SAX reader skips a leading byte order mark; our tables never hold one, so refuse it.
    if (json.starts_with("\xEF\xBB\xBF")) {
        return std::unexpected(JsonTableError{JsonTableErrorKind::NotJson, {}});
    }
    TableHandler handler;
    // The final `true` makes the parser demand the end of the input after the object, so `{} x`
    // ends in `parse_error` and gives NotJson.
    const bool ok = nlohmann::json::sax_parse(json.begin(), json.end(), &handler,
                                              nlohmann::json::input_format_t::json, true);
    if (handler.error) {
        return std::unexpected(std::move(*handler.error));
    }
    if (!ok) {
        return std::unexpected(JsonTableError{JsonTableErrorKind::NotJson, {}});
    }
    return std::move(handler.pairs_);
}

}  // namespace vorlamen::i18n
