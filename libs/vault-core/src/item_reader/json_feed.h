#pragma once

// The JSON event feed over nlohmann's SAX parser, as a template: `read_json_events` instantiates it
// for any `JsonEventSink`, and the item reader, whose reading is benchmarked, for its own sink,
// so that its events are not dispatched through a virtual call.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "vault/item_reader/json_events.h"

namespace vorlamen::vault::json_feed {

// Walks the text and leaves in `*mark` how far the parser has read, so that a failure raised
// anywhere, by the sink too, can be placed without nlohmann's help.
class CountingIterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    CountingIterator() noexcept = default;
    CountingIterator(const char* at, const char** mark) noexcept : at_(at), mark_(mark) {}

    reference operator*() const noexcept { return *at_; }
    CountingIterator& operator++() noexcept {
        ++at_;
        *mark_ = at_;
        return *this;
    }
    CountingIterator operator++(int) noexcept {
        CountingIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const CountingIterator& other) const noexcept { return at_ == other.at_; }

  private:
    const char* at_ = nullptr;
    const char** mark_ = nullptr;
};

// The fault of a parse error in our terms. `at_end`: the parser had read the whole text.
JsonFault classify_json_fault(const nlohmann::detail::exception& fault, bool at_end);

// The keys of the open objects, for `JsonKeys::Unique`. An object's keys are compared one by one
// while it has few; past `few_keys` they move into a hash set, so a large object stays linear.
class OpenKeys {
  public:
    void open(bool object) { frames_.push_back(Frame{object ? keys_.size() : npos, nullptr}); }
    void close() {
        const Frame& frame = frames_.back();
        if (frame.first != npos) {
            keys_.resize(frame.first);
        }
        frames_.pop_back();
    }
    // False when the innermost object holds `key` already.
    bool add(const std::string& key) {
        Frame& frame = frames_.back();
        if (frame.many) {
            return frame.many->insert(key).second;
        }
        for (std::size_t i = frame.first; i < keys_.size(); ++i) {
            if (keys_[i] == key) {
                return false;
            }
        }
        if (keys_.size() - frame.first < few_keys) {
            keys_.push_back(key);
            return true;
        }
        frame.many = std::make_unique<std::unordered_set<std::string>>(
            std::make_move_iterator(keys_.begin() + static_cast<std::ptrdiff_t>(frame.first)),
            std::make_move_iterator(keys_.end()));
        keys_.resize(frame.first);
        return frame.many->insert(key).second;
    }

  private:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    static constexpr std::size_t few_keys = 32;
    struct Frame {
        std::size_t first;  // the object's first key in `keys_`; npos for an array
        std::unique_ptr<std::unordered_set<std::string>> many;
    };
    std::vector<std::string> keys_;
    std::vector<Frame> frames_;
};

// nlohmann's SAX interface over `Sink`: counts the nesting, notes when the value is complete and
// turns a parse error into our terms.
template <typename Sink>
class SaxHandler {
  public:
    SaxHandler(Sink& sink, std::string_view text, const char** mark, JsonKeys keys) noexcept
        : sink_(sink), text_(text), mark_(mark), unique_(keys == JsonKeys::Unique) {}

    JsonRead& read() noexcept { return read_; }

