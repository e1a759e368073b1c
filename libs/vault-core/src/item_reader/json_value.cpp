#include "vault/item_reader/json_value.h"

#include "machine.h"

namespace vorlamen::vault {

JsonValue::JsonValue(std::int64_t value) noexcept {
    if (value >= 0) {
        value_ = static_cast<std::uint64_t>(value);
    } else {
        value_ = value;
    }
}

JsonValue::JsonValue(JsonArray array) noexcept : value_(std::move(array)) {}
JsonValue::JsonValue(JsonObject object) noexcept : value_(std::move(object)) {}

JsonValue::JsonValue(JsonValue&& other) noexcept : value_(std::move(other.value_)) {
    other.value_ = std::monostate{};
}

JsonValue& JsonValue::operator=(JsonValue&& other) noexcept {
    if (this != &other) {
        release_children();
        value_ = std::move(other.value_);
        other.value_ = std::monostate{};
    }
    return *this;
}

JsonValue::~JsonValue() {
    release_children();
}

JsonArray& JsonValue::as_array() noexcept {
    return std::get<JsonArray>(value_);
}
const JsonArray& JsonValue::as_array() const noexcept {
    return std::get<JsonArray>(value_);
}
JsonObject& JsonValue::as_object() noexcept {
    return std::get<JsonObject>(value_);
}
const JsonObject& JsonValue::as_object() const noexcept {
    return std::get<JsonObject>(value_);
}

void JsonValue::release_children() noexcept {
    const auto take_children = [](JsonValue& value, JsonArray& pending) {
        if (auto* array = std::get_if<JsonArray>(&value.value_)) {
            for (JsonValue& element : *array) {
                if (element.type() == Type::Array || element.type() == Type::Object) {
                    pending.push_back(std::move(element));
                }
            }
            array->clear();
        } else if (auto* object = std::get_if<JsonObject>(&value.value_)) {
            for (JsonMember& member : *object) {
                if (member.value.type() == Type::Array || member.value.type() == Type::Object) {
                    pending.push_back(std::move(member.value));
                }
            }
            object->clear();
        }
    };
    if (type() != Type::Array && type() != Type::Object) {
        return;
    }
    // Each value taken off the list has its own children moved onto it first, so the value that
    // is then destroyed holds no nested container and its destructor does not descend.
    JsonArray pending;
    take_children(*this, pending);
    while (!pending.empty()) {
        JsonValue last = std::move(pending.back());
        pending.pop_back();
        take_children(last, pending);
    }
    value_ = std::monostate{};
}

std::expected<JsonValue, ReadError> parse_json_value(std::string_view text) {
    JsonValue value;
    if (auto error = reader::run_text(reader::make_capture_frame(value), text, true, nullptr)) {
        return std::unexpected(std::move(*error));
    }
    return value;
}

}  // namespace vorlamen::vault
