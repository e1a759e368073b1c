#include "sync/client/record_reader.h"

#include <limits>
#include <memory>

#include "vault/base/encoding.h"
#include "vault/item_reader/uuid_text.h"

namespace vorlamen::sync::detail {
namespace {

using vault::JsonEnd;
using vault::JsonEvent;
using vault::JsonEventType;
using vault::ReadError;
using vault::ReadErrorKind;
using Json = nlohmann::ordered_json;

std::string too_deep_detail() {
    return "more than " + std::to_string(vault::max_json_depth) + " nested levels";
}

// What a reader does with the values of one open array or object.
struct Frame {
    enum class Kind : std::uint8_t { Record, List, Skip, Collect, Texts };
    Kind kind = Kind::Record;
    const RecordSpec* spec = nullptr;
    void* target = nullptr;
    bool array_mode = false;
    std::size_t position = 0;            // array mode: the next field
    std::uint64_t seen = 0;              // one bit per field
    const FieldSpec* pending = nullptr;  // object mode: the field of the value that follows
    bool unknown_pending = false;        // object mode: the value that follows is not listed
    std::string unknown_key;
    SetAside entries;
    const FieldSpec* list = nullptr;  // List: the list field; `target` is the record holding it
    std::vector<std::string>* texts = nullptr;   // Texts: the list being filled, or
    std::vector<vault::IdBytes>* ids = nullptr;  // the list of ids being filled
    vault::JsonSkip skip;                        // Skip
    ValueBuilder builder;                        // Collect
};

std::string_view type_name(FieldType type) {
    switch (type) {
        case FieldType::Text:
        case FieldType::SecretText:
            return "a string";
        case FieldType::Bytes:
            return "a base64url string";
        case FieldType::U32:
            return "an unsigned 32-bit integer";
        case FieldType::U64:
            return "an unsigned 64-bit integer";
        case FieldType::Bool:
            return "a boolean";
        case FieldType::Uuid:
            return "a formatted UUID string";
        case FieldType::OptText:
            return "a string or null";
        case FieldType::OptU64:
            return "an unsigned 64-bit integer or null";
        case FieldType::Record:
            return "an object or array";
        case FieldType::RecordList:
            return "an array";
        case FieldType::OptUuid:
            return "a formatted UUID string or null";
        case FieldType::OptBool:
            return "a boolean or null";
        case FieldType::OptRecord:
            return "an object, an array or null";
        case FieldType::TextList:
            return "an array of strings";
        case FieldType::UuidList:
            return "an array of formatted UUID strings";
    }
    return "a value";
}

// Reads one record table from JSON events. Every event returns false at the first fault, which
// stops the reading; `error` then says why.
class RecordSink final : public vault::JsonEventSink {
  public:
    // With `top_list`, the value read is a list of `spec` records instead of one record.
    RecordSink(const RecordSpec& spec, void* target, const FieldSpec* top_list = nullptr)
        : top_spec_(spec), top_target_(target), top_list_(top_list) {}

    std::optional<ReadError> error;
    bool done() const noexcept { return done_; }

    bool on_json_event(JsonEvent& event) override {
        switch (event.type) {
            case JsonEventType::Key:
                return key(*event.text);
            case JsonEventType::StartObject:
            case JsonEventType::StartArray:
                return start(event.type);
            case JsonEventType::EndObject:
            case JsonEventType::EndArray:
                return end(event.type);
            case JsonEventType::Signed:
                // -0 reads as 0.
                if (event.signed_value == 0) {
                    event.type = JsonEventType::Unsigned;
                    event.unsigned_value = 0;
                }
                return scalar(event);
            default:
                return scalar(event);
        }
    }

    // Refuses the innermost record being read; also for what the feed or the replay refuses
    // before the event reaches the record.
    bool fail(ReadErrorKind kind, std::string_view detail) {
        const std::string_view name = frames_.empty() || frames_.back().spec == nullptr
                                          ? top_spec_.name
                                          : frames_.back().spec->name;
        error = record_error(kind, name, detail);
        return false;
    }

  private:
    bool fail_field(ReadErrorKind kind, const FieldSpec& f, std::string_view what) {
        std::string detail(what);
        detail += " for `";
        detail += f.key;
        detail += "`";
        return fail(kind, detail);
    }

    // The field that the next value of the innermost record belongs to, or nullptr when the
    // value is not listed (set aside or skipped). `known` is false for such values.
    const FieldSpec* slot(Frame& frame, bool& known);
    bool key(const std::string& k);
    bool scalar(JsonEvent& event);
    bool assign(const FieldSpec& f, Frame& frame, JsonEvent& event);
    bool start(JsonEventType type);
    bool end(JsonEventType type);
    bool finish_record(Frame& frame);
    bool push_record(const RecordSpec& spec, void* target, bool array);

