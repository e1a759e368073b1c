/*
 * Parses JSON through nlohmann's SAX interface and builds the tree itself, which lets it stop at
 * the first broken rule. The parser calls the builder once per value, key or bracket; a false
 * return ends the parse, and the reason waits in the builder until `read_strict_json` returns it
 * as the error. A stack of pointers into the growing tree tracks the open containers.
 */
#include "design/kit/strict_json.h"

#include <utility>
#include <vector>

namespace vorlamen::design::kit {

namespace {

using nlohmann::json;

// Builds the document itself so that a repeated key is seen (nlohmann's own DOM keeps the last).
class StrictBuilder {
  public:
    using number_integer_t = json::number_integer_t;
    using number_unsigned_t = json::number_unsigned_t;
    using number_float_t = json::number_float_t;
    using string_t = json::string_t;
    using binary_t = json::binary_t;

    bool null() { return put(json(nullptr)) != nullptr; }
    bool boolean(bool value) { return put(json(value)) != nullptr; }
    bool number_integer(number_integer_t value) { return put(json(value)) != nullptr; }
    bool number_unsigned(number_unsigned_t value) { return put(json(value)) != nullptr; }
    bool number_float(number_float_t value, const string_t&) { return put(json(value)) != nullptr; }
    bool string(string_t& value) { return put(json(std::move(value))) != nullptr; }
    bool binary(binary_t&) { return fail("binary values are not JSON"); }

    bool start_object(std::size_t) { return open(json::object()); }
    bool start_array(std::size_t) { return open(json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    // Checked before the value arrives, so `put` can rely on the slot for `key_` being new. A key
    // comes only inside an object, so the stack isn't empty here.
    bool key(string_t& name) {
        if (stack_.back()->contains(name)) {
            return fail("the key \"" + name + "\" is repeated");
        }
        key_ = std::move(name);
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
        std::string text = error.what();
        // Drop nlohmann's "[json.exception.parse_error.101] " tag; keep "parse error at line …".
        if (auto end = text.find("] ");
            !text.empty() && text.front() == '[' && end != std::string::npos) {
            text.erase(0, end + 2);
        }
        return fail(std::move(text));
    }

    [[nodiscard]] json& root() { return root_; }
    [[nodiscard]] const std::string& error() const { return error_; }

  private:
    // Attaches a value to the innermost open container and returns its place in the tree. For
    // {"a":[1]} the object becomes the root, the array goes under "a", and 1 is appended to the
    // array. Appending may move an array's earlier elements, but those are closed by then, so no
    // pointer on the stack goes stale.
    json* put(json value) {
        if (stack_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        json& parent = *stack_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        json& slot = parent[key_];
        slot = std::move(value);
        return &slot;
    }

    bool open(json container) {
        // Tested before the push: the 128th nested container is accepted, the 129th refused.
        if (stack_.size() >= max_json_depth) {
            return fail("the document nests deeper than 128 levels");
        }
        // The container enters the tree while still empty, and the stack points at it there, so
        // its children are added in place.
        stack_.push_back(put(std::move(container)));
        return true;
    }

    bool close() {
        stack_.pop_back();
        return true;
    }

    // Keeps the first reason; always returns false so that handlers can return its result
    // directly.
    bool fail(std::string why) {
        if (error_.empty()) {
            error_ = std::move(why);
        }
        return false;
    }

    json root_;
    std::vector<json*> stack_;
    std::string key_;
    std::string error_;
};

}  // namespace

std::expected<nlohmann::json, std::string> read_strict_json(std::string_view text) {
    StrictBuilder builder;
    // Strict: only white space may follow the document.
    const bool read = json::sax_parse(text, &builder, json::input_format_t::json, true);
    if (!read) {
        return std::unexpected(builder.error().empty() ? std::string("the text is not JSON")
                                                       : builder.error());
    }
    return std::move(builder.root());
}

}  // namespace vorlamen::design::kit
