/*
 * Pins the exact bytes of transcripts, in which each field is a four-byte big-endian length
 * followed by its content. The expected bytes are built by hand from small helpers and compared
 * with what `Transcript` produces for its label and the fields pushed after it. Any change in
 * order, length or encoding would alter the associated data that sealed boxes are bound to, and
 * existing boxes would no longer open.
 */
#include "vault/base/transcript.h"

#include <gtest/gtest.h>

#include <numeric>

namespace vorlamen::vault {
namespace {

// Writes only the lowest length byte, so the text must be shorter than 256 bytes.
Bytes field(std::string_view text) {
    Bytes out{0, 0, 0, static_cast<std::uint8_t>(text.size())};
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

Bytes bytes_of(ByteView view) {
    return {view.begin(), view.end()};
}

IdBytes counting_id() {
    // Distinct bytes starting at 0xA0 make a reordered or shortened id visible.
    IdBytes id;
    std::iota(id.begin(), id.end(), std::uint8_t{0xA0});
    return id;
}

TEST(Transcript, KeysetTranscriptOfVersionOne) {
    const IdBytes id = counting_id();
    Transcript t("vorlamen/keyset/v1");
    t.push(id).push_u64(1);

    Bytes expected = field("vorlamen/keyset/v1");
    expected.insert(expected.end(), {0, 0, 0, 0x10});
    expected.insert(expected.end(), id.begin(), id.end());
    expected.insert(expected.end(), {0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 1});
    // The label takes 4 + 18 bytes, the id 4 + 16 and the counter 4 + 8, which gives 54.
    EXPECT_EQ(t.bytes().size(), 54u);
    EXPECT_EQ(bytes_of(t), expected);
}

TEST(Transcript, LabelOnly) {
    EXPECT_EQ(bytes_of(Transcript("vorlamen/item/v2")), field("vorlamen/item/v2"));
}

TEST(Transcript, OwnersAndHolders) {
    const IdBytes id = counting_id();
    // The kind is written as a text field ahead of the id. An org owner and an org holder give the
    // same bytes, so the label has to tell such uses apart.
    struct Row {
        const char* name;
        Transcript transcript;
        std::string_view kind;
    } rows[] = {
        {"team owner", Transcript("l").push_owner_ref({OwnerRef::Kind::Team, id}), "team"},
        {"org owner", Transcript("l").push_owner_ref({OwnerRef::Kind::Org, id}), "org"},
        {"user owner", Transcript("l").push_owner_ref({OwnerRef::Kind::User, id}), "user"},
        {"org holder", Transcript("l").push_team_key_holder({TeamKeyHolder::Kind::Org, id}), "org"},
        {"user holder", Transcript("l").push_team_key_holder({TeamKeyHolder::Kind::User, id}),
         "user"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Bytes expected = field("l");
        Bytes kind = field(row.kind);
        expected.insert(expected.end(), kind.begin(), kind.end());
        expected.insert(expected.end(), {0, 0, 0, 0x10});
        expected.insert(expected.end(), id.begin(), id.end());
        EXPECT_EQ(bytes_of(row.transcript), expected);
    }
}

TEST(Transcript, EmptyAndLongFields) {
    Transcript t("l");
    // An empty field still writes its length of zero, so leaving a field out and pushing an empty
    // one give different bytes.
    t.push(ByteView{});
    Bytes big(300, 0x5A);
    t.push(big);
    const Bytes out = bytes_of(t);
    ASSERT_EQ(out.size(), 5u + 4u + 4u + 300u);
    EXPECT_EQ((Bytes{out.begin() + 5, out.begin() + 9}), (Bytes{0, 0, 0, 0}));
    // The label takes bytes 0 to 4 and the empty field 5 to 8, so the next length starts at 9. 300
    // is 0x012C, which needs two length bytes and shows their order.
    EXPECT_EQ((Bytes{out.begin() + 9, out.begin() + 13}), (Bytes{0, 0, 1, 0x2C}));
}

TEST(Transcript, CountersAreBigEndian) {
    Transcript t("l");
    // Eight different bytes show the order, which a small counter such as 1 would show only in
    // part.
    t.push_u64(0x0102030405060708);
    const Bytes out = bytes_of(t);
    EXPECT_EQ((Bytes{out.end() - 12, out.end()}), (Bytes{0, 0, 0, 8, 1, 2, 3, 4, 5, 6, 7, 8}));
}

}  // namespace
}  // namespace vorlamen::vault
