#pragma once

// The reader's engine. Every record reader is a frame on a stack and is fed JSON events, one at a
// time, by one of two sources: the text source (nlohmann's SAX parser over the text) or the tree
// source (an iterative walk over a `JsonValue` that moves its texts out). A frame that meets a
// nested record pushes that record's frame; a frame that has read its value writes it into a
// slot of its parent and asks to be popped. Nothing here recurses on the input.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vault/base/read_error.h"
#include "vault/base/secret.h"
#include "vault/item_reader/json_events.h"
#include "vault/item_reader/json_value.h"

namespace vorlamen::vault::reader {

// The events of both sources are those of the shared JSON event feed, except that Signed is below
// zero only: -0 comes as Unsigned 0.
using EventType = JsonEventType;

inline constexpr std::size_t unknown_size = std::numeric_limits<std::size_t>::max();

struct Event {
    EventType type = EventType::Null;
    bool boolean = false;
    std::uint64_t unsigned_value = 0;
    std::int64_t signed_value = 0;
    double float_value = 0;
    // String and Key: the frame may move the text out.
    SecretString* text = nullptr;
    // StartObject and StartArray: the number of entries when the source knows it (tree source).
    std::size_t size = unknown_size;

    bool is_start() const noexcept { return is_json_start(type); }
};

class Machine;

class Frame {
  public:
    virtual ~Frame() = default;
    // Receives every event while the frame is on top, starting with the event that opened it.
    virtual void on_event(Machine& machine, Event& event) = 0;
};

class Machine {
  public:
    // `text_path`: the events come straight from JSON text, so a record read straight from the
    // text reports surplus array values as trailing text.
    explicit Machine(bool text_path) : text_path_(text_path) {}

    bool text_path() const noexcept { return text_path_; }

    // Installs the frame that receives the first event.
    void push_root(std::unique_ptr<Frame> frame) { stack_.push_back(std::move(frame)); }
    // Pushes `frame` and hands it the event that opens it.
    void push(std::unique_ptr<Frame> frame, Event& opening);
    // The top frame has its value; it is popped once its current event returns.
    void done() noexcept { pop_pending_ = true; }

    void fail(ReadErrorKind kind, std::string message);
    void fail(ReadError error);
    bool failed() const noexcept { return error_.has_value(); }
    ReadError take_error() { return std::move(*error_); }

    // Delivers one event to the top frame. False once the read has failed.
    bool feed(Event& event);
    // Every frame has finished.
    bool finished() const noexcept { return stack_.empty(); }

    // Releases every frame and what it holds (wiping its secrets).
    void clear() noexcept { stack_.clear(); }

  private:
    std::vector<std::unique_ptr<Frame>> stack_;
    std::optional<ReadError> error_;
    bool pop_pending_ = false;
    bool text_path_;
};

// Feeds `value` to `machine` as events, moving its texts out. Stops at the first failure.
void walk_tree(JsonValue&& value, Machine& machine);

// Runs `root` over JSON text (the shared event feed, with its depth limit). `consumed` receives
// the offset after the value. `whole`: the value must be the text's only value.
[[nodiscard]] std::optional<ReadError> run_text(std::unique_ptr<Frame> root, std::string_view text,
                                                bool whole, std::size_t* consumed);
// Runs `root` over a value tree.
[[nodiscard]] std::optional<ReadError> run_tree(std::unique_ptr<Frame> root, JsonValue&& value);

// --- shared pieces of the record readers -------------------------------------------------------

// "null", "a boolean", "an integer", "a number", "a string", "an object", "an array".
std::string_view found_name(const Event& event) noexcept;

// `<what>: found an object, expected a string`. `what` is already worded ("\"title\"", "an
// element of \"tags\"").
void fail_wrong_type(Machine& machine, const Event& event, std::string_view what,
                     std::string_view expected);

// Typed values of scalar events; on a mismatch they fail the read and return false. `what` is the
// field's key, quoted in messages.
bool take_text(Machine& machine, Event& event, std::string_view what, SecretString& out);
bool take_plain_text(Machine& machine, Event& event, std::string_view what, std::string& out);
bool take_bool(Machine& machine, const Event& event, std::string_view what, bool& out);
bool take_signed(Machine& machine, const Event& event, std::string_view what, std::int64_t& out);
// An unsigned integer no larger than `max`.
bool take_unsigned(Machine& machine, const Event& event, std::string_view what, std::uint64_t max,
                   std::uint64_t& out);
template <typename Unsigned>
bool take_unsigned(Machine& machine, const Event& event, std::string_view what, Unsigned& out) {
    std::uint64_t value = 0;
    if (!take_unsigned(machine, event, what, std::numeric_limits<Unsigned>::max(), value)) {
        return false;
    }
    out = static_cast<Unsigned>(value);
    return true;
}
// A byte field: a base64url string, decoded. The string's buffer is wiped once it is decoded.
bool take_bytes(Machine& machine, Event& event, std::string_view what, SecretBytes& out);

// `"key"` quoted for messages.
std::string quoted(std::string_view key);

// --- frames shared by several records -----------------------------------------------------------

// Skips one array or object to its end (parsed to the end on the text path).
std::unique_ptr<Frame> make_skip_frame(bool* was_empty_object = nullptr);
// Builds the value of one array or object into `out`.
std::unique_ptr<Frame> make_capture_frame(JsonValue& out);

// A record read as an object (any key order) or in its array form (field order). Subclasses give
// the keys, which fields are required, how each field's value is read and what is made at the
// end; this class applies the common rules: exact keys, unlisted keys skipped, duplicates and
// missing fields, array-form length checks.
class RecordFrame : public Frame {
  public:
    void on_event(Machine& machine, Event& event) final;