    bool null() {
        JsonEvent event{.type = JsonEventType::Null};
        return scalar(event);
    }
    bool boolean(bool value) {
        JsonEvent event{.type = JsonEventType::Boolean, .boolean = value};
        return scalar(event);
    }
    // Only integers written with a minus sign come here.
    bool number_integer(nlohmann::json::number_integer_t value) {
        JsonEvent event{.type = JsonEventType::Signed, .signed_value = value};
        return scalar(event);
    }
    bool number_unsigned(nlohmann::json::number_unsigned_t value) {
        JsonEvent event{.type = JsonEventType::Unsigned, .unsigned_value = value};
        return scalar(event);
    }
    bool number_float(nlohmann::json::number_float_t value, const nlohmann::json::string_t&) {
        JsonEvent event{.type = JsonEventType::Float, .float_value = value};
        return scalar(event);
    }
    bool string(nlohmann::json::string_t& value) {
        JsonEvent event{.type = JsonEventType::String, .text = &value};
        return scalar(event);
    }
    bool key(nlohmann::json::string_t& value) {
        if (unique_ && !keys_.add(value)) {
            read_.end = JsonEnd::RepeatedKey;
            return false;
        }
        JsonEvent event{.type = JsonEventType::Key, .text = &value};
        return deliver(event);
    }
    // Never met in JSON text.
    bool binary(nlohmann::json::binary_t&) { return malformed(JsonFault::Other); }
    bool start_object(std::size_t) { return open(JsonEventType::StartObject); }
    bool start_array(std::size_t) { return open(JsonEventType::StartArray); }
    bool end_object() { return close(JsonEventType::EndObject); }
    bool end_array() { return close(JsonEventType::EndArray); }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& fault) {
        if (complete_) {
            read_.end = JsonEnd::TrailingText;
            return false;
        }
        const bool at_end = static_cast<std::size_t>(*mark_ - text_.data()) >= text_.size();
        return malformed(classify_json_fault(fault, at_end));
    }

  private:
    bool deliver(JsonEvent& event) {
        if (!sink_.on_json_event(event)) {
            read_.end = JsonEnd::SinkStopped;
            return false;
        }
        return true;
    }
    bool scalar(JsonEvent& event) {
        if (!deliver(event)) {
            return false;
        }
        complete_ = depth_ == 0;
        return true;
    }
    bool open(JsonEventType type) {
        if (depth_ == max_json_depth) {
            read_.end = JsonEnd::TooDeep;
            return false;
        }
        ++depth_;
        if (unique_) {
            keys_.open(type == JsonEventType::StartObject);
        }
        JsonEvent event{.type = type};
        return deliver(event);
    }
    bool close(JsonEventType type) {
        --depth_;
        if (unique_) {
            keys_.close();
        }
        JsonEvent event{.type = type};
        if (!deliver(event)) {
            return false;
        }
        complete_ = depth_ == 0;
        return true;
    }
    bool malformed(JsonFault fault) {
        read_.end = JsonEnd::Malformed;
        read_.fault = fault;
        return false;
    }

    Sink& sink_;
    std::string_view text_;
    const char** mark_;
    JsonRead read_;
    std::size_t depth_ = 0;
    bool complete_ = false;
    bool unique_;
    OpenKeys keys_;
};

// `read_json_events` for `Sink`: any type with `bool on_json_event(JsonEvent&)`, as
// `JsonEventSink` declares it.
template <typename Sink>
JsonRead feed(std::string_view text, Sink& sink, bool whole, JsonKeys keys = JsonKeys::Repeatable) {
    // nlohmann skips a byte order mark; refused here as at the first byte.
    if (text.starts_with("\xEF\xBB\xBF")) {
        return JsonRead{JsonEnd::Malformed, JsonFault::ByteOrderMark, 1};
    }
    const char* begin = text.data();
    const char* mark = begin;
    SaxHandler<Sink> handler(sink, text, &mark, keys);
    CountingIterator first(begin, &mark);
    CountingIterator last(begin + text.size(), &mark);
    // Every failure reaches the handler, which stops the parser; nothing is thrown.
    const bool parsed = nlohmann::json::sax_parse(first, last, &handler,
                                                  nlohmann::json::input_format_t::json, whole);
    JsonRead& read = handler.read();
    if (!parsed && read.end == JsonEnd::Complete) {
        read.end = JsonEnd::Malformed;
        read.fault = JsonFault::Other;
    }
    read.offset = static_cast<std::size_t>(mark - begin);
    // nlohmann's lexer takes a NUL byte for the end of the input (one inside a string fails as a
    // control character), so a NUL after a whole value is where unread text begins.
    if (whole && read.end == JsonEnd::Complete) {
        if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
            read.end = JsonEnd::TrailingText;
            read.offset = nul;
        }
    }
    return read;
}

}  // namespace vorlamen::vault::json_feed
