/*
 * Turns the text of one call, a JSON object with "id", "method" and the method's own keys, into a
 * typed `BridgeCall`. `CallSink` is a state machine fed one JSON event at a time; it collects
 * values as entries, because a key may come before "method" and cannot be judged until then.
 * `build_request` afterwards matches the entries with the keys of the chosen request type and
 * reports what is missing, repeated or of the wrong type. A wrong type is therefore only noted
 * while reading, whereas a bad "id" or "method" fails at once. Several tables are matched by
 * position, so their order matters.
 */
#include "bridge/request.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "vault/item_reader/json_events.h"

namespace vorlamen::bridge {

namespace {

using vault::JsonEvent;
using vault::JsonEventType;

// Bound for the numbers that are narrowed to 32 bits: "id", "length" and a field's index. Each is
// compared with it before the cast, which would otherwise wrap silently.
constexpr std::uint64_t max_u32 = std::numeric_limits<std::uint32_t>::max();

// How a key's value is read; every key has one type whatever the method, so a value can be read
// before the method is known.
enum class KeyType : std::uint8_t { Text, Flag, List, Options, Field };

struct KnownKey {
    std::string_view name;
    KeyType type;
};

// Every key some method has. A text that may be absent ("item", "rpId") is read as a text or
// null, and the method decides whether null is allowed.
constexpr std::array<KnownKey, 19> known_keys{{
    {"query", KeyType::Text},           {"item", KeyType::Text},
    {"field", KeyType::Field},          {"url", KeyType::Text},
    {"options", KeyType::Options},      {"username", KeyType::Text},
    {"password", KeyType::Text},        {"provider", KeyType::Text},
    {"account", KeyType::Text},         {"link", KeyType::Text},
    {"replace", KeyType::Flag},         {"rpId", KeyType::Text},
    {"allow", KeyType::List},           {"credential", KeyType::Text},
    {"challenge", KeyType::Text},       {"exclude", KeyType::List},
    {"userName", KeyType::Text},        {"userId", KeyType::Text},
    {"userDisplayName", KeyType::Text},
}};
constexpr std::size_t no_key = known_keys.size();

// A linear search that also works at compile time, where `method_key_mask` uses it. An unknown
// name gives `no_key`, one past the last index, so the result must be compared with `no_key`
// before it is used as an index.
constexpr std::size_t known_key_index(std::string_view name) {
    for (std::size_t i = 0; i < known_keys.size(); ++i) {
        if (known_keys[i].name == name) {
            return i;
        }
    }
    return no_key;
}

template <std::size_t Method>
constexpr std::uint32_t method_key_mask() {
    using Request = std::variant_alternative_t<Method, BridgeRequest>;
    return std::apply(
        [](const auto&... key) {
            // Sets one bit per key of the request: "query" (index 0) and "url" (index 3) give 1 |
            // 8 = 9, and a request without keys gives 0. The table can grow to 32 keys before the
            // mask type is too narrow. A new request key has to be added to `known_keys` too, or
            // its value is skipped while reading and never reaches the request.
            return (std::uint32_t{0} | ... | (std::uint32_t{1} << known_key_index(key.name)));
        },
        request_keys<Request>);
}

template <std::size_t... Methods>
constexpr std::array<std::uint32_t, bridge_method_count> method_key_masks(
    std::index_sequence<Methods...>) {
    return {method_key_mask<Methods>()...};
}

// Bit k: the method has `known_keys[k]`.
constexpr std::array<std::uint32_t, bridge_method_count> method_keys =
    method_key_masks(std::make_index_sequence<bridge_method_count>{});

// The order is used in three places: the bits of `options_seen_`, the item positions when options
// come as an array, and the flag table in `option_value`. A change here has to be made there as
// well.
constexpr std::array<std::string_view, 6> option_names{"length", "lowercase", "uppercase",
                                                       "digits", "symbols",   "avoidAmbiguous"};

// A value of a known key, read by its type; `Invalid` when it has another.
struct Value {
    enum class Kind : std::uint8_t { Invalid, Null, Text, Flag, List, Options, Field };
    // Starts as `Invalid`, so a value counts only once its last event has been accepted and the
    // kind is set. The other members mean something only under their own kind.
    Kind kind = Kind::Invalid;
    vault::SecretString text;
    bool flag = false;
    std::vector<std::string> list;
    GeneratorOptions options;
    BridgeField field;
};

// One occurrence of a key. A repeated key makes two entries, which is how `build_request` can tell
// that it was repeated.
struct Entry {
    std::size_t key = no_key;
    Value value;
};

// Builds a message such as "the field is not one of: a, b". The rejected name is left out of it.
std::string list_names(std::string_view what, std::span<const std::string_view> names) {
    std::string message(what);
    message += " is not one of: ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i != 0) {
            message += ", ";
        }
        message += names[i];
    }
    return message;
}

