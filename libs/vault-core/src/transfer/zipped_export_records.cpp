// The strict reading of the zipped export's records from a parsed value tree. The tree comes from
// the stored-JSON parser, which holds the text rules (UTF-8, no byte-order mark, the depth limit
// over every value, nothing after the top value); this file holds the record rules. Texts are
// moved out of the tree, never copied.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "vault/transfer/zipped_export_records.h"

namespace vorlamen::vault {
namespace {

using namespace zipped_export;

using Status = std::expected<void, ReadError>;

ReadError fault(ReadErrorKind kind, std::string_view key, std::string_view record,
                std::string_view expected) {
    std::string message = "\"";
    message.append(key).append("\" of struct ").append(record).append(": expected ");
    message.append(expected);
    return ReadError{kind, std::move(message), std::nullopt, std::nullopt};
}

// Where a value stands, for messages.
struct Where {
    std::string_view key;
    std::string_view record;
};

Status read_value(JsonValue&& value, SecretString& out, const Where& where) {
    if (value.type() == JsonValue::Type::String) {
        out = std::move(value.as_string());
        return {};
    }
    if (value.is_null()) {
        return {};
    }
    return std::unexpected(
        fault(ReadErrorKind::WrongType, where.key, where.record, "a string or null"));
}

Status read_value(JsonValue&& value, std::optional<SecretString>& out, const Where& where) {
    if (value.type() == JsonValue::Type::String) {
        out = std::move(value.as_string());
        return {};
    }
    if (value.is_null()) {
        return {};
    }
    return std::unexpected(
        fault(ReadErrorKind::WrongType, where.key, where.record, "a string or null"));
}

Status read_value(JsonValue&& value, std::int64_t& out, const Where& where) {
    constexpr std::string_view expected = "an integer of 64 bits or null";
    switch (value.type()) {
        case JsonValue::Type::Null:
            return {};
        case JsonValue::Type::Signed:
            out = value.as_signed();
            return {};
        case JsonValue::Type::Unsigned:
            if (value.as_unsigned() > std::uint64_t(std::numeric_limits<std::int64_t>::max())) {
                return std::unexpected(
                    fault(ReadErrorKind::OutOfRange, where.key, where.record, expected));
            }
            out = static_cast<std::int64_t>(value.as_unsigned());
            return {};
        default:
            return std::unexpected(
                fault(ReadErrorKind::WrongType, where.key, where.record, expected));
    }
}

Status read_value(JsonValue&& value, bool& out, const Where& where) {
    if (value.type() == JsonValue::Type::Boolean) {
        out = value.as_bool();
        return {};
    }
    if (value.is_null()) {
        return {};
    }
    return std::unexpected(
        fault(ReadErrorKind::WrongType, where.key, where.record, "true, false or null"));
}

// A field's "value": any object; a repeated key keeps its first place and its last value.
Status read_value(JsonValue&& value, JsonObject& out, const Where& where) {
    if (value.is_null()) {
        return {};
    }
    if (value.type() != JsonValue::Type::Object) {
        return std::unexpected(
            fault(ReadErrorKind::WrongType, where.key, where.record, "an object or null"));
    }
    for (JsonMember& member : value.as_object()) {
        auto same = std::find_if(out.begin(), out.end(),
                                 [&](const JsonMember& kept) { return kept.key == member.key; });
        if (same != out.end()) {
            same->value = std::move(member.value);
        } else {
            out.push_back(std::move(member));
        }
    }
    return {};
}

template <class Record>
struct Table;
template <class Record>
concept HasTable = requires {
    Table<Record>::keys;
};
template <class Record>
Status read_record(JsonValue&& value, Record& out);
template <HasTable Record>
Status read_value(JsonValue&& value, Record& out, const Where&);

// A list that allows null elements.
template <class Element>
Status read_value(JsonValue&& value, std::vector<std::optional<Element>>& out, const Where& where) {
    if (value.is_null()) {
        return {};
    }
    if (value.type() != JsonValue::Type::Array) {
        return std::unexpected(
            fault(ReadErrorKind::WrongType, where.key, where.record, "an array or null"));
    }
    out.reserve(value.as_array().size());
    for (JsonValue& element : value.as_array()) {
        if (element.is_null()) {
            out.emplace_back();
            continue;
        }
        Element read;
        if (Status status = read_value(std::move(element), read, where); !status) {
            return status;
        }
        out.emplace_back(std::move(read));
    }
    return {};
}

// A list that refuses null elements.
template <class Element>
Status read_value(JsonValue&& value, std::vector<Element>& out, const Where& where) {
    if (value.is_null()) {
        return {};
    }
    if (value.type() != JsonValue::Type::Array) {
        return std::unexpected(
            fault(ReadErrorKind::WrongType, where.key, where.record, "an array or null"));
    }
    out.reserve(value.as_array().size());
    for (JsonValue& element : value.as_array()) {
        if (element.is_null()) {
            return std::unexpected(fault(ReadErrorKind::WrongType, where.key, where.record,
                                         "elements that are not null"));
        }
        Element read;
        if (Status status = read_value(std::move(element), read, where); !status) {
            return status;
        }
        out.push_back(std::move(read));
    }
    return {};
}

// Each record's keys in declaration order: the name and the member it fills.
template <class Record>
struct Key {
    std::string_view name;
    Status (*read)(Record&, JsonValue&&, const Where&);
};

#define VORLAMEN_KEY(Record, name, member)                                \
    Key<Record> {                                                         \
        name, [](Record& record, JsonValue&& value, const Where& where) { \
            return read_value(std::move(value), record.member, where);    \
        }                                                                 \
    }

template <>
struct Table<VaultAttrs> {
    static constexpr std::string_view name = "VaultAttrs";
    static constexpr std::array keys{VORLAMEN_KEY(VaultAttrs, "name", name)};
};
template <>
struct Table<UrlEntry> {
    static constexpr std::string_view name = "UrlEntry";
    static constexpr std::array keys{VORLAMEN_KEY(UrlEntry, "url", url)};
};
template <>
struct Table<Overview> {
    static constexpr std::string_view name = "Overview";
    static constexpr std::array keys{
        VORLAMEN_KEY(Overview, "title", title), VORLAMEN_KEY(Overview, "url", url),
        VORLAMEN_KEY(Overview, "urls", urls), VORLAMEN_KEY(Overview, "tags", tags)};
};
template <>
struct Table<LoginField> {
    static constexpr std::string_view name = "LoginField";
    static constexpr std::array keys{VORLAMEN_KEY(LoginField, "value", value),
                                     VORLAMEN_KEY(LoginField, "name", name),
                                     VORLAMEN_KEY(LoginField, "fieldType", field_type),
                                     VORLAMEN_KEY(LoginField, "designation", designation)};
};
template <>
struct Table<Field> {
    static constexpr std::string_view name = "Field";
    static constexpr std::array keys{
        VORLAMEN_KEY(Field, "title", title), VORLAMEN_KEY(Field, "id", id),
        VORLAMEN_KEY(Field, "guarded", guarded), VORLAMEN_KEY(Field, "value", value)};
};
template <>
struct Table<Section> {
    static constexpr std::string_view name = "Section";
    static constexpr std::array keys{VORLAMEN_KEY(Section, "title", title),
                                     VORLAMEN_KEY(Section, "fields", fields)};
};
template <>
struct Table<Details> {
    static constexpr std::string_view name = "Details";
    static constexpr std::array keys{VORLAMEN_KEY(Details, "loginFields", login_fields),
                                     VORLAMEN_KEY(Details, "notesPlain", notes_plain),
                                     VORLAMEN_KEY(Details, "sections", sections),
                                     VORLAMEN_KEY(Details, "password", password)};
};
template <>
struct Table<Entry> {
    static constexpr std::string_view name = "Entry";
    static constexpr std::array keys{VORLAMEN_KEY(Entry, "uuid", uuid),
                                     VORLAMEN_KEY(Entry, "favIndex", fav_index),
                                     VORLAMEN_KEY(Entry, "createdAt", created_at),
                                     VORLAMEN_KEY(Entry, "updatedAt", updated_at),
                                     VORLAMEN_KEY(Entry, "state", state),
                                     VORLAMEN_KEY(Entry, "categoryUuid", category_uuid),
                                     VORLAMEN_KEY(Entry, "details", details),
                                     VORLAMEN_KEY(Entry, "overview", overview)};
};
template <>
struct Table<Vault> {
    static constexpr std::string_view name = "Vault";
    static constexpr std::array keys{VORLAMEN_KEY(Vault, "attrs", attrs),
                                     VORLAMEN_KEY(Vault, "items", items)};
};
template <>
struct Table<Account> {
    static constexpr std::string_view name = "Account";
    static constexpr std::array keys{VORLAMEN_KEY(Account, "vaults", vaults)};
};
template <>
struct Table<ExportData> {
    static constexpr std::string_view name = "ExportData";
    static constexpr std::array keys{VORLAMEN_KEY(ExportData, "accounts", accounts)};
};

#undef VORLAMEN_KEY

template <HasTable Record>
Status read_value(JsonValue&& value, Record& out, const Where&) {
    return read_record(std::move(value), out);
}

template <class Record>
Status read_record(JsonValue&& value, Record& out) {
    const auto& keys = Table<Record>::keys;
    const std::string_view record = Table<Record>::name;
    if (value.is_null()) {
        return {};
    }
    if (value.type() == JsonValue::Type::Array) {
        JsonArray& values = value.as_array();
        if (values.size() > keys.size()) {
            return std::unexpected(ReadError{ReadErrorKind::WrongLength,
                                             "struct " + std::string(record) +
                                                 ": expected at most " +
                                                 std::to_string(keys.size()) + " values",
                                             std::nullopt, std::nullopt});
        }
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (Status status = keys[i].read(out, std::move(values[i]), {keys[i].name, record});
                !status) {
                return status;
            }
        }
        return {};
    }
    if (value.type() != JsonValue::Type::Object) {
        return std::unexpected(ReadError{ReadErrorKind::WrongType,
                                         "expected struct " + std::string(record), std::nullopt,
                                         std::nullopt});
    }
    std::uint32_t seen = 0;
    for (JsonMember& member : value.as_object()) {
        std::size_t index = 0;
        while (index < keys.size() && keys[index].name != member.key.view()) {
            ++index;
        }
        if (index == keys.size()) {
            continue;
        }
        const std::uint32_t bit = std::uint32_t{1} << index;
        if ((seen & bit) != 0) {
            return std::unexpected(
                fault(ReadErrorKind::DuplicateField, keys[index].name, record, "the key once"));
        }
        seen |= bit;
        if (Status status =
                keys[index].read(out, std::move(member.value), {keys[index].name, record});
            !status) {
            return status;
        }
    }
    return {};
}

}  // namespace

std::expected<ExportData, ReadError> read_export_data(std::string_view text) {
    auto root = parse_json_value(text);
    if (!root) {
        return std::unexpected(std::move(root.error()));
    }
    if (root->type() != JsonValue::Type::Object && root->type() != JsonValue::Type::Array) {
        return std::unexpected(ReadError{ReadErrorKind::WrongType,
                                         "the export: expected struct ExportData", std::nullopt,
                                         std::nullopt});
    }
    ExportData data;
    if (Status status = read_record(std::move(*root), data); !status) {
        return std::unexpected(std::move(status.error()));
    }
    return data;
}

}  // namespace vorlamen::vault
