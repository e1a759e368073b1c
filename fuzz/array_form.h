#pragma once

// The array form of a record read from an object: the object's values in field order, with an
// absent list field as an empty list and any other absent field as null.

#include <span>
#include <string>

#include <nlohmann/json.hpp>

namespace vorlamen::fuzz {

struct ArrayField {
    const char* key;
    bool list;
};

inline std::string array_form(const nlohmann::ordered_json& object,
                              std::span<const ArrayField> fields) {
    using Json = nlohmann::ordered_json;
    Json array = Json::array();
    for (const ArrayField& field : fields) {
        const auto found = object.find(field.key);
        array.push_back(found != object.end() ? *found
                        : field.list          ? Json::array()
                                              : Json(nullptr));
    }
    return array.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace vorlamen::fuzz
