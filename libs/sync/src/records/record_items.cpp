/*
 * Converts record plaintext to a map from item id to JSON value and back, and compares such maps.
 * Reading runs from a sealed record through open_record to an event-driven sink that builds the
 * map while the text is parsed. Writing produces the compact object form. The comparisons ignore
 * the order of object keys but keep integers and floats apart.
 */
#include "sync/records/record_items.h"

#include <algorithm>
#include <string>
#include <utility>

#include <sodium.h>

#include "sync/client/api_client.h"
#include "sync/client/record_reader.h"
#include "vault/crypto/item_crypto.h"
#include "vault/item_reader/json_events.h"
#include "vault/item_reader/uuid_text.h"

namespace vorlamen::sync {
namespace {

using Json = nlohmann::ordered_json;
using vault::JsonEvent;
using vault::JsonEventType;

// Reads the outer document with the repeated-key rule for "items" and the later-wins rule for the
// ids inside it; no value beyond the entries' own is built.
class RecordItemsSink final : public vault::JsonEventSink {
  public:
    // Accepts two shapes: {"items":{...}}, with other outer keys skipped, and [{...}], whose
    // single element is the items object itself. For {"v":1,"items":{}} the states run Start,
    // Outer, SkipValue, Outer, ItemsStart, Items, Outer, Done. A false return refuses the event,
    // and with it the document.
    bool on_json_event(JsonEvent& event) override {
        switch (where_) {
            case Where::Start:
                if (event.type == JsonEventType::StartObject) {
                    where_ = Where::Outer;
                    return true;
                }
                if (event.type == JsonEventType::StartArray) {
                    where_ = Where::OuterArray;
                    return true;
                }
                return false;
            case Where::OuterArray:
                if (event.type != JsonEventType::StartObject) {
                    return false;
                }
                // The array form has no "items" key, so the flag is set on its behalf; complete()
                // needs it.
                seen_items_ = true;
                in_array_ = true;
                where_ = Where::Items;
                return true;
            // A second element is refused here: [{},{}] fails at its second opening brace.
            case Where::OuterArrayEnd:
                if (event.type != JsonEventType::EndArray) {
                    return false;
                }
                where_ = Where::Done;
                return true;
            case Where::Outer:
                if (event.type == JsonEventType::EndObject) {
                    where_ = Where::Done;
                    // An object that closes without "items", such as {}, is refused.
                    return seen_items_;
                }
                // Only keys reach here: values are taken by the states below.
                if (*event.text == "items") {
                    if (seen_items_) {
                        return false;
                    }
                    seen_items_ = true;
                    where_ = Where::ItemsStart;
                } else {
                    // A fresh skip for each value, so no nesting left from the previous one is
                    // counted.
                    skip_ = vault::JsonSkip{};
                    where_ = Where::SkipValue;
                }
                return true;
            case Where::SkipValue:
                if (skip_.take(event.type)) {
                    where_ = Where::Outer;
                }
                return true;
            case Where::ItemsStart:
                if (event.type != JsonEventType::StartObject) {
                    return false;
                }
                where_ = Where::Items;
                return true;
            case Where::Items:
                if (event.type == JsonEventType::EndObject) {
                    where_ = in_array_ ? Where::OuterArrayEnd : Where::Outer;
                    return true;
                }
                // One key that is not a UUID refuses the whole document rather than dropping its
                // entry. Ids are stored as bytes, not as the text they came in.
                if (auto id = vault::parse_uuid_text(*event.text)) {
                    key_ = id->bytes();
                    value_ = detail::ValueBuilder{};
                    where_ = Where::Value;
                    return true;
                }
                return false;
            case Where::Value:
                // feed() is true once the value is closed, so nested objects and arrays stay in
                // this state. A repeated id replaces the value read earlier.
                if (value_.feed(event)) {
                    items_.insert_or_assign(key_, value_.take());
                    where_ = Where::Items;
                }
                return true;
            case Where::Done:
                return false;
        }
        return false;
    }

    bool complete() const noexcept { return where_ == Where::Done && seen_items_; }
    RecordItems take() { return std::move(items_); }