// The index found is more than a yes or no: callers cast it to `BridgeFieldKind`, use it as an
// option's bit or take it as a method's position. The name tables must therefore keep the order of
// what they stand for.
std::optional<std::size_t> position_of(std::span<const std::string_view> names,
                                       std::string_view name) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) {
            return i;
        }
    }
    return std::nullopt;
}

// Holds the state between events, as each call of `on_json_event` sees one event only. It reads a
// single call: `mode_` ends in `Done` and is never set back, so another text needs a new sink.
class CallSink final : public vault::JsonEventSink {
  public:
    bool on_json_event(JsonEvent& event) override;

    [[nodiscard]] bool done() const noexcept { return mode_ == Mode::Done; }
    std::string error;
    std::optional<std::uint32_t> id;
    std::optional<std::size_t> method;
    std::vector<Entry> entries;

  private:
    enum class Mode : std::uint8_t {
        Start,          // before the object
        Member,         // a key or the object's end
        Id,             // the value of "id"
        Method,         // the value of "method"
        Skip,           // a value nobody keeps
        Value,          // the first event of a kept value
        List,           // inside a text list
        OptionsKeys,    // inside options as an object: a key or the end
        OptionValue,    // the value of one of the options' keys
        OptionsNested,  // inside a value the options do not have
        OptionsItems,   // inside options as an array
        FieldKey,       // inside a field object: its one key
        FieldValue,     // the value of that key
        FieldEmpty,     // inside the empty object of a plain field
        FieldEnd,       // the end of a field object
        Done,
    };

    bool fail(std::string message) {
        error = std::move(message);
        return false;
    }
    // Ends the kept value, keeping it when the method may have its key.
    void finish() {
        entries.push_back(Entry{key_, std::move(value_)});
        // The value was moved from; the next key has to start with kind `Invalid` and with no list
        // items or options left over.
        value_ = Value{};
        mode_ = Mode::Member;
    }
    // The value is of the wrong type: it is kept as such and the rest of it (`open` containers
    // are open) is skipped.
    bool invalid(std::size_t open) {
        // This is no failure yet, because "method" may still come and may not have this key. The
        // entry is kept with kind `Invalid`, and `build_request` turns it into "has the wrong
        // type" if the method does have it. `open` counts the containers already entered,
        // including one started by the current event: 0 when the value is already over, 2 for an
        // array found inside the options object.
        value_ = Value{};
        skip_open_ = open;
        keep_after_skip_ = true;
        if (open == 0) {
            finish();
        } else {
            mode_ = Mode::Skip;
        }
        return true;
    }
    // Follows the depth until the value is over. A plain value met at depth 0 leaves it at 0 and
    // ends the skip at once; for [1, [2]] the depth goes 1, 2, 1, 0 and the last bracket ends it.
    // Keys and plain values inside a container do not change the depth.
    bool skip_take(JsonEventType type) {
        if (vault::is_json_start(type)) {
            ++skip_open_;
        } else if (vault::is_json_end(type)) {
            --skip_open_;
        }
        if (skip_open_ == 0) {
            if (keep_after_skip_) {
                value_ = Value{};
                finish();
            } else {
                mode_ = Mode::Member;
            }
        }
        return true;
    }
    bool first_of_value(JsonEvent& event);
    bool option_value(JsonEvent& event, std::size_t which);

    Mode mode_ = Mode::Start;
    std::size_t key_ = no_key;
    Value value_;
    std::size_t skip_open_ = 0;
    // Tells the two uses of `Mode::Skip` apart: true for a known key with a value of the wrong
    // type, which must leave an entry behind, and false for a key that is ignored altogether.
    bool keep_after_skip_ = false;
    std::uint32_t options_seen_ = 0;
    // Position in `option_names`. One past the last has two meanings: in the object form the
    // current key is not an option, in the array form all options have been read.
    std::size_t option_ = 0;
    // Kept apart from `skip_open_` because this skip returns to the options object, while the
    // other returns to the call's own members.
    std::size_t nested_skip_ = 0;
};

