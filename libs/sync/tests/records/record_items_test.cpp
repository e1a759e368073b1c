/*
 * Checks how a record's map from ids to JSON values is parsed, written, compared and opened from
 * its sealed form. Text goes through parse_record_items into RecordItems, and write_record_items
 * turns the map back into compact text that parses to an equal map. The sealing test puts the same
 * kind of text through vault::seal_record and read_record_items, where a record that won't open
 * and one that opens to the wrong shape give different errors. The tests share two entry ids, kept
 * as bytes for looking up the map and as text for building JSON.
 */
#include "sync/records/record_items.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "vault/base/vault_error.h"
#include "vault/crypto/item_crypto.h"
#include "vault/crypto/keyset.h"
#include "vault/item_reader/json_events.h"

namespace vorlamen::sync {
namespace {

using Json = nlohmann::ordered_json;

constexpr vault::IdBytes account_id{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
// Must stay the same ids as a_hyphens and b_hyphens. The first bytes, 0x00 and 0xff, also put id_a
// before id_b, which the writing test relies on.
constexpr vault::IdBytes id_a{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x46, 0x77,
                              0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
constexpr vault::IdBytes id_b{0xff, 0, 0, 0, 0, 0, 0x40, 0, 0x80, 0, 0, 0, 0, 0, 0, 1};
constexpr std::string_view a_hyphens = "00112233-4455-4677-8899-aabbccddeeff";
constexpr std::string_view b_hyphens = "ff000000-0000-4000-8000-000000000001";

std::string text_of(const vault::SecretString& text) {
    return std::string(text.view());
}

TEST(RecordItemsTest, ReadsDocumentsAndRefusesMalformedOnes) {
    struct Case {
        std::string_view name;
        std::string text;
        bool reads;
        std::size_t entries;
    };
    const std::string a(a_hyphens);
    const std::string b(b_hyphens);
    // The second case hides an "items" member inside another value, which must not be taken for
    // the top-level one. A repeated top-level "items" is refused even when both are empty. The
    // array form holds exactly one value: none or two are refused. Ids may be wrapped in braces or
    // carry the urn:uuid: prefix.
    const Case cases[] = {
        {"empty map", R"({"items":{}})", true, 0},
        {"two entries, other members skipped",
         R"({"v":[1,{"items":2}],"items":{")" + a + R"(":true,")" + b + R"(":{"x":1}},"w":null})",
         true, 2},
        {"array form", R"([{")" + a + R"(":1}])", true, 1},
        {"trailing white space",
         R"({"items":{}}  )"
         "\n",
         true, 0},
        {"braces and urn forms", R"({"items":{"{)" + a + R"(}":1,"urn:uuid:)" + b + R"(":2}})",
         true, 2},
        {"no items", R"({"other":{}})", false, 0},
        {"items twice", R"({"items":{},"items":{}})", false, 0},
        {"items not an object", R"({"items":[]})", false, 0},
        {"key not a uuid", R"({"items":{"x":true}})", false, 0},
        {"array of two", R"([{},{}])", false, 0},
        {"empty array", R"([])", false, 0},
        {"text after the value", R"({"items":{}} x)", false, 0},
        {"not JSON", R"({"items":{)", false, 0},
        {"a scalar", "true", false, 0},
    };
    for (const Case& c : cases) {
        auto items = parse_record_items(c.text);
        ASSERT_EQ(items.has_value(), c.reads) << c.name;
        if (items) {
            EXPECT_EQ(items->size(), c.entries) << c.name;
        } else {
            // Broken JSON and valid JSON of the wrong shape give the same kind of error.
            EXPECT_TRUE(items.error().is<ClientError::InvalidResponse>()) << c.name;
        }
    }
}

TEST(RecordItemsTest, OneIdInTwoSpellingsKeepsTheLaterValue) {
    std::string hex(a_hyphens);
    std::erase(hex, '-');
    // The same id written hyphenated, as 32 digits, then hyphenated again.
    const std::string text = R"({"items":{")" + std::string(a_hyphens) + R"(":1,")" + hex +
                             R"(":2,")" + std::string(b_hyphens) + R"(":3,")" + hex + R"(":4}})";
    auto items = parse_record_items(text);
    ASSERT_TRUE(items.has_value());
    // The map is keyed by the id's bytes, so spellings of one id meet in one entry. Values 1, 2
    // and 4 go to id_a in turn and 4 stays; 3 goes to id_b.
    ASSERT_EQ(items->size(), 2u);
    EXPECT_EQ(items->at(id_a), Json(4));
    EXPECT_EQ(items->at(id_b), Json(3));
}

TEST(RecordItemsTest, DepthLimitHoldsInsideValues) {
    // "items" and the entry's object take two levels of the limit.
    auto nested = [](std::size_t levels) {
        return std::string(levels, '[') + std::string(levels, ']');
    };
    const std::string prefix = R"({"items":{")" + std::string(a_hyphens) + R"(":)";
    // The limit is inclusive: max_json_depth - 2 arrays plus the two outer levels reach it exactly
    // and read, and one more array is refused.
    EXPECT_TRUE(parse_record_items(prefix + nested(vault::max_json_depth - 2) + "}}").has_value());
    EXPECT_FALSE(parse_record_items(prefix + nested(vault::max_json_depth - 1) + "}}").has_value());
}

