/*
 * Reads JSON into C++ records described by field tables, without recursing on nested input. Events
 * come from the nlohmann SAX parser, or from `replay` when the value is already in memory, and
 * drive RecordSax, which keeps one frame for each open record or list. A key or an array position
 * picks the field, a scalar or container fills it, and closing a record checks what is missing.
 * Unlisted values are skipped, or collected by ValueBuilder and handed to the record's `finish`
 * hook. parse_generic_json uses the same builder to keep a whole value under the same depth limit.
 */
#include "record_reader.h"

#include <sodium.h>

#include <limits>
#include <memory>

#include "vault/base/encoding.h"
#include "vault/item_reader/uuid_text.h"

namespace vorlamen::sync::detail {
namespace {

using vault::ReadError;
using vault::ReadErrorKind;
using Json = nlohmann::ordered_json;

// The nlohmann parser silently skips a UTF-8 byte order mark, so the text readers have to test for
// it themselves to refuse it.
bool starts_with_bom(std::string_view text) {
    return text.starts_with("\xEF\xBB\xBF");
}

// Builds a generic value from SAX events without recursion. Pointers into the tree stay valid:
// only the innermost open container grows, and the root lives on the heap, so the builder itself
// may move.
class ValueBuilder {
  public:
    // True once the root is complete: at once for a scalar root, or when the outermost container
    // closes. Before that, `take` would hand out a partial tree.
    bool done() const noexcept { return done_; }
    Json take() { return std::move(*root_); }

    // Inside an object the value goes to the slot that the last `key` call prepared, so `key` must
    // come before each member's value. An array needs no such step.
    void value(Json&& v) {
        if (open_.empty()) {
            *root_ = std::move(v);
            done_ = true;
            return;
        }
        Json& top = *open_.back();
        if (top.is_array()) {
            top.push_back(std::move(v));
        } else {
            *slot_ = std::move(v);
        }
    }
    // Puts the empty container in its final place first and then remembers its address, so later
    // children are added directly in the tree and nothing is moved when it closes.
    void start(Json&& container) {
        Json* placed = nullptr;
        if (open_.empty()) {
            *root_ = std::move(container);
            placed = root_.get();
        } else if (Json& top = *open_.back(); top.is_array()) {
            top.push_back(std::move(container));
            placed = &top.back();
        } else {
            *slot_ = std::move(container);
            placed = slot_;
        }
        open_.push_back(placed);
    }
    // Looking up the key creates the member, or finds it if the key was already there. For
    // {"a":1,"a":2} both calls yield the same slot and 2 remains.
    void key(const std::string& k) { slot_ = &(*open_.back())[k]; }
    void end() {
        open_.pop_back();
        if (open_.empty()) {
            done_ = true;
        }
    }

  private:
    // Held by pointer so that moving the builder, as happens when a Frame is moved within its
    // vector, leaves the addresses in `open_` valid.
    std::unique_ptr<Json> root_ = std::make_unique<Json>();
    std::vector<Json*> open_;
    Json* slot_ = nullptr;
    bool done_ = false;
};

// What a reader does with the values of one open array or object.
struct Frame {
    // Record fills fields from a table, List makes a record for each element, Skip drops an
    // unlisted value, and Collect keeps one for the `finish` hook.
    enum class Kind : std::uint8_t { Record, List, Skip, Collect };
    Kind kind = Kind::Record;
    const RecordSpec* spec = nullptr;
    void* target = nullptr;
    bool array_mode = false;
    std::size_t position = 0;            // array mode: the next field
    // Fields are numbered by their place in the spec, so a spec can have at most 64 of them; a
    // shift by 64 or more would be undefined. With fields 0 and 2 read, the value is binary 101.
    std::uint64_t seen = 0;              // one bit per field
    const FieldSpec* pending = nullptr;  // object mode: the field of the value that follows
    bool unknown_pending = false;        // object mode: the value that follows is not listed
    std::string unknown_key;
    // The unlisted members gathered so far, in the order they were read; `finish_record` passes
    // them on.
    SetAside entries;
    const FieldSpec* list = nullptr;  // List: the list field; `target` is the record holding it
    std::size_t skip_depth = 0;       // Skip
    ValueBuilder builder;             // Collect
};

// Supplies the end of an "expected ..." message. The wording depends on the field's type alone,
// not on the value that was found.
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
    }
    return "a value";
}