    const RecordSpec& top_spec_;
    void* top_target_;
    const FieldSpec* top_list_;
    std::vector<Frame> frames_;
    bool done_ = false;
};

bool RecordSink::key(const std::string& k) {
    Frame& frame = frames_.back();
    switch (frame.kind) {
        case Frame::Kind::Skip:
            return true;
        case Frame::Kind::Collect:
            frame.builder.key(k);
            return true;
        case Frame::Kind::List:
        case Frame::Kind::Texts:
            return fail(ReadErrorKind::SyntaxError, "a key in a list");
        case Frame::Kind::Record:
            break;
    }
    const auto& fields = frame.spec->fields;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].key == k) {
            if (frame.seen & (std::uint64_t{1} << i)) {
                return fail_field(ReadErrorKind::DuplicateField, fields[i], "a second value");
            }
            frame.seen |= std::uint64_t{1} << i;
            frame.pending = &fields[i];
            frame.unknown_pending = false;
            return true;
        }
    }
    frame.pending = nullptr;
    frame.unknown_pending = true;
    if (frame.spec->finish != nullptr) {
        frame.unknown_key = k;
    }
    return true;
}

const FieldSpec* RecordSink::slot(Frame& frame, bool& known) {
    known = true;
    if (!frame.array_mode) {
        known = !frame.unknown_pending;
        return frame.pending;
    }
    const auto& fields = frame.spec->fields;
    if (frame.position >= fields.size()) {
        return nullptr;
    }
    frame.seen |= std::uint64_t{1} << frame.position;
    return &fields[frame.position++];
}

bool RecordSink::scalar(JsonEvent& event) {
    if (frames_.empty()) {
        return fail(ReadErrorKind::WrongType, "expected an object");
    }
    Frame& frame = frames_.back();
    switch (frame.kind) {
        case Frame::Kind::Skip:
            return true;
        case Frame::Kind::Collect:
            frame.builder.value(scalar_value(event));
            return true;
        case Frame::Kind::List:
            return fail(ReadErrorKind::WrongType, "a list element that is not a record");
        case Frame::Kind::Texts:
            if (event.type != JsonEventType::String) {
                return fail(ReadErrorKind::WrongType, "a list element that is not a string");
            }
            if (frame.ids != nullptr) {
                auto id = vault::parse_uuid_text(*event.text);
                if (!id) {
                    return fail(ReadErrorKind::BadTextForm, "a list element that is not a UUID");
                }
                frame.ids->push_back(id->bytes());
            } else {
                frame.texts->push_back(std::move(*event.text));
            }
            return true;
        case Frame::Kind::Record:
            break;
    }
    bool known = true;
    const FieldSpec* f = slot(frame, known);
    if (f == nullptr) {
        if (frame.array_mode) {
            return fail(ReadErrorKind::WrongLength, "more values than fields");
        }
        if (frame.spec->finish != nullptr) {
            Frame collect;
            collect.kind = Frame::Kind::Collect;
            frames_.push_back(std::move(collect));
            scalar(event);
            Frame done = std::move(frames_.back());
            frames_.pop_back();
            frames_.back().entries.emplace_back(std::move(frames_.back().unknown_key),
                                                done.builder.take());
        }
        return true;
    }
    return assign(*f, frame, event);
}

