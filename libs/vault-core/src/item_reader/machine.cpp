#include "machine.h"

#include <algorithm>
#include <string>

#include "json_feed.h"
#include "vault/base/encoding.h"

namespace vorlamen::vault::reader {

// --- the machine -------------------------------------------------------------------------------

void Machine::push(std::unique_ptr<Frame> frame, Event& opening) {
    stack_.push_back(std::move(frame));
    stack_.back()->on_event(*this, opening);
    if (pop_pending_) {
        pop_pending_ = false;
        stack_.pop_back();
    }
}

void Machine::fail(ReadErrorKind kind, std::string message) {
    if (!error_) {
        error_ = ReadError{kind, std::move(message), std::nullopt, std::nullopt};
    }
}

void Machine::fail(ReadError error) {
    if (!error_) {
        error_ = std::move(error);
    }
}

bool Machine::feed(Event& event) {
    if (error_) {
        return false;
    }
    if (stack_.empty()) {
        fail(ReadErrorKind::TrailingText, "text after the value");
        return false;
    }
    stack_.back()->on_event(*this, event);
    if (pop_pending_) {
        pop_pending_ = false;
        stack_.pop_back();
    }
    return !error_;
}

// --- tree source -------------------------------------------------------------------------------

namespace {

struct Level {
    JsonValue* container;
    std::size_t index;
};

// Emits one value; a container opens a level that the walk then works through.
void emit(JsonValue& value, Machine& machine, std::vector<Level>& levels) {
    Event event;
    switch (value.type()) {
        case JsonValue::Type::Null:
            event.type = EventType::Null;
            break;
        case JsonValue::Type::Boolean:
            event.type = EventType::Boolean;
            event.boolean = value.as_bool();
            break;
        case JsonValue::Type::Unsigned:
            event.type = EventType::Unsigned;
            event.unsigned_value = value.as_unsigned();
            break;
        case JsonValue::Type::Signed:
            event.type = EventType::Signed;
            event.signed_value = value.as_signed();
            break;
        case JsonValue::Type::Float:
            event.type = EventType::Float;
            event.float_value = value.as_float();
            break;
        case JsonValue::Type::String:
            event.type = EventType::String;
            event.text = &value.as_string();
            break;
        case JsonValue::Type::Array:
            event.type = EventType::StartArray;
            event.size = value.as_array().size();
            if (machine.feed(event)) {
                levels.push_back({&value, 0});
            }
            return;
        case JsonValue::Type::Object:
            event.type = EventType::StartObject;
            event.size = value.as_object().size();
            if (machine.feed(event)) {
                levels.push_back({&value, 0});
            }
            return;
    }
    machine.feed(event);
}

}  // namespace

void walk_tree(JsonValue&& value, Machine& machine) {
    std::vector<Level> levels;
    emit(value, machine, levels);
    while (!levels.empty() && !machine.failed()) {
        Level& level = levels.back();
        JsonValue& container = *level.container;
        if (container.type() == JsonValue::Type::Array) {
            JsonArray& array = container.as_array();
            if (level.index == array.size()) {
                levels.pop_back();
                Event end{.type = EventType::EndArray};
                machine.feed(end);
                continue;
            }
            JsonValue& element = array[level.index++];
            emit(element, machine, levels);
            continue;
        }
        JsonObject& object = container.as_object();
        if (level.index == object.size()) {
            levels.pop_back();
            Event end{.type = EventType::EndObject};
            machine.feed(end);
            continue;
        }
        JsonMember& member = object[level.index++];
        Event key{.type = EventType::Key, .text = &member.key};
        if (machine.feed(key)) {
            emit(member.value, machine, levels);
        }
    }
}

std::optional<ReadError> run_tree(std::unique_ptr<Frame> root, JsonValue&& value) {
    Machine machine(false);
    machine.push_root(std::move(root));
    walk_tree(std::move(value), machine);
    if (machine.failed()) {
        return machine.take_error();
    }
    return std::nullopt;
}

// --- text source -------------------------------------------------------------------------------

namespace {

// The message of a syntax fault; like every message, it quotes nothing of the text.
std::string_view syntax_message(JsonFault fault) {
    switch (fault) {
        case JsonFault::InvalidUtf8:
            return "invalid UTF-8 in a string";
        case JsonFault::ControlCharacter:
            return "an unescaped control character in a string";
        case JsonFault::Surrogate:
            return "an invalid escaped surrogate in a string";
        case JsonFault::InvalidString:
            return "an invalid string or escape";
        case JsonFault::EndOfText:
            return "the text ended before the value was complete";
        case JsonFault::NumberOverflow:
            return "a number beyond the range of a 64-bit float";
        case JsonFault::None:
        case JsonFault::ByteOrderMark:
        case JsonFault::Other:
            break;
    }
    return "malformed JSON";
}

// Hands the feed's events to the machine; every text becomes a secret string at once.
class TextSource {
  public:
    explicit TextSource(Machine& machine) noexcept : machine_(machine) {}