// Handles one event according to `mode_`. False means the whole call is refused, with the reason
// in `error`; a value of the wrong type still returns true. The event is not const because its
// text may be moved out or overwritten.
bool CallSink::on_json_event(JsonEvent& event) {
    const JsonEventType type = event.type;
    switch (mode_) {
        case Mode::Start:
            if (type != JsonEventType::StartObject) {
                return fail("the call is not a JSON object");
            }
            mode_ = Mode::Member;
            return true;
        case Mode::Member: {
            if (type == JsonEventType::EndObject) {
                mode_ = Mode::Done;
                return true;
            }
            const std::string_view key = *event.text;
            if (key == "id") {
                if (id) {
                    return fail("\"id\" is repeated");
                }
                mode_ = Mode::Id;
                return true;
            }
            if (key == "method") {
                if (method) {
                    return fail("\"method\" is repeated");
                }
                mode_ = Mode::Method;
                return true;
            }
            key_ = known_key_index(key);
            // The filter works only once the method is known. Before that each known key is kept,
            // and `build_request` later looks up just the keys of its own request, so both orders
            // of "method" and the other keys give the same result. The test for `no_key` must come
            // first, as it is no index for the mask.
            if (key_ == no_key || (method && (method_keys[*method] & (1U << key_)) == 0)) {
                skip_open_ = 0;
                keep_after_skip_ = false;
                mode_ = Mode::Skip;
                return true;
            }
            mode_ = Mode::Value;
            return true;
        }
        case Mode::Id:
            // 4294967295 is the largest id accepted; a negative number, a fraction or a string is
            // refused, and so is null.
            if (type != JsonEventType::Unsigned || event.unsigned_value > max_u32) {
                return fail("\"id\" is not an unsigned 32-bit integer");
            }
            id = static_cast<std::uint32_t>(event.unsigned_value);
            mode_ = Mode::Member;
            return true;
        case Mode::Method:
            if (type == JsonEventType::String) {
                auto position = method_by_name(*event.text);
                if (!position) {
                    return fail(std::move(position.error().message));
                }
                // A method can be given by name or by number, and both end up as the position of
                // its alternative in `BridgeRequest`. The number is checked against the count
                // because `build_by_position` indexes its table with it unchecked.
                method = *position;
            } else if (type == JsonEventType::Unsigned &&
                       event.unsigned_value < bridge_method_count) {
                method = static_cast<std::size_t>(event.unsigned_value);
            } else {
                return fail("\"method\" is neither a method's name nor its position");
            }
            mode_ = Mode::Member;
            return true;
        case Mode::Skip:
            // A skipped text may be a secret sent to a method that has no use for it.
            if (type == JsonEventType::String) {
                std::fill(event.text->begin(), event.text->end(), '\0');
            }
            return skip_take(type);
        case Mode::Value:
            return first_of_value(event);
        case Mode::List:
            if (type == JsonEventType::String) {
                value_.list.push_back(std::move(*event.text));
                return true;
            }
            if (type == JsonEventType::EndArray) {
                value_.kind = Value::Kind::List;
                finish();
                return true;
            }
            // The event that broke the list still has to be counted. In ["a", [1]] the inner
            // bracket arrives with the depth set to 1 for the list, `skip_take` raises it to 2,
            // and the two closing brackets bring it to 0.
            invalid(1);
            return skip_take(type);
        case Mode::OptionsKeys: {
            if (type == JsonEventType::EndObject) {
                // All options are required: six names give (1 << 6) - 1 = 63, the mask with bits 0
                // to 5 set. With one missing the value is invalid, and the depth is 0 because its
                // object has just closed.
                if (options_seen_ == (1U << option_names.size()) - 1) {
                    value_.kind = Value::Kind::Options;
                    finish();
                    return true;
                }
                return invalid(0);
            }
            const auto which = position_of(option_names, *event.text);
            if (!which) {
                // Another key's value, skipped inside the options object.
                option_ = option_names.size();
                mode_ = Mode::OptionValue;
                return true;
            }
            if ((options_seen_ & (1U << *which)) != 0) {
                // Only the repeated key has been read, so one container, the options object, is
                // open; the option's value is skipped as part of it.
                return invalid(1);
            }
            options_seen_ |= 1U << *which;
            option_ = *which;
            mode_ = Mode::OptionValue;
            return true;
        }
        case Mode::OptionValue:
            if (option_ == option_names.size()) {
                // An unknown key inside the options: skip its value in place.
                if (vault::is_json_start(type)) {
                    nested_skip_ = 1;
                    mode_ = Mode::OptionsNested;
                } else {
                    mode_ = Mode::OptionsKeys;
                }
                return true;
            }
            if (!option_value(event, option_)) {
                // The options object is open, and a container given as the option's value is a
                // second one whose start has already been consumed.
                return invalid(vault::is_json_start(type) ? 2 : 1);
            }
            mode_ = Mode::OptionsKeys;
            return true;
        case Mode::OptionsNested:
            if (vault::is_json_start(type)) {
                ++nested_skip_;
            } else if (vault::is_json_end(type)) {
                --nested_skip_;
            }
            if (nested_skip_ == 0) {
                mode_ = Mode::OptionsKeys;
            }
            return true;
        case Mode::OptionsItems:
            // In the array form the items stand in the order of `option_names`, as in [20, true,
            // true, true, false, false]. The array may end only after the sixth item; a shorter
            // one is invalid, and its bracket has already closed it.
            if (type == JsonEventType::EndArray) {
                if (option_ == option_names.size()) {
                    value_.kind = Value::Kind::Options;
                    finish();
                    return true;
                }
                return invalid(0);
            }
            // A seventh item is refused before `option_value` is asked, since 6 would index past
            // the end of its flag table.
            if (option_ == option_names.size() || !option_value(event, option_)) {
                return invalid(vault::is_json_start(type) ? 2 : 1);
            }
            ++option_;
            return true;
        case Mode::FieldKey: {
            if (type == JsonEventType::EndObject) {
                return invalid(0);  // {}
            }
            const auto kind = position_of(bridge_field_names, *event.text);
            if (!kind) {
                return invalid(1);
            }
            value_.field.kind = static_cast<BridgeFieldKind>(*kind);
            mode_ = Mode::FieldValue;
            return true;
        }
        case Mode::FieldValue:
            // An indexed kind needs its number, so the form is {"kind": 2}. Any other kind carries
            // nothing and takes null or an empty object instead, or comes as a bare string, which
            // `first_of_value` reads.
            if (is_indexed_field(value_.field.kind)) {
                if (type != JsonEventType::Unsigned || event.unsigned_value > max_u32) {
                    return invalid(vault::is_json_start(type) ? 2 : 1);
                }
                value_.field.index = static_cast<std::uint32_t>(event.unsigned_value);
                mode_ = Mode::FieldEnd;
                return true;
            }
            if (type == JsonEventType::Null) {
                mode_ = Mode::FieldEnd;
                return true;
            }
            if (type == JsonEventType::StartObject) {
                mode_ = Mode::FieldEmpty;
                return true;
            }
            return invalid(vault::is_json_start(type) ? 2 : 1);
        case Mode::FieldEmpty:
            if (type == JsonEventType::EndObject) {
                mode_ = Mode::FieldEnd;
                return true;
            }
            return invalid(2);  // a key inside what must be empty
        case Mode::FieldEnd:
            if (type == JsonEventType::EndObject) {
                value_.kind = Value::Kind::Field;
                finish();
                return true;
            }
            return invalid(1);  // a second key
        case Mode::Done:
            return fail("text after the call");
    }
    return fail("unreachable");
}

