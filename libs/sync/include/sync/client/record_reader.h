#pragma once

// The one declarative reader of API records. A record is described by a table of fields (key,
// value type, required or optional, where the value goes); one reader takes any such table from
// JSON text through the vault's JSON event feed (vault/item_reader/json_events.h), or from a
// generic value replayed as the same events. The rules, for every record:
// - an object, or (unless the table says otherwise) an array of the fields' values in table order;
// - unknown keys skipped whatever their value, or set aside for the table's finishing step;
// - a missing required field, null in a required field (or in an optional one the table marks as
//   refusing it), a repeated listed key (any repeated key where the outer table asks for unique
//   keys), a value of the wrong form refuse the record; absent fields keep
//   the record's initial values, its defaults;
// - strict u32/u64 (no sign, fraction or exponent), strict base64url, the four UUID text forms;
// - only white space after the value; `vault::max_json_depth` nested levels read, one more
//   refused, no recursion.
// On failure the record being read is dropped whole; nothing partial reaches the caller.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "vault/base/bytes.h"
#include "vault/base/read_error.h"
#include "vault/base/secret.h"
#include "vault/base/transcript.h"
#include "vault/item_reader/json_events.h"

namespace vorlamen::sync::detail {

enum class FieldType : std::uint8_t {
    Text,        // std::string
    SecretText,  // vault::SecretString; the parser's copy is wiped
    Bytes,       // vault::Bytes from base64url
    U32,
    U64,
    Bool,
    Uuid,     // vault::IdBytes
    OptText,  // std::optional<std::string>: a string or null
    OptU64,   // std::optional<std::uint64_t>: an integer or null
    Record,   // a nested record with its own table
    RecordList,
    OptUuid,    // std::optional<vault::IdBytes>: UUID text or null
    OptBool,    // std::optional<bool>: a boolean or null
    OptRecord,  // std::optional of a nested record: the record or null
    TextList,   // std::vector<std::string>: an array of strings
    UuidList,   // std::vector<vault::IdBytes>: an array of UUID texts
};

struct RecordSpec;

struct FieldSpec {
    std::string_view key;
    FieldType type;
    bool required;
    // The member's address inside a record; for RecordList, the address of a new last element.
    void* (*target)(void* record);
    const RecordSpec* record = nullptr;  // Record, RecordList and OptRecord
    // An optional field whose table does not say "or null": null is refused, not read as absent.
    bool null_refused = false;
};

enum class ArrayForm : std::uint8_t {
    Never,   // only the object form
    Exact,   // an array of exactly as many values as fields
    AtMost,  // an array of up to as many values; missing ones read as absent
};

// Keys a record does not list, with their values, in the order met (repeats kept).
using SetAside = std::vector<std::pair<std::string, nlohmann::ordered_json>>;

struct RecordSpec {
    std::string_view name;  // "struct AccountJson": for diagnostics, never shown to users
    std::span<const FieldSpec> fields;
    ArrayForm array_form = ArrayForm::Exact;
    // When given, unknown keys are set aside and handed to it once the object ends.
    std::expected<void, vault::ReadError> (*finish)(void* record, SetAside&& entries) = nullptr;
    // The array form's least number of values (AtMost): later optional fields may be left off,
    // earlier ones must be written, null where they take it.
    std::size_t least_array_length = 0;
    // Read from text as the whole answer: `Unique` refuses a key given twice anywhere in it, in a
    // value that is skipped or set aside too; `Repeatable` refuses only a listed key given twice.
    vault::JsonKeys keys = vault::JsonKeys::Repeatable;
};

// --- building tables ---------------------------------------------------------------------------

// `spec` for an answer that may not hold a key twice anywhere.
constexpr RecordSpec unique_keys(RecordSpec spec) {
    spec.keys = vault::JsonKeys::Unique;
    return spec;
}

template <class>
struct MemberOf;
template <class R, class M>
struct MemberOf<M R::*> {
    using Record = R;
    using Member = M;
};

template <class T>
consteval FieldType field_type_of() {
    if constexpr (std::is_same_v<T, std::string>) {
        return FieldType::Text;
    } else if constexpr (std::is_same_v<T, vault::SecretString>) {
        return FieldType::SecretText;
    } else if constexpr (std::is_same_v<T, vault::Bytes>) {
        return FieldType::Bytes;
    } else if constexpr (std::is_same_v<T, std::uint32_t>) {
        return FieldType::U32;
    } else if constexpr (std::is_same_v<T, std::uint64_t>) {
        return FieldType::U64;
    } else if constexpr (std::is_same_v<T, bool>) {
        return FieldType::Bool;
    } else if constexpr (std::is_same_v<T, vault::IdBytes>) {
        return FieldType::Uuid;
    } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
        return FieldType::OptText;
    } else if constexpr (std::is_same_v<T, std::optional<std::uint64_t>>) {
        return FieldType::OptU64;
    } else if constexpr (std::is_same_v<T, std::optional<vault::IdBytes>>) {
        return FieldType::OptUuid;
    } else if constexpr (std::is_same_v<T, std::optional<bool>>) {
        return FieldType::OptBool;
    } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
        return FieldType::TextList;
    } else if constexpr (std::is_same_v<T, std::vector<vault::IdBytes>>) {
        return FieldType::UuidList;
    } else {
        static_assert(sizeof(T) == 0, "no API field type for this member");
    }
}

