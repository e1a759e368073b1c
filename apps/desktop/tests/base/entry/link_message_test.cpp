/*
 * Tests the message that carries opened links: an 'l', then for each link its length in four
 * bytes, lowest first, and its bytes. The two directions treat excess differently. The encoder
 * stops at the first link that doesn't fit and sends those before it, while the reader refuses a
 * faulty message as a whole.
 */
#include "base/entry/link_message.h"

#include <gtest/gtest.h>

#include <string>

namespace vorlamen {
namespace {

TEST(LinkMessage, WhatIsEncodedReadsBack) {
    // An empty list still gives a message and reads back as an empty list, which differs from the
    // nullopt for a faulty one. An empty link is also kept.
    const OpenedLinks cases[] = {
        {},
        {"vorlamen://open"},
        {"", "vorlamen://settings/devices", "otpauth://totp/é?secret=JBFHX9CSUMMI2IFV"},
        {std::string(max_link_bytes, 'a')},
    };
    for (const OpenedLinks& links : cases) {
        const std::string message = encode_link_message(links);
        EXPECT_EQ(message.front(), 'l');
        EXPECT_EQ(read_link_message(message), links);
    }
    // 1 + 4 + 2 = 7 bytes. The count is needed because the literal holds zero bytes, at which the
    // string would otherwise end.
    EXPECT_EQ(encode_link_message({"ab"}), std::string("l\x02\0\0\0ab", 7));
}

TEST(LinkMessage, EncodingStopsAtTheFirstLinkThatDoesNotFit) {
    OpenedLinks links(9, std::string(max_link_bytes, 'a'));
    // The links after this one would fit on their own but aren't sent either.
    links[2] = std::string(max_link_bytes + 1, 'b');
    EXPECT_EQ(read_link_message(encode_link_message(links)), (OpenedLinks{links[0], links[1]}));

    const OpenedLinks full(9, std::string(max_link_bytes, 'a'));
    const std::string message = encode_link_message(full);
    EXPECT_LE(message.size(), max_link_message_bytes);
    EXPECT_EQ(read_link_message(message)->size(), 7u);

    const OpenedLinks many(max_opened_links + 1, "x");
    EXPECT_EQ(read_link_message(encode_link_message(many))->size(), max_opened_links);
}

TEST(LinkMessage, AnythingOutOfBoundsDropsTheWholeMessage) {
    const std::string two = encode_link_message({"vorlamen://open", "vorlamen://open"});
    std::string too_many = "l";
    // Runs once more than the limit, so the message holds one link too many.
    for (std::size_t i = 0; i <= max_opened_links; ++i) {
        too_many += std::string("\x01\0\0\0x", 5);
    }
    struct Row {
        const char* what;
        std::string message;
    };
    // `two` is 1 + 2 * (4 + 15) = 39 bytes. Without its last 17 it ends two bytes into the second
    // length; without its last byte the second link has 14 of its 15. "\x01\x20" is 0x2001 = 8193,
    // which matches the bytes that follow, so the link's size is the only fault.
    const Row rows[] = {
        {"empty", ""},
        {"another first byte", "s" + two.substr(1)},
        {"a length cut short", two.substr(0, two.size() - 17)},
        {"a length past the end", two.substr(0, two.size() - 1)},
        {"too many links", too_many},
        {"a link too long", "l" + std::string("\x01\x20\0\0", 4) + std::string(8193, 'a')},
        {"not UTF-8", "l" + std::string("\x01\0\0\0\xff", 5)},
        {"a message too long", "l" + std::string("\x00\x00\x01\x00", 4) + std::string(65536, 'a')},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(read_link_message(row.message), std::nullopt);
    }
}

}  // namespace
}  // namespace vorlamen
