/*
 * Parses the JSON handshake frames of the extension and writes the app's replies. A sink gathers
 * the values of the known top-level keys into a table during one pass over the parser's events;
 * read_extension_frame then looks at the type and takes the slots it needs, so the keys may come
 * in any order. Unknown keys are ignored with their values. A known key given twice is an error,
 * as is a needed key that is missing or holds the wrong kind of value.
 */
#include "bridge/handshake_frames.h"

#include <array>
#include <optional>
#include <utility>

#include "vault/base/overloaded.h"
#include "vault/item_reader/json_events.h"
#include "vault/item_reader/json_string.h"

namespace vorlamen::bridge {
namespace {

// Every key any extension frame has, in one table, so a value is kept before "type" is known.
enum Key : std::size_t {
    Type,
    Client,
    Commitment,
    PublicKey,
    Nonce,
    Pairing,
    Notices,
    Data,
    KeyCount
};
// Must keep the order of Key, since the position found here is used as the slot's index: "nonce"
// stands at 4 and fills slots_[Nonce].
constexpr std::array<std::string_view, KeyCount> key_names = {
    "type", "client", "commitment", "public_key", "nonce", "pairing", "notices", "data"};

enum class ValueKind : std::uint8_t { String, Boolean, Other };

// What was read for one key. `kind` is Other for a null, a number, an array or an object, so a key
// that is present with such a value is told apart from a missing one.
struct Slot {
    bool seen = false;
    ValueKind kind = ValueKind::Other;
    std::string text;
    bool boolean = false;
};

// Returning false stops the reader, and error_ is set before each such return, so
// read_extension_frame can report the exact reason.
class FrameSink final : public vault::JsonEventSink {
  public:
    bool on_json_event(vault::JsonEvent& event) override {
        using vault::JsonEventType;
        // Inside a nested value, events go to skip_ until it reports the value's end. In
        // {"client":{"type":"x"}} the inner "type" therefore never reaches the table.
        if (skipping_) {
            skipping_ = !skip_.take(event.type);
            return true;
        }
        if (!opened_) {
            // The first event must open an object; a bare string, number or array is refused here.
            if (event.type != JsonEventType::StartObject) {
                error_ = FrameReadError::NotObject;
                return false;
            }
            opened_ = true;
            return true;
        }
        if (event.type == JsonEventType::Key) {
            // Stays empty for an unknown key, so the value that follows is dropped.
            current_ = std::nullopt;
            for (std::size_t i = 0; i < KeyCount; ++i) {
                if (*event.text == key_names[i]) {
                    // Refused even when both values are equal, so a frame can't mean different
                    // things to a reader that keeps the first and one that keeps the last.
                    if (slots_[i].seen) {
                        error_ = FrameReadError::RepeatedKey;
                        return false;
                    }
                    slots_[i].seen = true;
                    current_ = i;
                }
            }
            return true;
        }
        if (event.type == JsonEventType::EndObject) {
            return true;  // the top object's end; the reader checks that nothing follows
        }
        // A value of the key just read.
        if (current_) {
            Slot& slot = slots_[*current_];
            if (event.type == JsonEventType::String) {
                slot.kind = ValueKind::String;
                slot.text = std::move(*event.text);
            } else if (event.type == JsonEventType::Boolean) {
                slot.kind = ValueKind::Boolean;
                slot.boolean = event.boolean;
            } else {
                slot.kind = ValueKind::Other;
            }
        }
        // skip_ is reset and then given the start event itself, so that it knows what it has to
        // close. This is done for unknown keys too, or their inner keys would be read as top-level
        // ones.
        if (vault::is_json_start(event.type)) {
            skip_ = {};
            skipping_ = !skip_.take(event.type);
        }
        current_ = std::nullopt;
        return true;
    }

    std::optional<FrameReadError> error_;
    std::array<Slot, KeyCount> slots_;