// Stores one option by its position in `option_names`, for the object form and the array form
// alike. False means the wrong type or a length beyond 32 bits, and the caller then marks the
// whole options value invalid.
bool CallSink::option_value(JsonEvent& event, std::size_t which) {
    if (which == 0) {
        if (event.type != JsonEventType::Unsigned || event.unsigned_value > max_u32) {
            return false;
        }
        value_.options.length = static_cast<std::uint32_t>(event.unsigned_value);
        return true;
    }
    if (event.type != JsonEventType::Boolean) {
        return false;
    }
    // Position 0 is the length, so flag n stands at n - 1: "lowercase" is 1 and uses element 0,
    // "avoidAmbiguous" is 5 and uses element 4.
    bool* const flags[] = {&value_.options.lowercase, &value_.options.uppercase,
                           &value_.options.digits, &value_.options.symbols,
                           &value_.options.avoid_ambiguous};
    *flags[which - 1] = event.boolean;
    return true;
}

// Takes the first event after a kept key. A text, a flag, a null or a field's bare name is
// complete with it and goes straight to `finish`; a list, options or a field object only switches
// the mode, and the following events complete it.
bool CallSink::first_of_value(JsonEvent& event) {
    const JsonEventType type = event.type;
    switch (known_keys[key_].type) {
        case KeyType::Text:
            if (type == JsonEventType::String) {
                value_.kind = Value::Kind::Text;
                value_.text = vault::take_secret_text(event);
                finish();
                return true;
            }
            // Null is recorded as a kind of its own. The `assign` overload for an optional text
            // accepts it, the ones for a required text do not.
            if (type == JsonEventType::Null) {
                value_.kind = Value::Kind::Null;
                finish();
                return true;
            }
            break;
        case KeyType::Flag:
            if (type == JsonEventType::Boolean) {
                value_.kind = Value::Kind::Flag;
                value_.flag = event.boolean;
                finish();
                return true;
            }
            break;
        case KeyType::List:
            if (type == JsonEventType::StartArray) {
                mode_ = Mode::List;
                return true;
            }
            break;
        case KeyType::Options:
            // A call may hold "options" twice, and marks left from the first would make the second
            // look repeated or complete.
            options_seen_ = 0;
            option_ = 0;
            if (type == JsonEventType::StartObject) {
                mode_ = Mode::OptionsKeys;
                return true;
            }
            if (type == JsonEventType::StartArray) {
                mode_ = Mode::OptionsItems;
                return true;
            }
            break;
        case KeyType::Field:
            if (type == JsonEventType::String) {
                const auto kind = position_of(bridge_field_names, *event.text);
                // A bare name has no place for an index, so an indexed kind given this way is a
                // wrong type.
                if (kind && !is_indexed_field(static_cast<BridgeFieldKind>(*kind))) {
                    value_.kind = Value::Kind::Field;
                    value_.field = BridgeField{static_cast<BridgeFieldKind>(*kind), 0};
                    finish();
                    return true;
                }
                return invalid(0);
            }
            if (type == JsonEventType::StartObject) {
                mode_ = Mode::FieldKey;
                return true;
            }
            break;
    }
    // Reached by each type that did not fit. If the value is a container, its start is the one
    // event consumed so far, hence a depth of 1.
    return invalid(vault::is_json_start(type) ? 1 : 0);
}