    bool on_json_event(JsonEvent& in) {
        Event event{.type = in.type,
                    .boolean = in.boolean,
                    .unsigned_value = in.unsigned_value,
                    .signed_value = in.signed_value,
                    .float_value = in.float_value};
        if (in.text == nullptr) {
            if (event.type == EventType::Signed && event.signed_value == 0) {
                event.type = EventType::Unsigned;
            }
            return machine_.feed(event);
        }
        SecretString text = take_secret_text(in);
        event.text = &text;
        return machine_.feed(event);
    }

  private:
    Machine& machine_;
};

// Line from 1; column: bytes from the line's start up to where reading stood.
void place(ReadError& error, std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    const std::string_view before = text.substr(0, offset);
    error.line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t line_start = before.rfind('\n');
    error.column = line_start == std::string_view::npos ? offset : offset - line_start - 1;
}

}  // namespace

std::optional<ReadError> run_text(std::unique_ptr<Frame> root, std::string_view text, bool whole,
                                  std::size_t* consumed) {
    Machine machine(true);
    machine.push_root(std::move(root));
    TextSource source(machine);
    const JsonRead read = json_feed::feed(text, source, whole);
    switch (read.end) {
        case JsonEnd::Complete:
        case JsonEnd::SinkStopped:
            break;
        case JsonEnd::TooDeep:
            machine.fail(ReadErrorKind::TooDeep,
                         "nesting deeper than " + std::to_string(max_json_depth) + " levels");
            break;
        case JsonEnd::TrailingText:
            machine.fail(ReadErrorKind::TrailingText, "text after the value");
            break;
        case JsonEnd::Malformed:
            machine.fail(ReadErrorKind::SyntaxError, std::string(syntax_message(read.fault)));
            break;
        case JsonEnd::RepeatedKey:  // not asked for: the item's own rules judge a repeat
            machine.fail(ReadErrorKind::DuplicateField, "a key given twice");
            break;
    }
    if (machine.failed() || !machine.finished()) {
        ReadError error = machine.failed() ? machine.take_error()
                                           : ReadError{ReadErrorKind::SyntaxError, "malformed JSON",
                                                       std::nullopt, std::nullopt};
        // Frames are released (their secrets wiped) before the error leaves.
        machine.clear();
        place(error, text, read.offset);
        return error;
    }
    if (consumed != nullptr) {
        *consumed = read.offset;
    }
    return std::nullopt;
}

// --- shared pieces -----------------------------------------------------------------------------

std::string_view found_name(const Event& event) noexcept {
    switch (event.type) {
        case EventType::Null:
            return "null";
        case EventType::Boolean:
            return "a boolean";
        case EventType::Unsigned:
        case EventType::Signed:
            return "an integer";
        case EventType::Float:
            return "a number with a fraction or an exponent";
        case EventType::String:
            return "a string";
        case EventType::Key:
            return "a key";
        case EventType::StartObject:
            return "an object";
        case EventType::StartArray:
            return "an array";
        case EventType::EndObject:
        case EventType::EndArray:
            return "the end of a value";
    }
    return "a value";
}

std::string quoted(std::string_view key) {
    std::string text;
    text.reserve(key.size() + 2);
    text.push_back('"');
    text.append(key);
    text.push_back('"');
    return text;
}

void fail_wrong_type(Machine& machine, const Event& event, std::string_view what,
                     std::string_view expected) {
    std::string message;
    if (!what.empty()) {
        message.append(what);
        message.append(": ");
    }
    message.append("found ");
    message.append(found_name(event));
    message.append(", expected ");
    message.append(expected);
    machine.fail(ReadErrorKind::WrongType, std::move(message));
}

bool take_text(Machine& machine, Event& event, std::string_view what, SecretString& out) {
    if (event.type != EventType::String) {
        fail_wrong_type(machine, event, quoted(what), "a string");
        return false;
    }
    out = std::move(*event.text);
    return true;
}

bool take_plain_text(Machine& machine, Event& event, std::string_view what, std::string& out) {
    if (event.type != EventType::String) {
        fail_wrong_type(machine, event, quoted(what), "a string");
        return false;
    }
    out.assign(event.text->view());
    return true;
}

bool take_bool(Machine& machine, const Event& event, std::string_view what, bool& out) {
    if (event.type != EventType::Boolean) {
        fail_wrong_type(machine, event, quoted(what), "true or false");
        return false;
    }
    out = event.boolean;
    return true;
}

bool take_signed(Machine& machine, const Event& event, std::string_view what, std::int64_t& out) {
    if (event.type == EventType::Signed) {
        out = event.signed_value;
        return true;
    }
    if (event.type == EventType::Unsigned) {
        if (event.unsigned_value >
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            machine.fail(
                ReadErrorKind::OutOfRange,
                quoted(what) + ": integer outside -9223372036854775808 to 9223372036854775807");
            return false;
        }
        out = static_cast<std::int64_t>(event.unsigned_value);
        return true;
    }
    fail_wrong_type(machine, event, quoted(what), "an integer");
    return false;
}

bool take_unsigned(Machine& machine, const Event& event, std::string_view what, std::uint64_t max,
                   std::uint64_t& out) {
    if (event.type == EventType::Unsigned && event.unsigned_value <= max) {
        out = event.unsigned_value;
        return true;
    }
    if (event.type == EventType::Unsigned || event.type == EventType::Signed) {
        machine.fail(ReadErrorKind::OutOfRange,
                     quoted(what) + ": integer outside 0 to " + std::to_string(max));
        return false;
    }
    fail_wrong_type(machine, event, quoted(what), "an integer");
    return false;
}

bool take_bytes(Machine& machine, Event& event, std::string_view what, SecretBytes& out) {
    if (event.type != EventType::String) {
        fail_wrong_type(machine, event, quoted(what), "a base64url string");
        return false;
    }
    auto decoded = decode_base64url_secret(event.text->view());
    // Only the decoded bytes remain: the text is wiped whether it decoded or not.
    event.text->clear();
    if (!decoded) {
        machine.fail(ReadErrorKind::BadTextForm,
                     quoted(what) + ": not a base64url text: " + decoded.error().text());
        return false;
    }
    out = std::move(*decoded);
    return true;
}

ReadError unlisted_name_error(std::string_view what, const std::string_view* names,
                              std::size_t name_count) {
    std::string message = "unlisted name for " + quoted(what) + "; expected one of ";
    for (std::size_t i = 0; i < name_count; ++i) {
        if (i > 0) {
            message.append(", ");
        }
        message.append(quoted(names[i]));
    }
    return ReadError{ReadErrorKind::UnlistedName, std::move(message), std::nullopt, std::nullopt};
}

namespace {

std::size_t find_name(const std::string_view* names, std::size_t count,
                      std::string_view name) noexcept {
    for (std::size_t i = 0; i < count; ++i) {
        if (names[i].size() == name.size() && names[i] == name) {
            return i;
        }
    }
    return count;
}

class SkipFrame final : public Frame {
  public:
    explicit SkipFrame(bool* was_empty_object) noexcept : was_empty_object_(was_empty_object) {}