// The SAX handler that reads one record table. Every callback returns false at the first fault,
// which stops the parser; `error` then says why.
class RecordSax {
  public:
    // With `top_list`, the value read is a list of `spec` records instead of one record.
    RecordSax(const RecordSpec& spec, void* target, const FieldSpec* top_list = nullptr)
        : top_spec_(spec), top_target_(target), top_list_(top_list) {}

    // Holds the first fault. The callbacks stop the parse as they set it, so the entry functions
    // can return it unchanged.
    std::optional<ReadError> error;
    bool done() const noexcept { return done_; }

    bool null() { return scalar(Scalar::Null); }
    bool boolean(bool v) {
        bool_ = v;
        return scalar(Scalar::Bool);
    }
    // Non-negative values take the unsigned path, so number fields need only one form. This
    // matters for replayed values: a Json built from a signed 7 arrives here, yet still fits a U32
    // field.
    bool number_integer(std::int64_t v) {
        if (v >= 0) {
            return number_unsigned(static_cast<std::uint64_t>(v));
        }
        int_ = v;
        return scalar(Scalar::Negative);
    }
    bool number_unsigned(std::uint64_t v) {
        uint_ = v;
        return scalar(Scalar::Unsigned);
    }
    bool number_float(double v, const std::string&) {
        float_ = v;
        return scalar(Scalar::Float);
    }
    // The buffer belongs to the event source and is lent for this one call. `string_` is cleared
    // afterwards so that no later event can reach it; the handlers may move from it or overwrite
    // it meanwhile.
    bool string(std::string& v) {
        string_ = &v;
        const bool ok = scalar(Scalar::String);
        string_ = nullptr;
        return ok;
    }
    // JSON text has no binary values; one can only come from a replayed Json.
    bool binary(std::vector<std::uint8_t>&) { return fail(ReadErrorKind::WrongType, "binary"); }
    bool start_object(std::size_t) { return start(false); }
    bool start_array(std::size_t) { return start(true); }
    bool end_object() { return end(); }
    bool end_array() { return end(); }
    bool key(std::string& k);
    // The parser also reports leftover input this way. If the value was already complete, as in
    // `{} x`, the fault is trailing text rather than bad syntax. An error that is already set is
    // kept.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        if (!error) {
            error = record_error(done_ ? ReadErrorKind::TrailingText : ReadErrorKind::SyntaxError,
                                 top_spec_.name,
                                 done_ ? "text after the value" : "not well-formed JSON");
        }
        return false;
    }

  private:
    enum class Scalar : std::uint8_t { Null, Bool, Negative, Unsigned, Float, String };

    // Names the innermost record in the message. Skip and Collect frames have no spec, so a fault
    // inside them is reported under the top record's name.
    bool fail(ReadErrorKind kind, std::string_view detail) {
        const std::string_view name = frames_.empty() || frames_.back().spec == nullptr
                                          ? top_spec_.name
                                          : frames_.back().spec->name;
        error = record_error(kind, name, detail);
        return false;
    }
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
    bool scalar(Scalar kind);
    bool assign(const FieldSpec& f, Frame& frame, Scalar kind);
    bool start(bool array);
    bool end();
    bool finish_record(Frame& frame);
    bool push_record(const RecordSpec& spec, void* target, bool array);

    const RecordSpec& top_spec_;
    void* top_target_;
    const FieldSpec* top_list_;
    // The innermost container is last. Pushing may move the frames, so a Frame reference must not
    // be used after a push; it has to be fetched again with back().
    std::vector<Frame> frames_;
    // Counts all open containers, also those inside skipped or collected values, which don't get a
    // frame of their own.
    std::size_t depth_ = 0;
    bool done_ = false;

    // The scalar callbacks park their value in one of these members and pass on only its kind;
    // `scalar` and `assign` then read the member that matches.
    bool bool_ = false;
    std::int64_t int_ = 0;
    std::uint64_t uint_ = 0;
    double float_ = 0;
    std::string* string_ = nullptr;
};

