#pragma once

// JSON text as a stream of events, for readers that apply their own rules as they go. Every JSON
// reader of ours reads text through here, so the tokenizer, the nesting limit and where a failure
// stands are the same for all of them. No value is built and nothing is thrown; a reader keeps
// its own state and its own error values.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vault/base/secret.h"

namespace vorlamen::vault {

// 127 levels of arrays and objects are read; one opened at level 128 stops the reading as
// `JsonEnd::TooDeep`, wherever it stands (inside a value a reader skips too).
inline constexpr std::size_t max_json_depth = 127;

enum class JsonEventType : std::uint8_t {
    Null,
    Boolean,
    Unsigned,
    Signed,  // written with a minus sign: below zero, or -0
    Float,
    String,
    Key,
    StartObject,
    EndObject,
    StartArray,
    EndArray,
};

[[nodiscard]] constexpr bool is_json_start(JsonEventType type) noexcept {
    return type == JsonEventType::StartObject || type == JsonEventType::StartArray;
}
[[nodiscard]] constexpr bool is_json_end(JsonEventType type) noexcept {
    return type == JsonEventType::EndObject || type == JsonEventType::EndArray;
}

struct JsonEvent {
    JsonEventType type = JsonEventType::Null;
    bool boolean = false;
    std::uint64_t unsigned_value = 0;
    std::int64_t signed_value = 0;
    double float_value = 0;
    // String and Key: the tokenizer's buffer, reused for the next token. Move the text out, or
    // take it with `take_secret_text`; whatever stays in it is not wiped.
    std::string* text = nullptr;
};

class JsonEventSink {
  public:
    // One event, in the text's order. False stops the reading (`JsonEnd::SinkStopped`); the sink
    // keeps its own reason.
    virtual bool on_json_event(JsonEvent& event) = 0;

  protected:
    ~JsonEventSink() = default;
};

enum class JsonEnd : std::uint8_t {
    Complete,      // the value was read whole
    SinkStopped,   // the sink returned false
    TooDeep,       // an array or object opened past `max_json_depth`; the sink did not see it
    TrailingText,  // the value was complete, and something other than white space follows it
    Malformed,     // not well-formed JSON; `JsonRead::fault` says how
    RepeatedKey,   // `JsonKeys::Unique`: an object named a key twice; the sink did not see the
                   // second
};

// Whether a key may be given twice in one object. Formats that let a later value replace an
// earlier one read with `Repeatable`; answers that must not hold a key twice anywhere, nested
// values the reader skips or keeps whole included, read with `Unique`, so that no reader of them
// has to find the repeat on its own.
enum class JsonKeys : std::uint8_t { Repeatable, Unique };

// How the text is not well-formed. Every value names a fault of the text, never its content.
enum class JsonFault : std::uint8_t {
    None,
    ByteOrderMark,  // the text starts with one (the tokenizer would skip it; our texts have none)
    InvalidUtf8,
    ControlCharacter,  // unescaped, in a string
    Surrogate,         // an invalid escaped surrogate
    InvalidString,     // any other bad string or escape
    EndOfText,         // the text ended before the value was complete
    NumberOverflow,    // beyond the range of a 64-bit float
    Other,
};

struct JsonRead {
    JsonEnd end = JsonEnd::Complete;
    JsonFault fault = JsonFault::None;
    // Bytes of the text read when the reading stopped; after `Complete`, the offset just after the
    // value. A byte order mark stops the reading at offset 1.
    std::size_t offset = 0;
};

// Feeds the one JSON value at the start of `text` (after white space) to `sink`. `whole`: the
// value must be the text's only value, so anything but white space after it ends the reading as
// `TrailingText`; otherwise reading stops just after the value. `keys`: with `Unique`, a key met a
// second time in the same object stops the reading as `RepeatedKey`, at the offset just after it.
// The sink sees events up to the one at which the reading stopped.
[[nodiscard]] JsonRead read_json_events(std::string_view text, JsonEventSink& sink,
                                        bool whole = true, JsonKeys keys = JsonKeys::Repeatable);

// The text of a String or Key event as a secret; the tokenizer's buffer is overwritten, so no copy
// is left in it.
[[nodiscard]] inline SecretString take_secret_text(JsonEvent& event) {
    SecretString text(*event.text);
    std::fill(event.text->begin(), event.text->end(), '\0');
    return text;
}

// Consumes the events of one value it is not asked to keep, in constant space whatever its depth
// (the depth itself is `read_json_events`'s business).
class JsonSkip {
  public:
    // Takes the next event of the value, starting with its first. True once the value is complete.
    bool take(JsonEventType type) noexcept {
        if (is_json_start(type)) {
            ++open_;
            return false;
        }
        if (is_json_end(type)) {
            --open_;
        }
        return open_ == 0;
    }

  private:
    std::size_t open_ = 0;
};

}  // namespace vorlamen::vault
