#pragma once

// The JSON of the frames that open a connection and carry its sealed messages: what the
// extension sends (`ExtensionFrame`) and what the application answers (`AppFrame`). Values stay
// text here; base64 and lengths are checked where a frame is used.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

namespace vorlamen::bridge {

// From the extension. Byte values are base64 texts, as received.
struct PairStart {
    std::string client;      // its name for itself, any text
    std::string commitment;  // 32 bytes
    friend bool operator==(const PairStart&, const PairStart&) = default;
};
struct PairReveal {
    std::string public_key;  // a SEC1 P-256 point, any form
    std::string nonce;       // 32 bytes
    friend bool operator==(const PairReveal&, const PairReveal&) = default;
};
struct Hello {
    std::string pairing;  // the pairing id of "pair_done"
    std::string nonce;    // 32 bytes
    bool notices = false;
    friend bool operator==(const Hello&, const Hello&) = default;
};
struct Sealed {
    std::string data;  // ciphertext and tag
    friend bool operator==(const Sealed&, const Sealed&) = default;
};
using ExtensionFrame = std::variant<PairStart, PairReveal, Hello, Sealed>;

// To the extension; base64 texts as they are written.
struct PairReply {
    std::string public_key;
    std::string nonce;
    friend bool operator==(const PairReply&, const PairReply&) = default;
};
struct PairDone {
    std::string pairing;
    std::string proof;
    friend bool operator==(const PairDone&, const PairDone&) = default;
};
struct PairRejected {
    friend bool operator==(const PairRejected&, const PairRejected&) = default;
};
struct HelloReply {
    std::string nonce;
    friend bool operator==(const HelloReply&, const HelloReply&) = default;
};
struct UnknownPairing {
    friend bool operator==(const UnknownPairing&, const UnknownPairing&) = default;
};
// "sealed" on the wire.
struct SealedReply {
    std::string data;
    friend bool operator==(const SealedReply&, const SealedReply&) = default;
};
// Only the native host sends it; the application's writer has it so both ends share one table.
struct AppUnavailable {
    friend bool operator==(const AppUnavailable&, const AppUnavailable&) = default;
};
using AppFrame = std::variant<PairReply, PairDone, PairRejected, HelloReply, UnknownPairing,
                              SealedReply, AppUnavailable>;

// Why a body is no `ExtensionFrame`. The connection closes the same way for each; the values
// are for tests and never name what was read.
enum class FrameReadError : std::uint8_t {
    Malformed,    // not JSON, or more than white space after it
    TooDeep,      // nested past `vault::max_json_depth`
    NotObject,    // a JSON value other than an object
    NoType,       // no "type" key
    UnknownType,  // "type" names no variant, or is no string
    RepeatedKey,  // a key of the frames given twice
    MissingKey,   // a key of the variant absent
    WrongType,    // a key of the variant with a value of another JSON type
};

// The frame in `body`: one JSON object tagged by "type" (anywhere among its keys), with the
// variant's keys of their JSON types; "notices" may be absent (false) but not null. Keys of no
// frame are skipped in constant space whatever they hold; keys of another variant are ignored.
[[nodiscard]] std::expected<ExtensionFrame, FrameReadError> read_extension_frame(
    std::string_view body);

// The compact JSON of `frame`: "type" first, then the variant's keys in their fixed order.
[[nodiscard]] std::string write_app_frame(const AppFrame& frame);

}  // namespace vorlamen::bridge