// Chooses where the next value goes. Names are compared one by one, and a listed field is marked
// as seen here, before its value arrives. An unlisted name sets `unknown_pending` instead and
// isn't an error.
bool RecordSax::key(std::string& k) {
    Frame& frame = frames_.back();
    switch (frame.kind) {
        case Frame::Kind::Skip:
            return true;
        case Frame::Kind::Collect:
            frame.builder.key(k);
            return true;
        case Frame::Kind::List:
            return fail(ReadErrorKind::SyntaxError, "a key in a list");
        case Frame::Kind::Record:
            break;
    }
    const auto& fields = frame.spec->fields;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].key == k) {
            // The bit is already set if the same name came earlier in this object, so {"id":...,
            // "id":...} fails at the second key, before its value is read.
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
    // The name is copied only if a `finish` hook will receive it; otherwise the value is dropped
    // and the name isn't needed.
    if (frame.spec->finish != nullptr) {
        frame.unknown_key = k;
    }
    return true;
}

const FieldSpec* RecordSax::slot(Frame& frame, bool& known) {
    known = true;
    if (!frame.array_mode) {
        known = !frame.unknown_pending;
        return frame.pending;
    }
    const auto& fields = frame.spec->fields;
    // An array with more values than the spec has fields gets nullptr, which both callers turn
    // into a WrongLength error.
    if (frame.position >= fields.size()) {
        return nullptr;
    }
    // Array mode has no keys, so taking a position is what marks the field as seen. After two
    // values of a three-field record, `position` is 2 and `seen` is binary 011.
    frame.seen |= std::uint64_t{1} << frame.position;
    return &fields[frame.position++];
}

// Routes a scalar by the innermost frame. A scalar at the top is refused, since the reader wants a
// record or a list there.
bool RecordSax::scalar(Scalar kind) {
    if (frames_.empty()) {
        return fail(ReadErrorKind::WrongType, "expected an object");
    }
    Frame& frame = frames_.back();
    switch (frame.kind) {
        case Frame::Kind::Skip:
            return true;
        case Frame::Kind::Collect:
            switch (kind) {
                case Scalar::Null:
                    frame.builder.value(Json(nullptr));
                    break;
                case Scalar::Bool:
                    frame.builder.value(Json(bool_));
                    break;
                case Scalar::Negative:
                    frame.builder.value(Json(int_));
                    break;
                case Scalar::Unsigned:
                    frame.builder.value(Json(uint_));
                    break;
                case Scalar::Float:
                    frame.builder.value(Json(float_));
                    break;
                case Scalar::String:
                    frame.builder.value(Json(std::move(*string_)));
                    break;
            }
            return true;
        case Frame::Kind::List:
            return fail(ReadErrorKind::WrongType, "a list element that is not a record");
        case Frame::Kind::Record:
            break;
    }
    bool known = true;
    const FieldSpec* f = slot(frame, known);
    if (f == nullptr) {
        if (frame.array_mode) {
            return fail(ReadErrorKind::WrongLength, "more values than fields");
        }
        // A lone scalar is collected through a short-lived Collect frame: the nested call lands in
        // the Collect branch above and stores the parked value. The push may move the frames,
        // which is why the owner is fetched again with back() instead of through `frame`.
        if (frame.spec->finish != nullptr) {
            Frame collect;
            collect.kind = Frame::Kind::Collect;
            frames_.push_back(std::move(collect));
            scalar(kind);
            Frame done = std::move(frames_.back());
            frames_.pop_back();
            frames_.back().entries.emplace_back(std::move(frames_.back().unknown_key),
                                                done.builder.take());
        }
        return true;
    }
    return assign(*f, frame, kind);
}