// Moves a kept value into its member, or says why it cannot.
bool assign(std::string& member, Value& value) {
    // The member's type picks the overload, and the overload checks that the value has the kind
    // that belongs to it. A new member type in a request needs its own overload here.
    if (value.kind != Value::Kind::Text) {
        return false;
    }
    member.assign(value.text.view());
    return true;
}
bool assign(vault::SecretString& member, Value& value) {
    if (value.kind != Value::Kind::Text) {
        return false;
    }
    member = std::move(value.text);
    return true;
}
bool assign(std::optional<std::string>& member, Value& value) {
    // A null and a missing key are both allowed for this type: here the null empties the member,
    // and `build_request` accepts the absence.
    if (value.kind == Value::Kind::Null) {
        member.reset();
        return true;
    }
    if (value.kind != Value::Kind::Text) {
        return false;
    }
    member.emplace(value.text.view());
    return true;
}
bool assign(bool& member, Value& value) {
    if (value.kind != Value::Kind::Flag) {
        return false;
    }
    member = value.flag;
    return true;
}
bool assign(std::vector<std::string>& member, Value& value) {
    if (value.kind != Value::Kind::List) {
        return false;
    }
    member = std::move(value.list);
    return true;
}
bool assign(GeneratorOptions& member, Value& value) {
    if (value.kind != Value::Kind::Options) {
        return false;
    }
    member = value.options;
    return true;
}
bool assign(BridgeField& member, Value& value) {
    if (value.kind != Value::Kind::Field) {
        return false;
    }
    member = value.field;
    return true;
}

template <class Member>
constexpr bool is_optional_member = false;
template <>
constexpr bool is_optional_member<std::optional<std::string>> = true;