TEST(RecordItemsTest, WritesCompactTextInIdOrder) {
    RecordItems items;
    EXPECT_EQ(text_of(write_record_items(items)), R"({"items":{}})");
    // Added in reverse, so the expected text shows that entries are ordered by id and not by
    // insertion. Inside a value the members keep their own order, with z before a.
    items[id_b] = Json::parse(R"({"z":1,"a":[true,null,1.5,"t"]})");
    items[id_a] = true;
    const std::string expected = R"({"items":{")" + std::string(a_hyphens) + R"(":true,")" +
                                 std::string(b_hyphens) + R"(":{"z":1,"a":[true,null,1.5,"t"]}}})";
    const std::string written = text_of(write_record_items(items));
    EXPECT_EQ(written, expected);
    auto again = parse_record_items(written);
    ASSERT_TRUE(again.has_value());
    EXPECT_TRUE(same_record_items(*again, items));
}

TEST(RecordItemsTest, ComparesValuesByTypeAndContent) {
    struct Case {
        std::string_view a;
        std::string_view b;
        bool same;
    };
    // Integers and floating point numbers never match, so 1 differs from 1.0. The parser stores 0
    // as unsigned and -0 as signed, yet they are equal in value. -1 and 18446744073709551615 share
    // the same 64 bits, so converting one to the other's type before comparing would wrongly match
    // them. Member order in objects is ignored, element order in arrays is not.
    const Case cases[] = {
        {"1", "1", true},
        {"1", "1.0", false},
        {"1.0", "1.0", true},
        {"0", "-0", true},
        {"-1", "-1", true},
        {"-1", "18446744073709551615", false},
        {"\"1\"", "1", false},
        {"true", "1", false},
        {"null", "false", false},
        {R"({"a":1,"b":[1,2]})", R"({"b":[1,2],"a":1})", true},
        {R"({"a":1})", R"({"a":1.0})", false},
        {R"({"a":1})", R"({"a":1,"b":1})", false},
        {"[1,2]", "[2,1]", false},
        {"[]", "{}", false},
    };
    for (const Case& c : cases) {
        const Json a = Json::parse(c.a);
        const Json b = Json::parse(c.b);
        EXPECT_EQ(same_json_value(a, b), c.same) << c.a << " vs " << c.b;
        // Compared both ways round, since a difference such as an extra member could be missed
        // from one side.
        EXPECT_EQ(same_json_value(b, a), c.same) << c.b << " vs " << c.a;
    }
    const RecordItems one{{id_a, Json(1)}};
    const RecordItems other_id{{id_b, Json(1)}};
    const RecordItems as_float{{id_a, Json(1.0)}};
    EXPECT_TRUE(same_record_items(one, RecordItems{{id_a, Json(1)}}));
    EXPECT_FALSE(same_record_items(one, other_id));
    EXPECT_FALSE(same_record_items(one, as_float));
    EXPECT_FALSE(same_record_items(one, RecordItems{}));
}

TEST(RecordItemsTest, OpensSealedRecordsAndKeepsTheOpenError) {
    const vault::Keyset keyset = *vault::new_keyset();
    const vault::Keyset other = *vault::new_keyset();
    const std::string plain = R"({"items":{")" + std::string(a_hyphens) + R"(":true}})";
    const auto sealed =
        vault::seal_record(keyset, account_id, "favorites", 3, vault::as_bytes(plain));
    ASSERT_TRUE(sealed.has_value());
    const RecordJson record{"favorites", 3, *sealed};

    auto items = read_record_items(keyset, account_id, sealed_record(record));
    ASSERT_TRUE(items.has_value());
    EXPECT_EQ(items->size(), 1u);

    // The wrong keyset fails while opening, before any parsing, and the vault error is carried
    // inside the client error rather than replaced by InvalidResponse.
    auto wrong_key = read_record_items(other, account_id, sealed_record(record));
    ASSERT_FALSE(wrong_key.has_value());
    const auto* vault_error = wrong_key.error().get_if<vault::VaultError>();
    ASSERT_NE(vault_error, nullptr);
    EXPECT_EQ(vault_error->kind(), vault::VaultErrorKind::Corrupted);

    // Bound to the name and the version.
    const vault::ServerRecordRow renamed{"archived", 3, *sealed};
    EXPECT_FALSE(read_record_items(keyset, account_id, sealed_record(renamed)).has_value());
    EXPECT_FALSE(read_record_items_or_none(keyset, account_id, {"favorites", 4, *sealed}));
    // The failure turns into an empty map, so a caller of this form can't tell it from a record
    // without entries.
    EXPECT_TRUE(read_record_items_or_empty(other, account_id, sealed_record(record)).empty());

    const auto not_a_map =
        vault::seal_record(keyset, account_id, "favorites", 1, vault::as_bytes("[1]"));
    ASSERT_TRUE(not_a_map.has_value());
    // This record opens with the right key, name and version, but its text is an array holding a
    // number where the map belongs. The error therefore comes from parsing.
    auto unreadable = read_record_items(keyset, account_id, {"favorites", 1, *not_a_map});
    ASSERT_FALSE(unreadable.has_value());
    EXPECT_TRUE(unreadable.error().is<ClientError::InvalidResponse>());
}

TEST(RecordItemsTest, KnowsTheMergeableNames) {
    for (std::string_view name : {"favorites", "archived", "contacts", "backup-invitations"}) {
        EXPECT_TRUE(is_mergeable_record(name)) << name;
    }
    // Names match exactly: a capital letter or a trailing space is enough to miss.
    for (std::string_view name : {"security", "Favorites", "favorites ", ""}) {
        EXPECT_FALSE(is_mergeable_record(name)) << name;
    }
}

}  // namespace
}  // namespace vorlamen::sync
