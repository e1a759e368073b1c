/*
 * Reads the decrypted security record into a typed SecurityState and answers questions about it,
 * such as whether a finding was dismissed. The text is parsed once into a value tree, which
 * read_security_state walks through read_fields; that helper hands each known field to a callback,
 * and the nested readers below it do the same for their own records. The first error travels up
 * unchanged and ends the reading, so a state is returned whole or not at all. SecurityState::load
 * turns such an error into a default state, while read_security_state reports it.
 */
#include "vault/security/security_state.h"

#include <limits>
#include <string>
#include <utility>

#include "vault/item/record_keys.h"
#include "vault/item_reader/json_value.h"
#include "vault/store/item_rows.h"

namespace vorlamen::vault {

// The position of a name in finding_kind_names is cast straight to the enumerator, so the two must
// keep the same order: reordering one alone would give stored names another meaning.
std::optional<FindingKind> finding_kind_from_name(std::string_view name) noexcept {
    const std::size_t index = field_index_in(finding_kind_names, name);
    // An index equal to the array's size is how the lookup says that no name matched; it must be
    // caught before the cast below.
    if (index == finding_kind_names.size()) {
        return std::nullopt;
    }
    return static_cast<FindingKind>(index);
}

namespace {

// The typed reading works on the parsed value tree of the stored-JSON reader (`parse_json_value`:
// depth limit, trailing text, UTF-8, every text a wiped secret) and applies the record rules here.

template <typename T>
using Read = std::expected<T, ReadError>;

// Returns std::unexpected rather than a Read<T>, because it converts to a Read of whatever type
// the caller returns; one helper thus serves all the readers.
std::unexpected<ReadError> failure(ReadErrorKind kind, std::string message) {
    return std::unexpected(ReadError{kind, std::move(message), std::nullopt, std::nullopt});
}

// The views point at string literals, so they stay valid after the value is gone. Only the type is
// named, never the content, which keeps texts of the record out of error messages.
std::string_view found_name(const JsonValue& value) noexcept {
    switch (value.type()) {
        case JsonValue::Type::Null:
            return "null";
        case JsonValue::Type::Boolean:
            return "a boolean";
        case JsonValue::Type::Unsigned:
        case JsonValue::Type::Signed:
            return "an integer";
        case JsonValue::Type::Float:
            return "a number with a fraction or an exponent";
        case JsonValue::Type::String:
            return "a string";
        case JsonValue::Type::Array:
            return "an array";
        case JsonValue::Type::Object:
            return "an object";
    }
    // Reached only if the type is none of those listed; without a default label a compiler can
    // still warn about a new type that the switch does not handle.
    return "a value";
}

std::unexpected<ReadError> wrong_type(const JsonValue& value, std::string_view expected) {
    return failure(ReadErrorKind::WrongType, "invalid type: " + std::string(found_name(value)) +
                                                 ", expected " + std::string(expected));
}

Read<bool> read_flag(const JsonValue& value) {
    if (value.type() != JsonValue::Type::Boolean) {
        return wrong_type(value, "a boolean");
    }
    return value.as_bool();
}

// The value is taken by non-const reference because its text is moved out instead of copied.
// Afterwards the tree no longer holds the text, so a field can be read this way only once.
Read<SecretString> read_text(JsonValue& value) {
    if (value.type() != JsonValue::Type::String) {
        return wrong_type(value, "a string");
    }
    return std::move(value.as_string());
}

// Accepts 0 to 4294967295: 4294967295 is returned, 4294967296 is OutOfRange. A number with a
// fraction or an exponent is refused as the wrong type, even if its value is whole.
Read<std::uint32_t> read_u32(const JsonValue& value) {
    switch (value.type()) {
        case JsonValue::Type::Unsigned:
            // The range is checked before the cast, which would otherwise drop the high bits
            // without notice: 4294967296 would become 0.
            if (value.as_unsigned() > std::numeric_limits<std::uint32_t>::max()) {
                return failure(ReadErrorKind::OutOfRange,
                               "invalid value: an integer above 4294967295, expected u32");
            }
            return static_cast<std::uint32_t>(value.as_unsigned());
        case JsonValue::Type::Signed:
            return failure(ReadErrorKind::OutOfRange,
                           "invalid value: a negative integer, expected u32");
        default:
            return wrong_type(value, "u32");
    }
}

std::unexpected<ReadError> unknown_kind() {
    return failure(ReadErrorKind::UnlistedName,
                   "unknown variant, expected one of `breached`, `reused`, `weak`, `expired`, "
                   "`expiring_soon`");
}

// A name as a string, or an object of one member whose key is the name and whose value is null.
Read<FindingKind> read_kind(const JsonValue& value) {
    if (value.type() == JsonValue::Type::String) {
        const auto kind = finding_kind_from_name(value.as_string().view());
        if (!kind) {
            return unknown_kind();
        }
        return *kind;
    }
    // The object form of a name: {"weak": null} gives the same kind as "weak", while {"weak": 1}
    // fails because the name carries no data.
    if (value.type() == JsonValue::Type::Object) {
        const JsonObject& members = value.as_object();
        // Must come before front() below, which has no defined result on an empty object. For {}
        // the message speaks of an object of 0 members.
        if (members.size() != 1) {
            return failure(ReadErrorKind::WrongShape, "invalid value: an object of " +
                                                          std::to_string(members.size()) +
                                                          " members, expected enum FindingKind");
        }
        const auto kind = finding_kind_from_name(members.front().key.view());
        if (!kind) {
            return unknown_kind();
        }
        if (!members.front().value.is_null()) {
            return wrong_type(members.front().value, "unit variant");
        }
        return *kind;
    }
    return wrong_type(value, "enum FindingKind");
}

// Which fields of a record occurred, and whether it came in its positional form.
template <std::size_t N>
struct FieldsRead {
    // Indexed like the key array passed to read_fields, so missing_required can name the key of a
    // gap.
    std::array<bool, N> seen{};
    bool positional = false;
    std::size_t length = 0;
};

// Feeds each known field of an object (any order, unknown keys skipped, a repeat refused) or of
// a positional array (at most N elements) to `field(index, value)`.
template <std::size_t N, typename Field>
Read<FieldsRead<N>> read_fields(JsonValue& value, const std::array<std::string_view, N>& keys,
                                std::string_view expectation, std::string_view length_name,
                                Field&& field) {
    // Says what occurred, not whether it was enough: a short array or an object without some keys
    // succeeds here, and a caller with required fields must ask missing_required next.
    FieldsRead<N> read;
    if (value.type() == JsonValue::Type::Object) {
        for (JsonMember& member : value.as_object()) {
            const std::size_t index = field_index_in(keys, member.key.view());
            if (index == N) {
                continue;
            }
            // Refused even when both values are equal. The flag is set before the value is read,
            // and unknown keys never get this far, so those may repeat.
            if (read.seen[index]) {
                return failure(ReadErrorKind::DuplicateField,
                               "duplicate field `" + std::string(keys[index]) + "`");
            }
            read.seen[index] = true;
            if (auto failed = field(index, member.value); !failed) {
                return std::unexpected(std::move(failed.error()));
            }
        }
        return read;
    }
    if (value.type() == JsonValue::Type::Array) {
        JsonArray& elements = value.as_array();
        read.positional = true;
        read.length = elements.size();
        // Checked before the first element is handed on, so an array that is too long sets no
        // field at all.
        if (elements.size() > N) {
            return failure(ReadErrorKind::WrongLength,
                           "invalid length " + std::to_string(elements.size()) + ", expected " +
                               std::string(length_name));
        }
        // An element's position is its key index. The order of the key arrays is therefore part of
        // the stored form, and changing it would assign positional values to other fields.
        for (std::size_t index = 0; index < elements.size(); ++index) {
            read.seen[index] = true;
            if (auto failed = field(index, elements[index]); !failed) {
                return std::unexpected(std::move(failed.error()));
            }
        }
        return read;
    }
    return wrong_type(value, expectation);
}

// The first required field that did not occur, in key order, as the form's own error.
template <std::size_t N>
std::optional<ReadError> missing_required(const FieldsRead<N>& read,
                                          const std::array<std::string_view, N>& keys,
                                          std::string_view length_name) {
    for (std::size_t index = 0; index < N; ++index) {
        if (read.seen[index]) {
            continue;
        }
        // A positional record has no keys to name, so its length is reported. A dismissal stored
        // as two elements has seen {true, true, false} and gives "invalid length 2, expected
        // struct Dismissal with 3 elements".
        if (read.positional) {
            return ReadError{ReadErrorKind::WrongLength,
                             "invalid length " + std::to_string(read.length) + ", expected " +
                                 std::string(length_name),
                             std::nullopt, std::nullopt};
        }
        return ReadError{ReadErrorKind::MissingField,
                         "missing field `" + std::string(keys[index]) + "`", std::nullopt,
                         std::nullopt};
    }
    return std::nullopt;
}

constexpr std::array<std::string_view, 1> breach_result_keys{breach_result_key};

Read<BreachResult> read_breach_result(JsonValue& value) {
    constexpr std::string_view length_name = "struct BreachResult with 1 element";
    BreachResult result;
    // The callback ignores its index because there is just one key. The array [5] gives a count of
    // 5, as does an object with that number under the key.
    auto read = read_fields(value, breach_result_keys, "struct BreachResult", length_name,
                            [&](std::size_t, JsonValue& field) -> Read<void> {
                                auto count = read_u32(field);
                                if (!count) {
                                    return std::unexpected(std::move(count.error()));
                                }
                                result.count = *count;
                                return {};
                            });
    if (!read) {
        return std::unexpected(std::move(read.error()));
    }
    // Catches [] and {}, which read_fields lets through; without this they would pass as a result
    // with the default count.
    if (auto missing = missing_required(*read, breach_result_keys, length_name)) {
        return std::unexpected(std::move(*missing));
    }
    return result;
}

Read<std::map<std::string, BreachResult>> read_breaches(JsonValue& value) {
    // A map has no positional form, so unlike the records around it an array is refused here.
    if (value.type() != JsonValue::Type::Object) {
        return wrong_type(value, "a map");
    }
    std::map<std::string, BreachResult> breaches;
    for (JsonMember& member : value.as_object()) {
        // Each value is read in full before it is stored, so a malformed count fails the whole map
        // even if a later repeat of the same fingerprint would have replaced it.
        auto result = read_breach_result(member.value);
        if (!result) {
            return std::unexpected(std::move(result.error()));
        }
        // As for any map read from JSON, a repeated fingerprint keeps its last count.
        breaches.insert_or_assign(std::string(member.key.view()), *result);
    }
    return breaches;
}

Read<Dismissal> read_dismissal(JsonValue& value) {
    constexpr std::string_view length_name = "struct Dismissal with 3 elements";
    Dismissal dismissal;
    auto read = read_fields(value, dismissal_keys, "struct Dismissal", length_name,
                            [&](std::size_t index, JsonValue& field) -> Read<void> {
                                // The indexes follow dismissal_keys: 0 is the kind, 1 the item id
                                // and 2 the basis. A change to that array has to be matched here
                                // and in the choice between the two texts below.
                                if (index == 0) {
                                    auto kind = read_kind(field);
                                    if (!kind) {
                                        return std::unexpected(std::move(kind.error()));
                                    }
                                    dismissal.kind = *kind;
                                    return {};
                                }
                                auto text = read_text(field);
                                if (!text) {
                                    return std::unexpected(std::move(text.error()));
                                }
                                (index == 1 ? dismissal.item_id : dismissal.basis) =
                                    std::string(text->view());
                                return {};
                            });
    if (!read) {
        return std::unexpected(std::move(read.error()));
    }
    // All three fields are needed, since is_dismissed compares all three.
    if (auto missing = missing_required(*read, dismissal_keys, length_name)) {
        return std::unexpected(std::move(*missing));
    }
    return dismissal;
}

// One unreadable dismissal fails the list, and with it the whole state, rather than being skipped.
// An empty array gives an empty list.
Read<std::vector<Dismissal>> read_dismissals(JsonValue& value) {
    if (value.type() != JsonValue::Type::Array) {
        return wrong_type(value, "a sequence");
    }
    std::vector<Dismissal> dismissed;
    dismissed.reserve(value.as_array().size());
    for (JsonValue& element : value.as_array()) {
        auto dismissal = read_dismissal(element);
        if (!dismissal) {
            return std::unexpected(std::move(dismissal.error()));
        }
        dismissed.push_back(std::move(*dismissal));
    }
    return dismissed;
}

// The case numbers are positions in security_state_keys and must move with it. Each value is
// assigned only after it was read without error, and read_fields calls this at most once per
// field.
Read<void> read_state_field(SecurityState& state, std::size_t index, JsonValue& value) {
    switch (index) {
        case 0: {
            auto flag = read_flag(value);
            if (!flag) {
                return std::unexpected(std::move(flag.error()));
            }
            state.breach_check = *flag;
            return {};
        }
        case 1: {
            auto salt = read_text(value);
            if (!salt) {
                return std::unexpected(std::move(salt.error()));
            }
            state.salt = std::move(*salt);
            return {};
        }
        case 2: {
            auto breaches = read_breaches(value);
            if (!breaches) {
                return std::unexpected(std::move(breaches.error()));
            }
            state.breaches = std::move(*breaches);
            return {};
        }
        // Takes whatever index is left, so a key added to the array without a case of its own
        // would be read as the list of dismissals.
        default: {
            auto dismissed = read_dismissals(value);
            if (!dismissed) {
                return std::unexpected(std::move(dismissed.error()));
            }
            state.dismissed = std::move(*dismissed);
            return {};
        }
    }
}

}  // namespace

std::expected<SecurityState, ReadError> read_security_state(std::string_view text) {
    // Kept non-const because the readers move texts out of the tree.
    auto value = parse_json_value(text);
    if (!value) {
        return std::unexpected(std::move(value.error()));
    }
    // Fields absent from the record keep the defaults set here, so {} and [] both give a default
    // state. On an error this partly filled state is dropped.
    SecurityState state;
    // Every field has a default, so the positional form has no length of its own to name.
    auto read = read_fields(
        *value, security_state_keys, "struct SecurityState",
        "struct SecurityState with at most 4 elements",
        [&](std::size_t index, JsonValue& field) { return read_state_field(state, index, field); });
    if (!read) {
        return std::unexpected(std::move(read.error()));
    }
    return state;
}

// A record that is absent, cannot be read or does not parse gives the same default state, so the
// caller cannot tell these apart. Code that must report the failure has to call read_record and
// read_security_state itself.
SecurityState SecurityState::load(VaultStore& store) {
    auto plaintext = read_record(store, security_record_name);
    if (!plaintext || !plaintext->has_value()) {
        return {};
    }
    // A reference into plaintext, which lives until the function returns, so the view passed to
    // the parser stays valid throughout.
    const SecretBytes& bytes = **plaintext;
    auto state = read_security_state(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    // The plaintext is a SecretBytes: dropping it wipes it.
    return state ? std::move(*state) : SecurityState{};
}

// Loads and parses the whole record on every call; a caller that needs other fields too does
// better to load the state once. If the record cannot be read, the answer is the flag's default.
bool breach_check_enabled(VaultStore& store) {
    return SecurityState::load(store).breach_check;
}

bool is_dismissed(std::span<const Dismissal> dismissed, const Item& item, FindingKind kind,
                  std::string_view basis) {
    // Spares building the id's text when there is nothing to compare it with.
    if (dismissed.empty()) {
        return false;
    }
    return is_dismissed(dismissed, item.id.to_string(), kind, basis);
}

// The basis ties a dismissal to the state of the item it was made for. If an API key's expiry was
// dismissed at 1000 and is then changed to 2000, the basis "2000" no longer equals "1000" and the
// finding shows again. A different kind does not match either, so dismissing ExpiringSoon does not
// hide Expired.
bool is_dismissed(std::span<const Dismissal> dismissed, std::string_view item_id, FindingKind kind,
                  std::string_view basis) {
    for (const Dismissal& dismissal : dismissed) {
        if (dismissal.kind == kind && dismissal.item_id == item_id && dismissal.basis == basis) {
            return true;
        }
    }
    return false;
}

}  // namespace vorlamen::vault