inline constexpr bool required = true;
inline constexpr bool optional = false;

// A field of a plain value type, deduced from the member.
template <auto Member>
constexpr FieldSpec field(std::string_view key, bool is_required) {
    using M = MemberOf<decltype(Member)>;
    return FieldSpec{
        key, field_type_of<typename M::Member>(), is_required,
        [](void* record) -> void* { return &(static_cast<typename M::Record*>(record)->*Member); }};
}

// A nested record read by `spec`.
template <auto Member>
constexpr FieldSpec record_field(std::string_view key, const RecordSpec& spec, bool is_required) {
    using M = MemberOf<decltype(Member)>;
    return FieldSpec{
        key, FieldType::Record, is_required,
        [](void* record) -> void* { return &(static_cast<typename M::Record*>(record)->*Member); },
        &spec};
}

// A std::optional of a record read by `spec`: null or absence leaves it empty.
template <auto Member>
constexpr FieldSpec optional_record_field(std::string_view key, const RecordSpec& spec) {
    using M = MemberOf<decltype(Member)>;
    return FieldSpec{key, FieldType::OptRecord, false,
                     [](void* record) -> void* {
                         return &(static_cast<typename M::Record*>(record)->*Member).emplace();
                     },
                     &spec};
}

// `f` refusing null: for an optional field that has a default but does not take null.
constexpr FieldSpec refusing_null(FieldSpec f) {
    f.null_refused = true;
    return f;
}

// A std::vector of records, each read by `spec`.
template <auto Member>
constexpr FieldSpec list_field(std::string_view key, const RecordSpec& spec, bool is_required) {
    using M = MemberOf<decltype(Member)>;
    return FieldSpec{key, FieldType::RecordList, is_required,
                     [](void* record) -> void* {
                         return &(static_cast<typename M::Record*>(record)->*Member).emplace_back();
                     },
                     &spec};
}

// --- generic values -------------------------------------------------------------------------

// The generic value of a scalar event; a text is moved out of the event.
inline nlohmann::ordered_json scalar_value(vault::JsonEvent& event) {
    switch (event.type) {
        case vault::JsonEventType::Boolean:
            return nlohmann::ordered_json(event.boolean);
        case vault::JsonEventType::Signed:
            return nlohmann::ordered_json(event.signed_value);
        case vault::JsonEventType::Unsigned:
            return nlohmann::ordered_json(event.unsigned_value);
        case vault::JsonEventType::Float:
            return nlohmann::ordered_json(event.float_value);
        case vault::JsonEventType::String:
            return nlohmann::ordered_json(std::move(*event.text));
        default:
            return nlohmann::ordered_json(nullptr);
    }
}

// Builds a generic value from JSON events without recursion. Pointers into the tree stay valid:
// only the innermost open container grows, and the root lives on the heap, so the builder itself
// may move.
class ValueBuilder {
  public:
    bool done() const noexcept { return done_; }
    nlohmann::ordered_json take() { return std::move(*root_); }