  private:
    enum class Where : std::uint8_t {
        Start,
        Outer,
        OuterArray,
        OuterArrayEnd,
        SkipValue,
        ItemsStart,
        Items,
        Value,
        Done
    };
    Where where_ = Where::Start;
    bool seen_items_ = false;
    bool in_array_ = false;
    vault::JsonSkip skip_;
    vault::IdBytes key_{};
    detail::ValueBuilder value_;
    RecordItems items_;
};

// With equal sizes and unique keys, finding each key of a in b is enough. The order does not
// matter: {"x":1,"y":2} matches {"y":2,"x":1}, which ordered_json's own == would call different.
bool same_object(const Json& a, const Json& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (const auto& [key, value] : a.items()) {
        const auto found = b.find(key);
        if (found == b.end() || !same_json_value(value, *found)) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool is_mergeable_record(std::string_view name) noexcept {
    return std::ranges::find(mergeable_record_names, name) != mergeable_record_names.end();
}

SealedRecord sealed_record(const RecordJson& record) noexcept {
    return {record.name, record.version, record.ciphertext};
}

SealedRecord sealed_record(const vault::ServerRecordRow& row) noexcept {
    return {row.name, row.version, row.ciphertext};
}

std::expected<RecordItems, ClientError> parse_record_items(std::string_view plaintext) {
    RecordItemsSink sink;
    const vault::JsonRead read = vault::read_json_events(plaintext, sink);
    if (read.end != vault::JsonEnd::Complete || !sink.complete()) {
        return std::unexpected(ClientError::InvalidResponse{});
    }
    return sink.take();
}

std::expected<RecordItems, ClientError> read_record_items(const vault::Keyset& keyset,
                                                          const vault::IdBytes& account_id,
                                                          const SealedRecord& record) {
    auto plaintext =
        vault::open_record(keyset, account_id, record.name, record.version, record.ciphertext);
    if (!plaintext) {
        return std::unexpected(ClientError(std::move(plaintext.error())));
    }
    // `plaintext` wipes itself on every path out of here.
    return parse_record_items(
        std::string_view(reinterpret_cast<const char*>(plaintext->data()), plaintext->size()));
}

// Drops the reason: a record that will not open and one whose plaintext is malformed both give an
// empty optional.
std::optional<RecordItems> read_record_items_or_none(const vault::Keyset& keyset,
                                                     const vault::IdBytes& account_id,
                                                     const SealedRecord& record) {
    auto items = read_record_items(keyset, account_id, record);
    if (!items) {
        return std::nullopt;
    }
    return std::move(*items);
}

// Cannot tell an unreadable record from one with no items, so use the optional form where that
// difference counts.
RecordItems read_record_items_or_empty(const vault::Keyset& keyset,
                                       const vault::IdBytes& account_id,
                                       const SealedRecord& record) {
    return read_record_items_or_none(keyset, account_id, record).value_or(RecordItems{});
}

// An empty map gives {"items":{}}. Ids come from uuid_text and need no escaping, so they are put
// between quotes directly.
vault::SecretString write_record_items(const RecordItems& items) {
    vault::SecretString text;
    text.append(R"({"items":{)");
    bool first = true;
    for (const auto& [id, value] : items) {
        if (!first) {
            text.push_back(',');
        }
        first = false;
        text.push_back('"');
        text.append(uuid_text(id));
        text.append("\":");
        // Invalid UTF-8 in a string is written as U+FFFD; the default handler would throw.
        std::string compact = value.dump(-1, ' ', false, Json::error_handler_t::replace);
        text.append(compact);
        // The std::string holds plaintext and would be freed with it intact; sodium_memzero is not
        // optimized away.
        sodium_memzero(compact.data(), compact.size());
    }
    text.append("}}");
    return text;
}

bool same_json_value(const Json& a, const Json& b) {
    using Type = Json::value_t;
    const bool a_integer = a.is_number_integer();
    const bool b_integer = b.is_number_integer();
    // An integer never equals a float, so 1 and 1.0 differ, though nlohmann's == would call them
    // equal.
    if (a_integer || b_integer) {
        if (!a_integer || !b_integer) {
            return false;
        }
        // Only "-0" reads as a signed integer that is not below zero.
        if (a.type() == Type::number_unsigned && b.type() == Type::number_unsigned) {
            return a.get<std::uint64_t>() == b.get<std::uint64_t>();
        }
        const bool a_negative = a.type() == Type::number_integer && a.get<std::int64_t>() < 0;
        const bool b_negative = b.type() == Type::number_integer && b.get<std::int64_t>() < 0;
        // Must come before the unsigned comparison, where -1 would read as 18446744073709551615
        // and match that number. Once the signs agree, a signed 5 and an unsigned 5 compare equal.
        if (a_negative != b_negative) {
            return false;
        }
        return a_negative ? a.get<std::int64_t>() == b.get<std::int64_t>()
                          : a.get<std::uint64_t>() == b.get<std::uint64_t>();
    }
    if (a.type() != b.type()) {
        return false;
    }
    switch (a.type()) {
        case Type::null:
            return true;
        case Type::boolean:
            return a.get<bool>() == b.get<bool>();
        case Type::number_float:
            return a.get<double>() == b.get<double>();
        case Type::string:
            return a.get_ref<const std::string&>() == b.get_ref<const std::string&>();
        case Type::array:
            // Order and length count for arrays; elements go back through this function, so the
            // same number rules hold at each depth.
            return std::ranges::equal(a, b, same_json_value);
        case Type::object:
            return same_object(a, b);
        default:
            return a == b;
    }
}

// Walks both maps in step, so it relies on equal maps iterating in the same order.
bool same_record_items(const RecordItems& a, const RecordItems& b) {
    return std::ranges::equal(a, b, [](const auto& x, const auto& y) {
        return x.first == y.first && same_json_value(x.second, y.second);
    });
}

}  // namespace vorlamen::sync