// Fills the request of one method from the entries. Each key in `request_keys` pairs a name with a
// member pointer, and the lambda runs once per key in that order. Entries under other keys are
// never looked at, so a wrong type there does not matter. The values are moved out, so the entries
// can be used for one build only.
template <std::size_t Method>
std::expected<BridgeRequest, RequestReadError> build_request(std::vector<Entry>& entries) {
    using Request = std::variant_alternative_t<Method, BridgeRequest>;
    Request request;
    std::optional<RequestReadError> failure;
    std::apply(
        [&](const auto&... key) {
            // Unused when a method has no keys, because the fold below is then empty.
            [[maybe_unused]] const auto one = [&](const auto& request_key) {
                // The fold visits the remaining keys even after a failure; this keeps the first
                // message from being replaced.
                if (failure) {
                    return;
                }
                const std::size_t index = known_key_index(request_key.name);
                bool seen = false;
                // The scan goes on after a match, because a second entry with the same key has to
                // be reported as repeated. If the first one already has the wrong type, that is
                // the message instead.
                for (Entry& entry : entries) {
                    if (entry.key != index) {
                        continue;
                    }
                    if (seen) {
                        failure = RequestReadError{std::string(request_key.name) + " is repeated"};
                        return;
                    }
                    seen = true;
                    if (!assign(request.*(request_key.member), entry.value)) {
                        failure =
                            RequestReadError{std::string(request_key.name) + " has the wrong type"};
                        return;
                    }
                }
                using Member = std::remove_cvref_t<decltype(request.*(request_key.member))>;
                // An optional text that never came keeps its default; for any other member the
                // absence is an error.
                if (!seen && !is_optional_member<Member>) {
                    failure = RequestReadError{std::string(request_key.name) + " is missing"};
                }
            };
            (one(key), ...);
        },
        request_keys<Request>);
    if (failure) {
        return std::unexpected(std::move(*failure));
    }
    return BridgeRequest{std::in_place_index<Method>, std::move(request)};
}

// Goes from a position known at run time to a template chosen at compile time, through a table
// with one `build_request` instance per method. `method` must be below the number of methods, as
// nothing checks it here.
template <std::size_t... Methods>
std::expected<BridgeRequest, RequestReadError> build_by_position(std::size_t method,
                                                                 std::vector<Entry>& entries,
                                                                 std::index_sequence<Methods...>) {
    using Builder = std::expected<BridgeRequest, RequestReadError> (*)(std::vector<Entry>&);
    static constexpr std::array<Builder, sizeof...(Methods)> builders{&build_request<Methods>...};
    return builders[method](entries);
}

}  // namespace

std::expected<std::size_t, RequestReadError> method_by_name(std::string_view name) {
    if (const auto position = position_of(bridge_method_names, name)) {
        return *position;
    }
    return std::unexpected(RequestReadError{list_names("the method", bridge_method_names)});
}

std::expected<std::size_t, RequestReadError> bridge_field_by_name(std::string_view name) {
    if (const auto position = position_of(bridge_field_names, name)) {
        return *position;
    }
    return std::unexpected(RequestReadError{list_names("the field", bridge_field_names)});
}

// The one way from text to `BridgeCall`. The text must hold exactly one complete object; after
// that a missing "id" is reported before a missing "method", and both before any fault in the
// method's keys.
std::expected<BridgeCall, RequestReadError> read_bridge_call(std::string_view text) {
    CallSink sink;
    const vault::JsonRead read = vault::read_json_events(text, sink, true);
    if (read.end != vault::JsonEnd::Complete || !sink.done()) {
        // The sink's own message is more exact, so it wins; the general one serves when the reader
        // stopped and the sink had no complaint, as with a text that ends too early.
        return std::unexpected(
            RequestReadError{sink.error.empty() ? "the call is not one JSON object" : sink.error});
    }
    if (!sink.id) {
        return std::unexpected(RequestReadError{"\"id\" is missing"});
    }
    if (!sink.method) {
        return std::unexpected(RequestReadError{"\"method\" is missing"});
    }
    auto request = build_by_position(*sink.method, sink.entries,
                                     std::make_index_sequence<bridge_method_count>{});
    if (!request) {
        return std::unexpected(std::move(request.error()));
    }
    return BridgeCall{*sink.id, std::move(*request)};
}

}  // namespace vorlamen::bridge