    void value(nlohmann::ordered_json&& v) {
        if (open_.empty()) {
            *root_ = std::move(v);
            done_ = true;
            return;
        }
        nlohmann::ordered_json& top = *open_.back();
        if (top.is_array()) {
            top.push_back(std::move(v));
        } else {
            *slot_ = std::move(v);
        }
    }
    void start(nlohmann::ordered_json&& container) {
        nlohmann::ordered_json* placed = nullptr;
        if (open_.empty()) {
            *root_ = std::move(container);
            placed = root_.get();
        } else if (nlohmann::ordered_json& top = *open_.back(); top.is_array()) {
            top.push_back(std::move(container));
            placed = &top.back();
        } else {
            *slot_ = std::move(container);
            placed = slot_;
        }
        open_.push_back(placed);
    }
    void key(const std::string& k) { slot_ = &(*open_.back())[k]; }
    // Takes the next event of the value, its first included; true once the value is complete.
    bool feed(vault::JsonEvent& event) {
        switch (event.type) {
            case vault::JsonEventType::Key:
                key(*event.text);
                break;
            case vault::JsonEventType::StartObject:
                start(nlohmann::ordered_json::object());
                break;
            case vault::JsonEventType::StartArray:
                start(nlohmann::ordered_json::array());
                break;
            case vault::JsonEventType::EndObject:
            case vault::JsonEventType::EndArray:
                end();
                break;
            default:
                value(scalar_value(event));
                break;
        }
        return done_;
    }
    void end() {
        open_.pop_back();
        if (open_.empty()) {
            done_ = true;
        }
    }

  private:
    std::unique_ptr<nlohmann::ordered_json> root_ = std::make_unique<nlohmann::ordered_json>();
    std::vector<nlohmann::ordered_json*> open_;
    nlohmann::ordered_json* slot_ = nullptr;
    bool done_ = false;
};

// --- reading -----------------------------------------------------------------------------------

// Reads the record that is the whole of `text` into `*target` (a default-constructed record of
// the table's type). On failure `*target` holds a partial record that the caller must drop.
[[nodiscard]] std::expected<void, vault::ReadError> read_record_text(std::string_view text,
                                                                     const RecordSpec& spec,
                                                                     void* target);
// The same from a generic value: a repeated key of the original text was already merged.
[[nodiscard]] std::expected<void, vault::ReadError> read_record_value(
    const nlohmann::ordered_json& value, const RecordSpec& spec, void* target);

template <class R>
[[nodiscard]] std::expected<R, vault::ReadError> read_record(std::string_view text,
                                                             const RecordSpec& spec) {
    R record{};
    if (auto read = read_record_text(text, spec, &record); !read) {
        return std::unexpected(std::move(read.error()));
    }
    return record;
}

template <class R>
[[nodiscard]] std::expected<R, vault::ReadError> read_record(const nlohmann::ordered_json& value,
                                                             const RecordSpec& spec) {
    R record{};
    if (auto read = read_record_value(value, spec, &record); !read) {
        return std::unexpected(std::move(read.error()));
    }
    return record;
}

// A list that is the whole of `text` (a JSON array), each element read by `list.record` into a new
// element that `list.target(target)` gives. On failure the list holds partial elements.
[[nodiscard]] std::expected<void, vault::ReadError> read_list_text(std::string_view text,
                                                                   const FieldSpec& list,
                                                                   void* target);

template <class R>
[[nodiscard]] std::expected<std::vector<R>, vault::ReadError> read_list(std::string_view text,
                                                                        const RecordSpec& spec) {
    const FieldSpec list{
        spec.name, FieldType::RecordList, required,
        [](void* out) -> void* { return &static_cast<std::vector<R>*>(out)->emplace_back(); },
        &spec};
    std::vector<R> records;
    if (auto read = read_list_text(text, list, &records); !read) {
        return std::unexpected(std::move(read.error()));
    }
    return records;
}

// A generic value of the whole of `text`, with the depth limit and the white-space rule; a
// repeated key keeps the earlier place and the later value.
[[nodiscard]] std::expected<nlohmann::ordered_json, vault::ReadError> parse_generic_json(
    std::string_view text);

// A reading error of record `record` ("struct X").
[[nodiscard]] vault::ReadError record_error(vault::ReadErrorKind kind, std::string_view record,
                                            std::string_view detail);

}  // namespace vorlamen::sync::detail
