#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "vault/base/read_error.h"
#include "vault/base/secret.h"

namespace vorlamen::vault {

class JsonValue;
struct JsonMember;
using JsonArray = std::vector<JsonValue>;
// Members in document order. Text read from JSON may repeat a key; the readers then report a
// duplicate field, so keep repeats rather than merging them.
using JsonObject = std::vector<JsonMember>;

// A parsed JSON value whose every text (keys included) is a secret string, so nothing read from a
// decrypted item is freed unwiped. A number is held as unsigned when it is a non-negative integer
// without fraction or exponent, as signed when it is such an integer below zero, and as a float
// otherwise. Move-only; destruction is iterative, so a tree of any depth is released without
// deep recursion.
class JsonValue {
  public:
    enum class Type : std::uint8_t {
        Null,
        Boolean,
        Unsigned,
        Signed,
        Float,
        String,
        Array,
        Object
    };

    // Defined below, where JsonMember is complete.
    JsonValue() noexcept;
    JsonValue(std::nullptr_t) noexcept;
    explicit JsonValue(bool value) noexcept;
    explicit JsonValue(std::uint64_t value) noexcept;
    // Non-negative values are stored as unsigned, as the number model says.
    explicit JsonValue(std::int64_t value) noexcept;
    explicit JsonValue(double value) noexcept;
    explicit JsonValue(SecretString text) noexcept;
    explicit JsonValue(std::string_view text);
    // Without this a string literal would pick the bool constructor.
    explicit JsonValue(const char* text);
    explicit JsonValue(JsonArray array) noexcept;
    explicit JsonValue(JsonObject object) noexcept;

    JsonValue(const JsonValue&) = delete;
    JsonValue& operator=(const JsonValue&) = delete;
    JsonValue(JsonValue&& other) noexcept;
    JsonValue& operator=(JsonValue&& other) noexcept;
    ~JsonValue();

    Type type() const noexcept { return static_cast<Type>(value_.index()); }
    bool is_null() const noexcept { return type() == Type::Null; }

    // The held value of a type; calling one for another type is a programming fault.
    bool as_bool() const noexcept { return std::get<bool>(value_); }
    std::uint64_t as_unsigned() const noexcept { return std::get<std::uint64_t>(value_); }
    std::int64_t as_signed() const noexcept { return std::get<std::int64_t>(value_); }
    double as_float() const noexcept { return std::get<double>(value_); }
    SecretString& as_string() noexcept { return std::get<SecretString>(value_); }
    const SecretString& as_string() const noexcept { return std::get<SecretString>(value_); }
    JsonArray& as_array() noexcept;
    const JsonArray& as_array() const noexcept;
    JsonObject& as_object() noexcept;
    const JsonObject& as_object() const noexcept;

  private:
    // Moves every nested value into a work list and releases them one by one.
    void release_children() noexcept;

    std::variant<std::monostate, bool, std::uint64_t, std::int64_t, double, SecretString, JsonArray,
                 JsonObject>
        value_;
};

struct JsonMember {
    SecretString key;
    JsonValue value;
};

inline JsonValue::JsonValue() noexcept = default;
inline JsonValue::JsonValue(std::nullptr_t) noexcept {}
inline JsonValue::JsonValue(bool value) noexcept : value_(value) {}
inline JsonValue::JsonValue(std::uint64_t value) noexcept : value_(value) {}
inline JsonValue::JsonValue(double value) noexcept : value_(value) {}
inline JsonValue::JsonValue(SecretString text) noexcept : value_(std::move(text)) {}
inline JsonValue::JsonValue(std::string_view text) : value_(SecretString(text)) {}
inline JsonValue::JsonValue(const char* text) : JsonValue(std::string_view(text)) {}

// Parses one whole UTF-8 JSON text (RFC 8259) into a value, by the stored-JSON text rules: white
// space is space, tab, line feed and carriage return; an array or object opened at nesting level
// 128 fails as TooDeep; anything after the value fails as TrailingText; malformed text, invalid
// UTF-8 and an empty text fail as SyntaxError. Repeated keys are kept in order. Errors carry the
// line and column and never quote the text.
[[nodiscard]] std::expected<JsonValue, ReadError> parse_json_value(std::string_view text);

}  // namespace vorlamen::vault