    void on_event(Machine& machine, Event& event) override {
        if (++events_ == 1) {
            opened_object_ = event.type == EventType::StartObject;
        }
        if (!skip_.take(event.type)) {
            return;
        }
        if (was_empty_object_ != nullptr) {
            *was_empty_object_ = opened_object_ && events_ == 2;
        }
        machine.done();
    }

  private:
    bool* was_empty_object_;
    JsonSkip skip_;
    std::size_t events_ = 0;
    bool opened_object_ = false;
};

class CaptureFrame final : public Frame {
  public:
    explicit CaptureFrame(JsonValue& out) noexcept : out_(out) {}

    void on_event(Machine& machine, Event& event) override {
        JsonValue value;
        switch (event.type) {
            case EventType::Key:
                key_ = std::move(*event.text);
                return;
            case EventType::EndObject:
            case EventType::EndArray:
                open_.pop_back();
                if (open_.empty()) {
                    machine.done();
                }
                return;
            case EventType::Null:
                break;
            case EventType::Boolean:
                value = JsonValue(event.boolean);
                break;
            case EventType::Unsigned:
                value = JsonValue(event.unsigned_value);
                break;
            case EventType::Signed:
                value = JsonValue(event.signed_value);
                break;
            case EventType::Float:
                value = JsonValue(event.float_value);
                break;
            case EventType::String:
                value = JsonValue(std::move(*event.text));
                break;
            case EventType::StartObject:
                value = JsonValue(JsonObject{});
                break;
            case EventType::StartArray:
                value = JsonValue(JsonArray{});
                break;
        }
        JsonValue* placed = place(std::move(value));
        if (event.is_start()) {
            open_.push_back(placed);
        } else if (open_.empty()) {
            machine.done();
        }
    }

