/*
 * Checks how next_field walks a protobuf message, by draining each sample through read_all and
 * comparing the fields as text. Fields before a malformed part are kept, and the malformed part
 * ends the walk without an error.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vault/totp/totp.h"

namespace vorlamen::vault {
namespace {

// Fields written as "number:varint=value" or "number:bytes=length".
std::vector<std::string> read_all(const Bytes& message) {
    std::vector<std::string> fields;
    // next_field takes the view by reference and moves it past what it has read; the bytes
    // themselves stay in message.
    ByteView cursor(message);
    while (const auto field = next_field(cursor)) {
        if (field->wire_type == WireType::Varint) {
            fields.push_back(std::to_string(field->number) +
                             ":varint=" + std::to_string(field->value));
        } else {
            fields.push_back(std::to_string(field->number) +
                             ":bytes=" + std::to_string(field->bytes.size()));
        }
    }
    // Holds after a malformed message too: the cursor is emptied, so another call cannot resume in
    // the middle of the damage.
    EXPECT_TRUE(cursor.empty());
    return fields;
}

TEST(NextField, ReadsFieldsAndEndsOnAnythingMalformed) {
    struct Row {
        const char* name;
        Bytes message;
        std::vector<std::string> fields;
    };
    // A key is the field number times 8 plus the wire type, so 0x08 is field 1 as a varint and
    // 0x12 is field 2 with a length. 0x96 0x01 gives 22 + 1 * 128 = 150. Ten bytes can carry a
    // full 64-bit value, and an eleventh ends the walk. The length 2^64-1 would wrap if added to a
    // position, so it must be compared with the bytes left.
    const Row rows[] = {
        {"empty", {}, {}},
        {"a varint and a length-delimited field",
         {0x08, 0x96, 0x01, 0x12, 0x02, 'h', 'i'},
         {"1:varint=150", "2:bytes=2"}},
        {"an empty length-delimited field", {0x0A, 0x00}, {"1:bytes=0"}},
        {"wire types 1 and 5 are stepped over",
         {0x09, 1, 2, 3, 4, 5, 6, 7, 8, 0x15, 1, 2, 3, 4, 0x18, 0x07},
         {"3:varint=7"}},
        {"a ten-byte varint is read",
         {0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01},
         {"1:varint=18446744073709551615"}},
        {"an eleven-byte varint ends the message",
         {0x08, 0x01, 0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0x01},
         {"1:varint=1"}},
        {"an eleven-byte key ends the message",
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00},
         {}},
        {"a large field number", {0xF8, 0xFF, 0xFF, 0xFF, 0x0F, 0x01}, {"536870911:varint=1"}},
        {"wire type 3 ends the message", {0x08, 0x01, 0x0B, 0x08, 0x01, 0x0C}, {"1:varint=1"}},
        {"wire type 4 ends the message", {0x0C, 0x08, 0x01}, {}},
        {"wire type 6 ends the message", {0x0E, 0x08, 0x01}, {}},
        {"wire type 7 ends the message", {0x0F, 0x08, 0x01}, {}},
        {"a length of 2^64-1 ends the message",
         {0x08, 0x01, 0x0A, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 'x'},
         {"1:varint=1"}},
        {"a length one past the end", {0x0A, 0x03, 'a', 'b'}, {}},
        {"a length exactly to the end", {0x0A, 0x02, 'a', 'b'}, {"1:bytes=2"}},
        {"a cut varint value", {0x08, 0x80}, {}},
        {"a cut key", {0x08, 0x01, 0x80}, {"1:varint=1"}},
        {"a cut fixed64", {0x09, 1, 2, 3}, {}},
        {"a cut fixed32", {0x08, 0x02, 0x0D, 1, 2, 3}, {"1:varint=2"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(read_all(row.message), row.fields);
    }
}

}  // namespace
}  // namespace vorlamen::vault