  private:
    bool opened_ = false;
    bool skipping_ = false;
    vault::JsonSkip skip_;
    std::optional<std::size_t> current_;
};

// Moves the text out of the slot, so each slot can be taken once.
std::expected<std::string, FrameReadError> take_string(Slot& slot) {
    if (!slot.seen) {
        return std::unexpected(FrameReadError::MissingKey);
    }
    if (slot.kind != ValueKind::String) {
        return std::unexpected(FrameReadError::WrongType);
    }
    return std::move(slot.text);
}

// Writes the comma first, so it must follow a member that is already there; write_app_frame puts
// "type" in front.
void add_member(std::string& out, std::string_view key, std::string_view value) {
    out += ',';
    vault::append_json_string(out, key);
    out += ':';
    vault::append_json_string(out, value);
}

}  // namespace

std::expected<ExtensionFrame, FrameReadError> read_extension_frame(std::string_view body) {
    FrameSink sink;
    const vault::JsonRead read = vault::read_json_events(body, sink);
    // Looked at before the reader's own end, which after a stop by the sink no longer says why.
    if (sink.error_) {
        return std::unexpected(*sink.error_);
    }
    switch (read.end) {
        case vault::JsonEnd::Complete:
            break;
        case vault::JsonEnd::TooDeep:
            return std::unexpected(FrameReadError::TooDeep);
        case vault::JsonEnd::SinkStopped:
        case vault::JsonEnd::TrailingText:
        case vault::JsonEnd::Malformed:
        case vault::JsonEnd::RepeatedKey:
            return std::unexpected(FrameReadError::Malformed);
    }
    auto& slots = sink.slots_;
    if (!slots[Type].seen) {
        return std::unexpected(FrameReadError::NoType);
    }
    if (slots[Type].kind != ValueKind::String) {
        return std::unexpected(FrameReadError::UnknownType);
    }
    // A reference into the table. It stays valid because the Type slot is never passed to
    // take_string, which would empty it.
    const std::string& type = slots[Type].text;
    // Each pair of strings is read in the table's order, so the first fault found is the same
    // whichever order the keys came in.
    auto two = [&](Key a,
                   Key b) -> std::expected<std::pair<std::string, std::string>, FrameReadError> {
        auto first = take_string(slots[a]);
        if (!first) {
            return std::unexpected(first.error());
        }
        auto second = take_string(slots[b]);
        if (!second) {
            return std::unexpected(second.error());
        }
        return std::pair{std::move(*first), std::move(*second)};
    };
    if (type == "pair_start") {
        auto values = two(Client, Commitment);
        if (!values) {
            return std::unexpected(values.error());
        }
        return PairStart{std::move(values->first), std::move(values->second)};
    }
    if (type == "pair_reveal") {
        auto values = two(PublicKey, Nonce);
        if (!values) {
            return std::unexpected(values.error());
        }
        return PairReveal{std::move(values->first), std::move(values->second)};
    }
    if (type == "hello") {
        auto values = two(Pairing, Nonce);
        if (!values) {
            return std::unexpected(values.error());
        }
        // The one optional key: absent means false, but a present value that isn't a boolean, null
        // included, is refused.
        bool notices = false;
        if (slots[Notices].seen) {
            if (slots[Notices].kind != ValueKind::Boolean) {
                return std::unexpected(FrameReadError::WrongType);
            }
            notices = slots[Notices].boolean;
        }
        return Hello{std::move(values->first), std::move(values->second), notices};
    }
    if (type == "sealed") {
        auto data = take_string(slots[Data]);
        if (!data) {
            return std::unexpected(data.error());
        }
        return Sealed{std::move(*data)};
    }
    return std::unexpected(FrameReadError::UnknownType);
}

std::string write_app_frame(const AppFrame& frame) {
    std::string out;
    out.reserve(128);
    out += "{\"type\":";
    // The visitor has no catch-all, so a new kind of AppFrame doesn't compile until its text is
    // written here.
    std::visit(
        vault::Overloaded{
            [&](const PairReply& reply) {
                vault::append_json_string(out, "pair_reply");
                add_member(out, "public_key", reply.public_key);
                add_member(out, "nonce", reply.nonce);
            },
            [&](const PairDone& done) {
                vault::append_json_string(out, "pair_done");
                add_member(out, "pairing", done.pairing);
                add_member(out, "proof", done.proof);
            },
            [&](const PairRejected&) { vault::append_json_string(out, "pair_rejected"); },
            [&](const HelloReply& reply) {
                vault::append_json_string(out, "hello_reply");
                add_member(out, "nonce", reply.nonce);
            },
            [&](const UnknownPairing&) { vault::append_json_string(out, "unknown_pairing"); },
            [&](const SealedReply& sealed) {
                // Room for the whole frame at once: {"type":"sealed","data":""} takes 27
                // characters, which fit in the 32 as long as the data needs no escapes.
                out.reserve(sealed.data.size() + 32);
                vault::append_json_string(out, "sealed");
                add_member(out, "data", sealed.data);
            },
            [&](const AppUnavailable&) { vault::append_json_string(out, "app_unavailable"); },
        },
        frame);
    out += '}';
    return out;
}

}  // namespace vorlamen::bridge