  protected:
    // `record`: how messages name the record ("the item record", "a custom field").
    RecordFrame(std::string_view record, const std::string_view* keys, std::size_t key_count,
                std::uint32_t required_mask) noexcept
        : record_(record), keys_(keys), key_count_(key_count), required_(required_mask) {}

    // Reads the value of field `field` (a scalar event, or the opening event of an array or an
    // object, for which it pushes a frame or fails).
    virtual void read_field(Machine& machine, std::size_t field, Event& event) = 0;
    // Every required field was seen: deliver the record. `seen(i)` tells what was given.
    virtual void finish(Machine& machine) = 0;

    bool seen(std::size_t field) const noexcept { return (seen_ >> field) & 1U; }
    std::string_view key(std::size_t field) const noexcept { return keys_[field]; }

  private:
    enum class State : std::uint8_t { Start, Key, Value, Skip, Array };

    void close(Machine& machine, bool array_form);
    void fail_surplus(Machine& machine);

    std::string_view record_;
    const std::string_view* keys_;
    std::size_t key_count_;
    std::uint32_t required_;
    std::uint32_t seen_ = 0;
    State state_ = State::Start;
    std::size_t field_ = 0;
    std::size_t array_size_ = unknown_size;
};

// A list of records under the key `what`: each element is an object or an array read by a new
// element frame; `element` names an element in messages ("a passkey").
template <typename Record, typename ElementFrame>
class ListFrame final : public Frame {
  public:
    ListFrame(std::vector<Record>& out, std::string_view what, std::string_view element) noexcept
        : out_(out), what_(what), element_(element) {}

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
        if (!event.is_start()) {
            fail_wrong_type(machine, event, "an element of " + quoted(what_), element_);
            return;
        }
        machine.push(std::make_unique<ElementFrame>(items_), event);
    }

  private:
    std::vector<Record>& out_;
    std::vector<Record> items_;
    std::string_view what_;
    std::string_view element_;
    bool started_ = false;
};

// A list of texts.
std::unique_ptr<Frame> make_text_list_frame(std::vector<SecretString>& out, std::string_view what);

// An enumeration value in object form: exactly one entry whose key is the name and whose value is
// null (or an empty object when `empty_object_too`). Writes the name's index to `out`.
std::unique_ptr<Frame> make_enum_object_frame(std::uint8_t& out, const std::string_view* names,
                                              std::size_t name_count, bool empty_object_too,
                                              std::string_view what);

// Reads an enumeration value from a scalar or an object opening; strings are matched here,
// objects by a pushed frame.
bool take_enum(Machine& machine, Event& event, std::string_view what, const std::string_view* names,
               std::size_t name_count, bool empty_object_too, std::uint8_t& out);

// The UnlistedName error listing `names`.
ReadError unlisted_name_error(std::string_view what, const std::string_view* names,
                              std::size_t name_count);

}  // namespace vorlamen::vault::reader
