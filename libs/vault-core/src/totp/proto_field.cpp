/*
 * Walks a protobuf message one field at a time, with the caller's view as the only position.
 * next_field moves that view past what it read, so callers loop until it returns nothing.
 * Malformed input ends the loop just as a normal end does, with the view emptied, and fields
 * already returned stay valid.
 */
#include "vault/totp/totp.h"

namespace vorlamen::vault {
namespace {

// A little-endian base-128 number of at most `max_varint_bytes` bytes.
std::optional<std::uint64_t> read_varint(ByteView& cursor) noexcept {
    // The low seven bits of each byte carry the value and the high bit says more follow: AC 02
    // gives 44 + (2 << 7) = 300. On failure the cursor is left unmoved.
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < cursor.size() && i < max_varint_bytes; ++i) {
        const std::uint8_t byte = cursor[i];
        value |= std::uint64_t{byte & 0x7Fu} << (7 * i);
        if ((byte & 0x80) == 0) {
            cursor = cursor.subspan(i + 1);
            return value;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<ProtoField> next_field(ByteView& cursor) noexcept {
    while (!cursor.empty()) {
        const auto key = read_varint(cursor);
        if (!key) {
            break;
        }
        ProtoField field;
        // The key packs number and wire type: 0x0A gives field 1, type 2.
        field.number = *key >> 3;
        switch (*key & 7) {
            case 0: {
                const auto value = read_varint(cursor);
                if (!value) {
                    cursor = {};
                    return std::nullopt;
                }
                field.wire_type = WireType::Varint;
                field.value = *value;
                return field;
            }
            case 2: {
                const auto length = read_varint(cursor);
                // Compared with what is left, never added to a position: any length fits here.
                if (!length || *length > cursor.size()) {
                    cursor = {};
                    return std::nullopt;
                }
                field.wire_type = WireType::LengthDelimited;
                // A view into the caller's buffer, valid as long as that buffer is.
                field.bytes = cursor.first(static_cast<std::size_t>(*length));
                cursor = cursor.subspan(static_cast<std::size_t>(*length));
                return field;
            }
            case 1:
            case 5: {
                // Fixed-width values of 8 or 4 bytes are stepped over, and the loop goes on to the
                // next field.
                const std::size_t skip = (*key & 7) == 1 ? 8 : 4;
                if (skip > cursor.size()) {
                    cursor = {};
                    return std::nullopt;
                }
                cursor = cursor.subspan(skip);
                continue;
            }
            default:  // groups (3, 4) and the unused 6 and 7
                cursor = {};
                return std::nullopt;
        }
    }
    cursor = {};
    return std::nullopt;
}

}  // namespace vorlamen::vault
