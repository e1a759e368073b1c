/*
 * Checks the small helpers around items: moving the update time on, counting flagged items,
 * listing form rows by kind, and reading and writing the JSON record of item ids. The record is
 * tested from both ends, first reading and refusing hand-written JSON, then writing sets whose
 * output must read back as the same set. Ids built from a single byte and their UUID texts are
 * shared by these tests.
 */
#include "vault/draft/item_helpers.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "platform/testing/fixed_clock.h"
#include "vault/draft/form_rows.h"
#include "vault/draft/received_record.h"

namespace vorlamen::vault {
namespace {

using platform::testing::FixedClock;

// Only the last byte differs, so ids sort by the number given, and id_of(1) and id_of(2) are the
// byte forms of id_a and id_b.
ItemId id_of(std::uint8_t last) {
    std::array<std::uint8_t, item_id_bytes> bytes{};
    bytes[15] = last;
    return ItemId(bytes);
}

TEST(TouchItem, AlwaysMovesForward) {
    struct Row {
        const char* name;
        std::int64_t updated_at;
        std::int64_t now;
        std::int64_t expected;
    };
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    // The new time is the clock's, unless that would not be later than the old one; then it is the
    // old time plus one. With 9000 stored and the clock at 5000 the result is 9001. At the largest
    // value there is no room for the plus one, so the time stays where it is instead of
    // overflowing.
    const Row rows[] = {
        {"clock ahead", 1000, 5000, 5000},  {"same millisecond", 5000, 5000, 5001},
        {"clock behind", 9000, 5000, 9001}, {"clock before 1970", 0, -5, 1},
        {"saturates", max, 5000, max},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Item item;
        item.updated_at = row.updated_at;
        touch_item(item, FixedClock(row.now));
        EXPECT_EQ(item.updated_at, row.expected);
    }
}

TEST(CountFlaggedItems, CountsDistinctItemsWithAFindingLeft) {
    // Entries marked true do not count. Item 1 has two open entries but counts once, item 2 has
    // none, item 3 still has one beside its marked entry, and item 4 has one: three items in all.
    const std::vector<FindingEntry> findings = {
        {id_of(1), false}, {id_of(1), false}, {id_of(2), true},
        {id_of(3), true},  {id_of(3), false}, {id_of(4), false},
    };
    EXPECT_EQ(count_flagged_items(findings), 3U);
    EXPECT_EQ(count_flagged_items({}), 0U);
}

TEST(RowsOfKind, ListsEachKindsRows) {
    struct Row {
        const char* name;
        ContentKind kind;
        IdentityEntity entity;
        std::vector<std::uint8_t> rows;
    };
    // Raw numbers are compared as a vector, so both the order of the rows and the numeric values
    // of FormRow are fixed here. Person and company share the identity kind but differ in rows and
    // order: 23, 24 and 25 appear only for a company, 15 only for a person. Row 37 closes every
    // list and is all that an unknown kind gets.
    const Row rows[] = {
        {"login", ContentKind::Login, IdentityEntity::Person, {0, 1, 2, 34, 35, 36, 37}},
        {"card", ContentKind::CreditCard, IdentityEntity::Person, {4, 5, 6, 7, 8, 9, 37}},
        {"company",
         ContentKind::Identity,
         IdentityEntity::Company,
         {32, 23, 24, 16, 25, 31, 13, 14, 17, 18, 19, 20, 21, 22, 37}},
        {"person",
         ContentKind::Identity,
         IdentityEntity::Person,
         {32, 31, 13, 14, 16, 15, 17, 18, 19, 20, 21, 22, 37}},
        {"API key", ContentKind::ApiKey, IdentityEntity::Person, {26, 27, 28, 29, 37}},
        {"Wi-Fi", ContentKind::Wifi, IdentityEntity::Company, {30, 1, 33, 37}},
        {"secure note", ContentKind::SecureNote, IdentityEntity::Person, {37}},
        {"account", ContentKind::Account, IdentityEntity::Person, {37}},
        {"unknown kind", static_cast<ContentKind>(9), IdentityEntity::Person, {37}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::uint8_t> numbers;
        for (const FormRow form_row : rows_of_kind(row.kind, row.entity)) {
            numbers.push_back(static_cast<std::uint8_t>(form_row));
        }
        EXPECT_EQ(numbers, row.rows);
    }
    EXPECT_EQ(form_row_of(FieldId::Ssid), static_cast<FormRow>(30));
}

constexpr const char* id_a = "00000000-0000-0000-0000-000000000001";
constexpr const char* id_b = "00000000-0000-0000-0000-000000000002";

TEST(IdSetFromItems, ReadsTheRecordAndItsBareArray) {
    struct Row {
        const char* name;
        std::string json;
        std::set<ItemId> expected;
    };
    // Only "items" at the top level is read: in the "other keys skipped" row the inner "items":1
    // would be a wrong type if it were looked at. A record without "items" is an empty set, not an
    // error.
    const Row rows[] = {
        {"object",
         std::string("{\"items\":[\"") + id_b + "\",\"" + id_a + "\"]}",
         {id_of(1), id_of(2)}},
        {"bare array", std::string("[\"") + id_a + "\"]", {id_of(1)}},
        {"repeats kept once", std::string("[\"") + id_a + "\",\"" + id_a + "\"]", {id_of(1)}},
        {"other keys skipped",
         std::string("{\"v\":{\"items\":1},\"items\":[\"") + id_a + "\"]}",
         {id_of(1)}},
        {"no items", "{\"other\":[]}", {}},
        {"empty array", "[]", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto ids = id_set_from_items(row.json);
        // ASSERT leaves the test here, because the set may be dereferenced only when reading
        // succeeded.
        ASSERT_TRUE(ids.has_value()) << ids.error().debug();
        EXPECT_EQ(*ids, row.expected);
    }
}

TEST(IdSetFromItems, RefusesMalformedRecords) {
    struct Row {
        const char* name;
        std::string json;
        ReadErrorKind kind;
    };
    // One bad element refuses the whole record, even after a good id, and a second "items" is
    // refused although it is empty. A null "items" is a wrong type, unlike a missing one, which
    // reads as an empty set.
    const Row rows[] = {
        {"repeated items", std::string("{\"items\":[\"") + id_a + "\"],\"items\":[]}",
         ReadErrorKind::DuplicateField},
        {"not a UUID", std::string("[\"") + id_a + "\",\"nope\"]", ReadErrorKind::BadTextForm},
        {"number element", "[1]", ReadErrorKind::WrongType},
        {"items not a list", "{\"items\":\"x\"}", ReadErrorKind::WrongType},
        {"null items", "{\"items\":null}", ReadErrorKind::WrongType},
        {"string record", "\"x\"", ReadErrorKind::WrongType},
        {"truncated", "{\"items\":[", ReadErrorKind::SyntaxError},
        {"trailing text", "[] []", ReadErrorKind::TrailingText},
        {"empty", "", ReadErrorKind::SyntaxError},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto ids = id_set_from_items(row.json);
        ASSERT_FALSE(ids.has_value());
        EXPECT_EQ(ids.error().kind, row.kind) << ids.error().debug();
    }
}

TEST(ReceivedRecordJson, WritesTheRecordForm) {
    struct Row {
        const char* name;
        std::set<ItemId> ids;
        std::string json;
    };
    // All bytes 0xAB: it sorts after the small ids although it is inserted first, and its hex
    // digits are all letters, so their case shows.
    std::array<std::uint8_t, item_id_bytes> high{};
    high.fill(0xAB);
    const Row rows[] = {
        {"empty", {}, "{\"items\":[]}"},
        {"one", {id_of(1)}, std::string("{\"items\":[\"") + id_a + "\"]}"},
        // Byte order, not insertion order; hex digits in lower case.
        {"ascending bytes",
         {ItemId(high), id_of(2), id_of(1)},
         std::string("{\"items\":[\"") + id_a + "\",\"" + id_b +
             "\",\"abababab-abab-abab-abab-abababababab\"]}"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string json = received_record_json(row.ids);
        EXPECT_EQ(json, row.json);
        // Whatever the writer puts out must be accepted by the reader and give the same ids.
        EXPECT_EQ(id_set_from_items(json), row.ids);
    }
}

}  // namespace
}  // namespace vorlamen::vault