  private:
    JsonValue* place(JsonValue&& value) {
        if (open_.empty()) {
            out_ = std::move(value);
            return &out_;
        }
        JsonValue& container = *open_.back();
        if (container.type() == JsonValue::Type::Array) {
            JsonArray& array = container.as_array();
            array.push_back(std::move(value));
            return &array.back();
        }
        JsonObject& object = container.as_object();
        object.push_back(JsonMember{std::move(key_), std::move(value)});
        return &object.back().value;
    }

    JsonValue& out_;
    // The containers being filled, outermost first. Only the innermost grows, so the pointers to
    // it and to its ancestors stay valid.
    std::vector<JsonValue*> open_;
    SecretString key_;
};

class TextListFrame final : public Frame {
  public:
    TextListFrame(std::vector<SecretString>& out, std::string_view what) noexcept
        : out_(out), what_(what) {}

    void on_event(Machine& machine, Event& event) override {
        if (!started_) {
            started_ = true;
            if (event.type != EventType::StartArray) {
                fail_wrong_type(machine, event, quoted(what_), "a list");
            }
            return;
        }
        if (event.type == EventType::EndArray) {
            out_ = std::move(items_);
            machine.done();
            return;
        }
        if (event.type != EventType::String) {
            fail_wrong_type(machine, event, "an element of " + quoted(what_), "a string");
            return;
        }
        items_.push_back(std::move(*event.text));
    }

  private:
    std::vector<SecretString>& out_;
    std::vector<SecretString> items_;
    std::string_view what_;
    bool started_ = false;
};

class EnumObjectFrame final : public Frame {
  public:
    EnumObjectFrame(std::uint8_t& out, const std::string_view* names, std::size_t name_count,
                    bool empty_object_too, std::string_view what) noexcept
        : out_(out),
          names_(names),
          name_count_(name_count),
          empty_object_too_(empty_object_too),
          what_(what) {}

    void on_event(Machine& machine, Event& event) override {
        switch (state_) {
            case State::Start:
                state_ = State::Key;
                return;
            case State::Key:
                if (event.type == EventType::EndObject) {
                    finish(machine);
                    return;
                }
                if (entries_ > 0) {
                    fail_shape(machine);
                    return;
                }
                ++entries_;
                name_ = std::move(*event.text);
                state_ = State::Value;
                return;
            case State::Value:
                state_ = State::Key;
                found_ = found_name(event);
                value_ok_ = event.type == EventType::Null;
                if (event.is_start()) {
                    machine.push(make_skip_frame(&entry_empty_object_), event);
                }
                return;
        }
    }

  private:
    enum class State : std::uint8_t { Start, Key, Value };

    void fail_shape(Machine& machine) {
        machine.fail(ReadErrorKind::WrongShape,
                     quoted(what_) + ": expected a name or an object of exactly one entry");
    }

    void finish(Machine& machine) {
        if (entries_ != 1) {
            fail_shape(machine);
            return;
        }
        const std::size_t index = find_name(names_, name_count_, name_.view());
        if (index == name_count_) {
            machine.fail(unlisted_name_error(what_, names_, name_count_));
            return;
        }
        if (!value_ok_ && !(empty_object_too_ && entry_empty_object_)) {
            std::string message = quoted(what_) + ": the entry's value: found ";
            message.append(found_);
            message.append(empty_object_too_ ? ", expected null or an empty object"
                                             : ", expected null");
            machine.fail(ReadErrorKind::WrongType, std::move(message));
            return;
        }
        out_ = static_cast<std::uint8_t>(index);
        machine.done();
    }