// Converts the parked value to the field's type and writes it through `member`. The casts rely on
// the spec: its `target` function must return a pointer to exactly the C++ type that belongs to
// the field's type.
bool RecordSax::assign(const FieldSpec& f, Frame& frame, Scalar kind) {
    // A list's or an optional record's target makes a new element: never for a scalar.
    const bool makes_element = f.type == FieldType::RecordList || f.type == FieldType::OptRecord;
    void* member = makes_element ? nullptr : f.target(frame.target);
    // A permitted null leaves the member as the caller had it. The field still counts as seen, but
    // that can't satisfy a required field, because null is refused for those.
    if (kind == Scalar::Null) {
        if (f.required || f.null_refused) {
            return fail_field(ReadErrorKind::WrongType, f, "null");
        }
        return true;  // absent
    }
    // A kind that doesn't fit breaks out of the switch to the common "expected ..." error at the
    // end; each accepted value returns from inside it.
    switch (f.type) {
        case FieldType::Text:
        case FieldType::OptText:
            if (kind != Scalar::String) {
                break;
            }
            if (f.type == FieldType::Text) {
                *static_cast<std::string*>(member) = std::move(*string_);
            } else {
                *static_cast<std::optional<std::string>*>(member) = std::move(*string_);
            }
            return true;
        case FieldType::SecretText:
            if (kind != Scalar::String) {
                break;
            }
            *static_cast<vault::SecretString*>(member) = vault::SecretString(*string_);
            // The parser reuses this buffer; leave no copy of the secret in it.
            sodium_memzero(string_->data(), string_->size());
            return true;
        case FieldType::Bytes: {
            if (kind != Scalar::String) {
                break;
            }
            auto bytes = vault::decode_base64url(*string_);
            if (!bytes) {
                return fail_field(ReadErrorKind::BadTextForm, f, "not base64url");
            }
            *static_cast<vault::Bytes*>(member) = std::move(*bytes);
            return true;
        }
        case FieldType::Uuid:
        case FieldType::OptUuid: {
            if (kind != Scalar::String) {
                break;
            }
            auto id = vault::parse_uuid_text(*string_);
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
            // A negative integer is the right type with a bad value, hence OutOfRange. Floats,
            // including 1.0 and whole numbers too large for 64 bits, which the parser delivers as
            // floats, get WrongType instead.
            if (kind == Scalar::Negative) {
                return fail_field(ReadErrorKind::OutOfRange, f, "a negative number");
            }
            if (kind != Scalar::Unsigned) {
                break;
            }
            if (f.type == FieldType::U32) {
                // Tested before the cast, which would otherwise wrap: 4294967296 would be stored
                // as 0.
                if (uint_ > std::numeric_limits<std::uint32_t>::max()) {
                    return fail_field(ReadErrorKind::OutOfRange, f, "a number above 4294967295");
                }
                *static_cast<std::uint32_t*>(member) = static_cast<std::uint32_t>(uint_);
            } else if (f.type == FieldType::U64) {
                *static_cast<std::uint64_t*>(member) = uint_;
            } else {
                *static_cast<std::optional<std::uint64_t>*>(member) = uint_;
            }
            return true;
        case FieldType::Bool:
            if (kind != Scalar::Bool) {
                break;
            }
            *static_cast<bool*>(member) = bool_;
            return true;
        case FieldType::OptBool:
            if (kind != Scalar::Bool) {
                break;
            }
            *static_cast<std::optional<bool>*>(member) = bool_;
            return true;
        case FieldType::Record:
        case FieldType::RecordList:
        case FieldType::OptRecord:
            break;
    }
    std::string what = "expected ";
    what += type_name(f.type);
    return fail_field(ReadErrorKind::WrongType, f, what);
}

// Opens a frame for a record whose memory is owned elsewhere; `target` has to stay valid until the
// frame is popped.
bool RecordSax::push_record(const RecordSpec& spec, void* target, bool array) {
    if (array && spec.array_form == ArrayForm::Never) {
        // Set directly rather than through `fail`, which would name the enclosing record, as the
        // new one has no frame yet.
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

// Handles the opening of an object or array. It either pushes a frame for the new container or,
// within Skip and Collect, only notes another level in the current frame.
bool RecordSax::start(bool array) {
    // Counted before anything else, so the limit also covers values that are skipped or collected.
    // `end` takes the level back.
    if (++depth_ > max_api_json_depth) {
        return fail(ReadErrorKind::TooDeep, "more than 127 nested levels");
    }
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
            ++frame.skip_depth;
            return true;
        case Frame::Kind::Collect:
            frame.builder.start(array ? Json::array() : Json::object());
            return true;
        case Frame::Kind::List: {
            // Asks the list field for a new element and reads the record straight into it. The
            // address is needed only while this element is open, and the next element isn't made
            // until it has closed.
            void* element = frame.list->target(frame.target);
            return push_record(*frame.list->record, element, array);
        }
        case Frame::Kind::Record:
            break;
    }
    bool known = true;
    const FieldSpec* f = slot(frame, known);
    if (f == nullptr) {
        if (frame.array_mode) {
            return fail(ReadErrorKind::WrongLength, "more values than fields");
        }
        // The unlisted container gets one frame for its whole content. Skip starts at depth 1 for
        // the container itself: for [[1],{}] the depth goes 1, 2, 1, 2, 1, 0, and at 0 the frame
        // is popped.
        Frame other;
        if (frame.spec->finish != nullptr) {
            other.kind = Frame::Kind::Collect;
            other.builder.start(array ? Json::array() : Json::object());
        } else {
            other.kind = Frame::Kind::Skip;
            other.skip_depth = 1;
        }
        frames_.push_back(std::move(other));
        return true;
    }
    if (f->type == FieldType::Record || f->type == FieldType::OptRecord) {
        return push_record(*f->record, f->target(frame.target), array);
    }
    // The list frame keeps the holding record's target and spec: the target is what the list field
    // adds elements to, and the spec gives errors their record name. An object in place of the
    // array falls through to the type error.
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

// Runs when a record closes. Length comes first, then required fields, then the hook, so `finish`
// sees a target whose required fields have all been read.
bool RecordSax::finish_record(Frame& frame) {
    const auto& fields = frame.spec->fields;
    if (frame.array_mode && frame.spec->array_form == ArrayForm::Exact &&
        frame.position != fields.size()) {
        return fail(ReadErrorKind::WrongLength, "fewer values than fields");
    }
    // Forms other than Exact may stop early, but not below this length. With five fields and a
    // least length of 3, two values fail here, while four pass if the fifth field isn't required.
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

// Closes the innermost container and undoes what `start` did for it. Reading is done once the last
// frame is gone.
bool RecordSax::end() {
    --depth_;
    Frame& frame = frames_.back();
    switch (frame.kind) {
        case Frame::Kind::Skip:
            if (--frame.skip_depth == 0) {
                frames_.pop_back();
            }
            return true;
        case Frame::Kind::Collect:
            frame.builder.end();
            if (frame.builder.done()) {
                // The value is taken out before the pop, because the builder lives in the frame.
                // The frame below is the record that met the unlisted key, as Collect frames are
                // pushed only on top of a record.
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
        case Frame::Kind::Record:
            break;
    }
    // Must run before the pop: `fail` reads the record's name from the last frame.
    if (!finish_record(frame)) {
        return false;
    }
    frames_.pop_back();
    if (frames_.empty()) {
        done_ = true;
    }
    return true;
}

// Emits the SAX events of a generic value, without recursion.
template <class Sax>
bool replay(const Json& root, Sax& sax) {
    // A cursor into a container that is still being walked. It points into `root`, which must stay
    // unchanged until the replay ends.
    struct Open {
        const Json* container;
        Json::const_iterator next;
    };
    std::vector<Open> open;
    std::string text;
    const Json* current = &root;
    // Each round first emits `current` if there is one, then moves on in the innermost open
    // container. For {"a":[1]} the events are start_object, key, start_array, the number,
    // end_array, end_object.
    while (true) {
        if (current != nullptr) {
            bool ok = true;
            switch (current->type()) {
                case Json::value_t::null:
                    ok = sax.null();
                    break;
                case Json::value_t::boolean:
                    ok = sax.boolean(current->get<bool>());
                    break;
                case Json::value_t::number_integer:
                    ok = sax.number_integer(current->get<std::int64_t>());
                    break;
                case Json::value_t::number_unsigned:
                    ok = sax.number_unsigned(current->get<std::uint64_t>());
                    break;
                case Json::value_t::number_float:
                    ok = sax.number_float(current->get<double>(), text);
                    break;
                case Json::value_t::string:
                    // Handlers may move from or overwrite the string they get, so they are given
                    // this copy and the const source keeps its text.
                    text = current->get_ref<const std::string&>();
                    ok = sax.string(text);
                    break;
                case Json::value_t::array:
                    ok = sax.start_array(current->size());
                    open.push_back({current, current->cbegin()});
                    break;
                case Json::value_t::object:
                    ok = sax.start_object(current->size());
                    open.push_back({current, current->cbegin()});
                    break;
                case Json::value_t::binary:
                case Json::value_t::discarded: {
                    std::vector<std::uint8_t> none;
                    ok = sax.binary(none);
                    break;
                }
            }
            if (!ok) {
                return false;
            }
            current = nullptr;
        }
        // Nothing is open after a scalar root or after the outermost container has closed, so the
        // walk is complete.
        if (open.empty()) {
            return true;
        }
        Open& top = open.back();
        if (top.next == top.container->cend()) {
            const bool ok = top.container->is_array() ? sax.end_array() : sax.end_object();
            open.pop_back();
            if (!ok) {
                return false;
            }
            continue;
        }
        // The cursor moves past the member before it is visited. When a nested container has
        // closed, the parent then goes on with the next member instead of repeating this one.
        const auto member = top.next++;
        if (top.container->is_object()) {
            text = member.key();
            if (!sax.key(text)) {
                return false;
            }
        }
        current = &*member;
    }
}

// The SAX handler of a generic value: depth and trailing text checked, values kept.
class GenericSax {
  public:
    std::optional<ReadError> error;

    bool null() { return put(Json(nullptr)); }
    bool boolean(bool v) { return put(Json(v)); }
    // Numbers keep the kind they arrive with; unlike in RecordSax there is no field type to fit
    // them to.
    bool number_integer(std::int64_t v) { return put(Json(v)); }
    bool number_unsigned(std::uint64_t v) { return put(Json(v)); }
    bool number_float(double v, const std::string&) { return put(Json(v)); }
    bool string(std::string& v) { return put(Json(std::move(v))); }
    // Sets no error, so parse_generic_json would report its default syntax error.
    bool binary(std::vector<std::uint8_t>&) { return false; }
    bool start_object(std::size_t) { return start(Json::object()); }
    bool start_array(std::size_t) { return start(Json::array()); }
    bool key(std::string& k) {
        builder_.key(k);
        return true;
    }
    bool end_object() { return end(); }
    bool end_array() { return end(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        // The builder's state tells the cases apart: once the root is complete, whatever follows
        // it is trailing text.
        error =
            record_error(builder_.done() ? ReadErrorKind::TrailingText : ReadErrorKind::SyntaxError,
                         "a JSON value", "not one well-formed JSON value");
        return false;
    }
    Json take() { return builder_.take(); }

  private:
    bool put(Json&& v) {
        builder_.value(std::move(v));
        return true;
    }
    bool start(Json&& container) {
        // Tested before the builder opens the container, so the tree never grows deeper than the
        // limit.
        if (++depth_ > max_api_json_depth) {
            error =
                record_error(ReadErrorKind::TooDeep, "a JSON value", "more than 127 nested levels");
            return false;
        }
        builder_.start(std::move(container));
        return true;
    }
    bool end() {
        --depth_;
        builder_.end();
        return true;
    }

    ValueBuilder builder_;
    std::size_t depth_ = 0;
};

}  // namespace

// Joins the record name and the detail, so "item" and "no value for `id`" give "item: no value for
// `id`". The last two members of the error stay empty.
ReadError record_error(ReadErrorKind kind, std::string_view record, std::string_view detail) {
    std::string message(record);
    message += ": ";
    message += detail;
    return ReadError{kind, std::move(message), std::nullopt, std::nullopt};
}

// Reads one record from text. `target` must point to the type that the spec's `target` functions
// expect, as the void pointer can't be checked. Fields are written as they are read, so after an
// error the target may be partly filled and shouldn't be used as a result.
std::expected<void, ReadError> read_record_text(std::string_view text, const RecordSpec& spec,
                                                void* target) {
    if (starts_with_bom(text)) {
        return std::unexpected(
            record_error(ReadErrorKind::SyntaxError, spec.name, "not well-formed JSON"));
    }
    RecordSax sax(spec, target);
    const bool ok = Json::sax_parse(text.begin(), text.end(), &sax);
    // Both tests are needed for success: the parser accepted the text, and the handler saw its
    // record close. The fallback error covers a failure that left none in the handler.
    if (!ok || !sax.done()) {
        return std::unexpected(sax.error.value_or(
            record_error(ReadErrorKind::SyntaxError, spec.name, "not well-formed JSON")));
    }
    return {};
}

// Same rules as for text, but fed from a value already in memory, for instance one that was set
// aside for a `finish` hook. The value isn't changed.
std::expected<void, ReadError> read_record_value(const Json& value, const RecordSpec& spec,
                                                 void* target) {
    RecordSax sax(spec, target);
    if (!replay(value, sax) || !sax.done()) {
        return std::unexpected(sax.error.value_or(
            record_error(ReadErrorKind::WrongType, spec.name, "expected an object")));
    }
    return {};
}

// Reads a top-level array of records. `target` is the object holding the list, and the list
// field's `target` function is called on it for each element. An empty array succeeds and adds
// nothing.
std::expected<void, ReadError> read_list_text(std::string_view text, const FieldSpec& list,
                                              void* target) {
    if (starts_with_bom(text)) {
        return std::unexpected(
            record_error(ReadErrorKind::SyntaxError, list.record->name, "not well-formed JSON"));
    }
    RecordSax sax(*list.record, target, &list);
    const bool ok = Json::sax_parse(text.begin(), text.end(), &sax);
    if (!ok || !sax.done()) {
        return std::unexpected(sax.error.value_or(
            record_error(ReadErrorKind::SyntaxError, list.record->name, "not well-formed JSON")));
    }
    return {};
}

// Accepts any single JSON value, a bare scalar included, and keeps object members in their order
// of arrival.
std::expected<Json, ReadError> parse_generic_json(std::string_view text) {
    if (starts_with_bom(text)) {
        return std::unexpected(
            record_error(ReadErrorKind::SyntaxError, "a JSON value", "not well-formed JSON"));
    }
    GenericSax sax;
    // No separate completeness test is needed: the parser returns true only after one whole value
    // and the end of the text, and this handler stores each event it accepts.
    if (!Json::sax_parse(text.begin(), text.end(), &sax)) {
        return std::unexpected(sax.error.value_or(
            record_error(ReadErrorKind::SyntaxError, "a JSON value", "not well-formed JSON")));
    }
    return sax.take();
}

}  // namespace vorlamen::sync::detail
