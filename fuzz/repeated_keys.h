#pragma once

// Whether JSON text holds an object with a key twice, read with nlohmann's SAX parser (which does
// not recurse): the one case in which reading a record from text and from its generic value may
// disagree.

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vorlamen::fuzz {

class RepeatedKeys {
  public:
    bool found = false;

    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(nlohmann::json::number_integer_t) { return true; }
    bool number_unsigned(nlohmann::json::number_unsigned_t) { return true; }
    bool number_float(nlohmann::json::number_float_t, const std::string&) { return true; }
    bool string(std::string&) { return true; }
    bool binary(nlohmann::json::binary_t&) { return true; }
    bool start_object(std::size_t) {
        open_.emplace_back();
        return true;
    }
    bool end_object() {
        open_.pop_back();
        return true;
    }
    bool start_array(std::size_t) {
        open_.emplace_back();  // arrays have no keys; a frame keeps the stack aligned
        return true;
    }
    bool end_array() {
        open_.pop_back();
        return true;
    }
    bool key(std::string& key) {
        if (!open_.back().insert(key).second) {
            found = true;
        }
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        return false;
    }

  private:
    std::vector<std::set<std::string>> open_;
};

inline bool has_repeated_key(std::string_view text) {
    RepeatedKeys keys;
    nlohmann::json::sax_parse(text.begin(), text.end(), &keys);
    return keys.found;
}

}  // namespace vorlamen::fuzz