    std::uint8_t& out_;
    const std::string_view* names_;
    std::size_t name_count_;
    bool empty_object_too_;
    std::string_view what_;
    State state_ = State::Start;
    std::size_t entries_ = 0;
    SecretString name_;
    std::string_view found_;
    bool value_ok_ = false;
    bool entry_empty_object_ = false;
};

}  // namespace

std::unique_ptr<Frame> make_skip_frame(bool* was_empty_object) {
    return std::make_unique<SkipFrame>(was_empty_object);
}

std::unique_ptr<Frame> make_capture_frame(JsonValue& out) {
    return std::make_unique<CaptureFrame>(out);
}

std::unique_ptr<Frame> make_text_list_frame(std::vector<SecretString>& out, std::string_view what) {
    return std::make_unique<TextListFrame>(out, what);
}

std::unique_ptr<Frame> make_enum_object_frame(std::uint8_t& out, const std::string_view* names,
                                              std::size_t name_count, bool empty_object_too,
                                              std::string_view what) {
    return std::make_unique<EnumObjectFrame>(out, names, name_count, empty_object_too, what);
}

bool take_enum(Machine& machine, Event& event, std::string_view what, const std::string_view* names,
               std::size_t name_count, bool empty_object_too, std::uint8_t& out) {
    if (event.type == EventType::String) {
        const std::size_t index = find_name(names, name_count, event.text->view());
        if (index == name_count) {
            machine.fail(unlisted_name_error(what, names, name_count));
            return false;
        }
        out = static_cast<std::uint8_t>(index);
        return true;
    }
    if (event.type == EventType::StartObject) {
        machine.push(make_enum_object_frame(out, names, name_count, empty_object_too, what), event);
        return true;
    }
    fail_wrong_type(machine, event, quoted(what), "a name");
    return false;
}

// --- records -----------------------------------------------------------------------------------

void RecordFrame::on_event(Machine& machine, Event& event) {
    switch (state_) {
        case State::Start:
            if (event.type == EventType::StartObject) {
                state_ = State::Key;
            } else if (event.type == EventType::StartArray) {
                state_ = State::Array;
                array_size_ = event.size;
            } else {
                fail_wrong_type(machine, event, "", record_);
            }
            return;
        case State::Key: {
            if (event.type == EventType::EndObject) {
                close(machine, false);
                return;
            }
            const std::string_view name = event.text->view();
            field_ = key_count_;
            for (std::size_t i = 0; i < key_count_; ++i) {
                if (keys_[i].size() == name.size() && keys_[i] == name) {
                    field_ = i;
                    break;
                }
            }
            if (field_ == key_count_) {
                state_ = State::Skip;
                return;
            }
            if (seen(field_)) {
                std::string message = "duplicate field " + quoted(keys_[field_]) + " in ";
                message.append(record_);
                machine.fail(ReadErrorKind::DuplicateField, std::move(message));
                return;
            }
            seen_ |= 1U << field_;
            state_ = State::Value;
            return;
        }
        case State::Value:
            state_ = State::Key;
            read_field(machine, field_, event);
            return;
        case State::Skip:
            state_ = State::Key;
            if (event.is_start()) {
                machine.push(make_skip_frame(), event);
            }
            return;
        case State::Array:
            if (event.type == EventType::EndArray) {
                close(machine, true);
                return;
            }
            if (field_ == key_count_) {
                fail_surplus(machine);
                return;
            }
            seen_ |= 1U << field_;
            read_field(machine, field_++, event);
            return;
    }
}

void RecordFrame::fail_surplus(Machine& machine) {
    if (machine.text_path()) {
        std::string message = "text after the last field of ";
        message.append(record_);
        machine.fail(ReadErrorKind::TrailingText, std::move(message));
        return;
    }
    std::string message = "an array of ";
    message.append(array_size_ == unknown_size ? "more than " + std::to_string(key_count_)
                                               : std::to_string(array_size_));
    message.append(" values for ");
    message.append(record_);
    message.append(" of " + std::to_string(key_count_) + " fields");
    machine.fail(ReadErrorKind::WrongLength, std::move(message));
}

void RecordFrame::close(Machine& machine, bool array_form) {
    for (std::size_t i = 0; i < key_count_; ++i) {
        if (((required_ >> i) & 1U) == 0 || seen(i)) {
            continue;
        }
        std::string message;
        if (array_form) {
            message = "the array form of ";
            message.append(record_);
            message.append(" ends before position " + std::to_string(i) + " (" + quoted(keys_[i]) +
                           ") of its " + std::to_string(key_count_) + " fields");
            machine.fail(ReadErrorKind::WrongLength, std::move(message));
        } else {
            message = "missing field " + quoted(keys_[i]) + " in ";
            message.append(record_);
            machine.fail(ReadErrorKind::MissingField, std::move(message));
        }
        return;
    }
    finish(machine);
    if (!machine.failed()) {
        machine.done();
    }
}

}  // namespace vorlamen::vault::reader