bool RecordSink::assign(const FieldSpec& f, Frame& frame, JsonEvent& event) {
    // A list's or an optional record's target makes a new element: never for a scalar.
    const bool makes_element = f.type == FieldType::RecordList || f.type == FieldType::OptRecord;
    void* member = makes_element ? nullptr : f.target(frame.target);
    const JsonEventType kind = event.type;
    if (kind == JsonEventType::Null) {
        if (f.required || f.null_refused) {
            return fail_field(ReadErrorKind::WrongType, f, "null");
        }
        return true;  // absent
    }
    switch (f.type) {
        case FieldType::Text:
        case FieldType::OptText:
            if (kind != JsonEventType::String) {
                break;
            }
            if (f.type == FieldType::Text) {
                *static_cast<std::string*>(member) = std::move(*event.text);
            } else {
                *static_cast<std::optional<std::string>*>(member) = std::move(*event.text);
            }
            return true;
        case FieldType::SecretText:
            if (kind != JsonEventType::String) {
                break;
            }
            *static_cast<vault::SecretString*>(member) = vault::take_secret_text(event);
            return true;
        case FieldType::Bytes: {
            if (kind != JsonEventType::String) {
                break;
            }
            auto bytes = vault::decode_base64url(*event.text);
            if (!bytes) {
                return fail_field(ReadErrorKind::BadTextForm, f, "not base64url");
            }
            *static_cast<vault::Bytes*>(member) = std::move(*bytes);
            return true;
        }
        case FieldType::Uuid:
        case FieldType::OptUuid: {
            if (kind != JsonEventType::String) {
                break;
            }
            auto id = vault::parse_uuid_text(*event.text);
            if (!id) {
                return fail_field(ReadErrorKind::BadTextForm, f, "not a UUID");
            }
            if (f.type == FieldType::Uuid) {
                *static_cast<vault::IdBytes*>(member) = id->bytes();
            } else {
                *static_cast<std::optional<vault::IdBytes>*>(member) = id->bytes();
            }
            return true;
        }
        case FieldType::U32:
        case FieldType::U64:
        case FieldType::OptU64:
            if (kind == JsonEventType::Signed) {
                return fail_field(ReadErrorKind::OutOfRange, f, "a negative number");
            }
            if (kind != JsonEventType::Unsigned) {
                break;
            }
            if (f.type == FieldType::U32) {
                if (event.unsigned_value > std::numeric_limits<std::uint32_t>::max()) {
                    return fail_field(ReadErrorKind::OutOfRange, f, "a number above 4294967295");
                }
                *static_cast<std::uint32_t*>(member) =
                    static_cast<std::uint32_t>(event.unsigned_value);
            } else if (f.type == FieldType::U64) {
                *static_cast<std::uint64_t*>(member) = event.unsigned_value;
            } else {
                *static_cast<std::optional<std::uint64_t>*>(member) = event.unsigned_value;
            }
            return true;
        case FieldType::Bool:
            if (kind != JsonEventType::Boolean) {
                break;
            }
            *static_cast<bool*>(member) = event.boolean;
            return true;
        case FieldType::OptBool:
            if (kind != JsonEventType::Boolean) {
                break;
            }
            *static_cast<std::optional<bool>*>(member) = event.boolean;
            return true;
        case FieldType::Record:
        case FieldType::RecordList:
        case FieldType::OptRecord:
        case FieldType::TextList:
        case FieldType::UuidList:
            break;
    }
    std::string what = "expected ";
    what += type_name(f.type);
    return fail_field(ReadErrorKind::WrongType, f, what);
}

bool RecordSink::push_record(const RecordSpec& spec, void* target, bool array) {
    if (array && spec.array_form == ArrayForm::Never) {
        error = record_error(ReadErrorKind::WrongShape, spec.name, "expected an object");
        return false;
    }
    Frame frame;
    frame.kind = Frame::Kind::Record;
    frame.spec = &spec;
    frame.target = target;
    frame.array_mode = array;
    frames_.push_back(std::move(frame));
    return true;
}

bool RecordSink::start(JsonEventType type) {
    const bool array = type == JsonEventType::StartArray;
    if (frames_.empty()) {
        if (done_) {
            return fail(ReadErrorKind::TrailingText, "text after the value");
        }
        if (top_list_ != nullptr) {
            if (!array) {
                return fail(ReadErrorKind::WrongType, "expected an array");
            }
            Frame list;
            list.kind = Frame::Kind::List;
            list.list = top_list_;
            list.target = top_target_;
            list.spec = &top_spec_;
            frames_.push_back(std::move(list));
            return true;
        }
        return push_record(top_spec_, top_target_, array);
    }
    Frame& frame = frames_.back();
    switch (frame.kind) {
        case Frame::Kind::Skip:
            frame.skip.take(type);
            return true;
        case Frame::Kind::Collect:
            frame.builder.start(array ? Json::array() : Json::object());
            return true;
        case Frame::Kind::List: {
            void* element = frame.list->target(frame.target);
            return push_record(*frame.list->record, element, array);
        }
        case Frame::Kind::Texts:
            return fail(ReadErrorKind::WrongType, "a list element that is not a string");
        case Frame::Kind::Record:
            break;
    }
    bool known = true;
    const FieldSpec* f = slot(frame, known);
    if (f == nullptr) {
        if (frame.array_mode) {
            return fail(ReadErrorKind::WrongLength, "more values than fields");
        }
        Frame other;
        if (frame.spec->finish != nullptr) {
            other.kind = Frame::Kind::Collect;
            other.builder.start(array ? Json::array() : Json::object());
        } else {
            other.kind = Frame::Kind::Skip;
            other.skip.take(type);
        }
        frames_.push_back(std::move(other));
        return true;
    }
    if (f->type == FieldType::Record || f->type == FieldType::OptRecord) {
        return push_record(*f->record, f->target(frame.target), array);
    }
    if ((f->type == FieldType::TextList || f->type == FieldType::UuidList) && array) {
        Frame texts;
        texts.kind = Frame::Kind::Texts;
        if (f->type == FieldType::TextList) {
            texts.texts = static_cast<std::vector<std::string>*>(f->target(frame.target));
        } else {
            texts.ids = static_cast<std::vector<vault::IdBytes>*>(f->target(frame.target));
        }
        texts.spec = frame.spec;
        frames_.push_back(std::move(texts));
        return true;
    }
    if (f->type == FieldType::RecordList && array) {
        Frame list;
        list.kind = Frame::Kind::List;
        list.list = f;
        list.target = frame.target;
        list.spec = frame.spec;
        frames_.push_back(std::move(list));
        return true;
    }
    std::string what = "expected ";
    what += type_name(f->type);
    return fail_field(ReadErrorKind::WrongType, *f, what);
}

bool RecordSink::finish_record(Frame& frame) {
    const auto& fields = frame.spec->fields;
    if (frame.array_mode && frame.spec->array_form == ArrayForm::Exact &&
        frame.position != fields.size()) {
        return fail(ReadErrorKind::WrongLength, "fewer values than fields");
    }
    if (frame.array_mode && frame.position < frame.spec->least_array_length) {
        return fail(ReadErrorKind::WrongLength, "fewer values than the array form needs");
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].required && !(frame.seen & (std::uint64_t{1} << i))) {
            return fail_field(ReadErrorKind::MissingField, fields[i], "no value");
        }
    }
    if (frame.spec->finish != nullptr) {
        if (auto finished = frame.spec->finish(frame.target, std::move(frame.entries)); !finished) {
            error = std::move(finished.error());
            return false;
        }
    }
    return true;
}

bool RecordSink::end(JsonEventType type) {
    Frame& frame = frames_.back();
    switch (frame.kind) {
        case Frame::Kind::Skip:
            if (frame.skip.take(type)) {
                frames_.pop_back();
            }
            return true;
        case Frame::Kind::Collect:
            frame.builder.end();
            if (frame.builder.done()) {
                Json value = frame.builder.take();
                frames_.pop_back();
                Frame& owner = frames_.back();
                owner.entries.emplace_back(std::move(owner.unknown_key), std::move(value));
            }
            return true;
        case Frame::Kind::List:
            frames_.pop_back();
            if (frames_.empty()) {
                done_ = true;  // a list read on its own
            }
            return true;
        case Frame::Kind::Texts:
            frames_.pop_back();
            return true;
        case Frame::Kind::Record:
            break;
    }
    if (!finish_record(frame)) {
        return false;
    }
    frames_.pop_back();
    if (frames_.empty()) {
        done_ = true;
    }
    return true;
}

// Feeds the events of a generic value to `sink`, without recursion and with the nesting limit of
// the text path.
bool replay(const Json& root, RecordSink& sink) {
    struct Open {
        const Json* container;
        Json::const_iterator next;
    };
    std::vector<Open> open;
    std::string text;
    const Json* current = &root;
    while (true) {
        if (current != nullptr) {
            JsonEvent event;
            switch (current->type()) {
                case Json::value_t::null:
                    event.type = JsonEventType::Null;
                    break;
                case Json::value_t::boolean:
                    event.type = JsonEventType::Boolean;
                    event.boolean = current->get<bool>();
                    break;
                case Json::value_t::number_integer:
                    if (const auto v = current->get<std::int64_t>(); v >= 0) {
                        event.type = JsonEventType::Unsigned;
                        event.unsigned_value = static_cast<std::uint64_t>(v);
                    } else {
                        event.type = JsonEventType::Signed;
                        event.signed_value = v;
                    }
                    break;
                case Json::value_t::number_unsigned:
                    event.type = JsonEventType::Unsigned;
                    event.unsigned_value = current->get<std::uint64_t>();
                    break;
                case Json::value_t::number_float:
                    event.type = JsonEventType::Float;
                    event.float_value = current->get<double>();
                    break;
                case Json::value_t::string:
                    text = current->get_ref<const std::string&>();
                    event.type = JsonEventType::String;
                    event.text = &text;
                    break;
                case Json::value_t::array:
                case Json::value_t::object:
                    if (open.size() == vault::max_json_depth) {
                        return sink.fail(ReadErrorKind::TooDeep, too_deep_detail());
                    }
                    event.type = current->is_array() ? JsonEventType::StartArray
                                                     : JsonEventType::StartObject;
                    open.push_back({current, current->cbegin()});
                    break;
                case Json::value_t::binary:
                case Json::value_t::discarded:
                    return sink.fail(ReadErrorKind::WrongType, "binary");
            }
            if (!sink.on_json_event(event)) {
                return false;
            }
            current = nullptr;
        }
        if (open.empty()) {
            return true;
        }
        Open& top = open.back();
        if (top.next == top.container->cend()) {
            JsonEvent end{.type = top.container->is_array() ? JsonEventType::EndArray
                                                            : JsonEventType::EndObject};
            open.pop_back();
            if (!sink.on_json_event(end)) {
                return false;
            }
            continue;
        }
        const auto member = top.next++;
        if (top.container->is_object()) {
            text = member.key();
            JsonEvent key{.type = JsonEventType::Key, .text = &text};
            if (!sink.on_json_event(key)) {
                return false;
            }
        }
        current = &*member;
    }
}

// Builds the generic value of a text's events; the feed checks depth and trailing text.
class GenericSink final : public vault::JsonEventSink {
  public:
    bool on_json_event(JsonEvent& event) override {
        builder_.feed(event);
        return true;
    }
    Json take() { return builder_.take(); }

  private:
    ValueBuilder builder_;
};

}  // namespace

ReadError record_error(ReadErrorKind kind, std::string_view record, std::string_view detail) {
    std::string message(record);
    message += ": ";
    message += detail;
    return ReadError{kind, std::move(message), std::nullopt, std::nullopt};
}

namespace {

// Reads `text` whole into `sink`; `name` is the record's, for the messages.
std::expected<void, ReadError> read_into(std::string_view text, RecordSink& sink,
                                         std::string_view name, vault::JsonKeys keys) {
    switch (vault::read_json_events(text, sink, true, keys).end) {
        case JsonEnd::Complete:
        case JsonEnd::SinkStopped:
        case JsonEnd::Malformed:
            break;
        case JsonEnd::RepeatedKey:
            sink.fail(ReadErrorKind::DuplicateField, "a key given twice");
            break;
        case JsonEnd::TooDeep:
            sink.fail(ReadErrorKind::TooDeep, too_deep_detail());
            break;
        case JsonEnd::TrailingText:
            sink.error = record_error(ReadErrorKind::TrailingText, name, "text after the value");
            break;
    }
    if (sink.error || !sink.done()) {
        return std::unexpected(sink.error.value_or(
            record_error(ReadErrorKind::SyntaxError, name, "not well-formed JSON")));
    }
    return {};
}

}  // namespace

std::expected<void, ReadError> read_record_text(std::string_view text, const RecordSpec& spec,
                                                void* target) {
    RecordSink sink(spec, target);
    return read_into(text, sink, spec.name, spec.keys);
}

std::expected<void, ReadError> read_record_value(const Json& value, const RecordSpec& spec,
                                                 void* target) {
    RecordSink sink(spec, target);
    if (!replay(value, sink) || !sink.done()) {
        return std::unexpected(sink.error.value_or(
            record_error(ReadErrorKind::WrongType, spec.name, "expected an object")));
    }
    return {};
}

std::expected<void, ReadError> read_list_text(std::string_view text, const FieldSpec& list,
                                              void* target) {
    RecordSink sink(*list.record, target, &list);
    return read_into(text, sink, list.record->name, list.record->keys);
}

std::expected<Json, ReadError> parse_generic_json(std::string_view text) {
    constexpr std::string_view what = "a JSON value";
    GenericSink sink;
    const vault::JsonRead read = vault::read_json_events(text, sink);
    switch (read.end) {
        case JsonEnd::Complete:
            return sink.take();
        case JsonEnd::TooDeep:
            return std::unexpected(record_error(ReadErrorKind::TooDeep, what, too_deep_detail()));
        case JsonEnd::TrailingText:
            return std::unexpected(
                record_error(ReadErrorKind::TrailingText, what, "not one well-formed JSON value"));
        case JsonEnd::Malformed:
            if (read.fault != vault::JsonFault::ByteOrderMark) {
                return std::unexpected(record_error(ReadErrorKind::SyntaxError, what,
                                                    "not one well-formed JSON value"));
            }
            break;
        case JsonEnd::SinkStopped:
        case JsonEnd::RepeatedKey:  // not asked for: a later value replaces an earlier one
            break;
    }
    return std::unexpected(record_error(ReadErrorKind::SyntaxError, what, "not well-formed JSON"));
}

}  // namespace vorlamen::sync::detail
