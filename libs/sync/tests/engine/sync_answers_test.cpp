// Reading the pull's pages and the resync's manifest and records list.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sync/engine/full_resync.h"
#include "sync/engine/sync_pull.h"

namespace vorlamen::sync {
namespace {

constexpr const char* id_a = "0a1b2c3d-4e5f-4071-8293-a4b5c6d7e8f9";

// `reads` tells whether the reader must accept `text`; the refused rows each break a single rule.
struct Row {
    const char* name;
    std::string text;
    bool reads;
};

// A page may be an object or an array of values in a fixed order. The object needs its five
// required keys and may leave out the rest, while the array is taken with 8 or 12 values and
// refused with 5 or 13. Null is allowed for `recovery` and `backup` but not for a list.
TEST(SyncJsonReader, RequiredListsOptionalTailAndTheArrayForm) {
    // Rows below drop the opening brace with `substr(1)` to put a key of their own in front.
    // `{"cursor":2,` before the rest thus gives a page with `cursor` twice, which must be refused.
    const std::string empty_page = R"({"cursor":57,"more":false,"items":[],"removed":[],)"
                                   R"("records":[]})";
    const std::vector<Row> rows = {
        {"the five required", empty_page, true},
        {"an unknown key skipped", R"({"notice":{"x":[1]},)" + empty_page.substr(1), true},
        {"optional lists given",
         R"({"cursor":1,"more":true,"items":[],"removed":[")" + std::string(id_a) +
             R"("],"records":[],"changed":["device","x"],"people":[],)"
             R"("recovery":null,"backup":null,"spaces":[],"groups":[],)"
             R"("everyone":[]})",
         true},
        {"eight values", R"([57,false,[],[],[],[],[],null])", true},
        {"twelve values", R"([57,false,[],[],[],[],[],null,null,[],[],[]])", true},
        {"five values", R"([57,false,[],[],[]])", false},
        {"thirteen values", R"([57,false,[],[],[],[],[],null,null,[],[],[],1])", false},
        {"items null", R"({"cursor":1,"more":false,"items":null,"removed":[],"records":[]})",
         false},
        {"records missing", R"({"cursor":1,"more":false,"items":[],"removed":[]})", false},
        {"people null", R"({"people":null,)" + empty_page.substr(1), false},
        {"changed null", R"({"changed":null,)" + empty_page.substr(1), false},
        {"spaces null", R"({"spaces":null,)" + empty_page.substr(1), false},
        {"a changed name that is not text", R"({"changed":[1],)" + empty_page.substr(1), false},
        {"a removed id that is not a UUID",
         R"({"cursor":1,"more":false,"items":[],)"
         R"("removed":["x"],"records":[]})",
         false},
        {"more as a string",
         R"({"cursor":1,"more":"true","items":[],"removed":[],)"
         R"("records":[]})",
         false},
        {"a negative cursor",
         R"({"cursor":-1,"more":false,"items":[],"removed":[],)"
         R"("records":[]})",
         false},
        {"a repeated key", R"({"cursor":2,)" + empty_page.substr(1), false},
        {"trailing text", empty_page + " x", false},
        {"a nested array in changed", R"({"changed":[["device"]],)" + empty_page.substr(1), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto page = read_sync_json(row.text);
        // `error()` may be called only when there is no page, hence the condition in the message.
        EXPECT_EQ(page.has_value(), row.reads) << (page ? "" : page.error().text());
    }
    // Index 2 is the row with the optional lists, so a new row has to go after it or this index
    // must change.
    auto page = read_sync_json(rows[2].text);
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->more);
    // The unknown name `x` is kept as it came; the reader doesn't filter the names.
    EXPECT_EQ(page->changed, (std::vector<std::string>{"device", "x"}));
    ASSERT_EQ(page->removed.size(), 1u);
    EXPECT_EQ(uuid_text(page->removed[0]), id_a);
    EXPECT_EQ(read_sync_json(empty_page)->cursor, 57u);
}

TEST(SyncPath, DecimalWithoutLeadingZeros) {
    EXPECT_EQ(sync_path(0), "v1/sync?cursor=0");
    // This is 2^64 - 1, the largest cursor the type can hold, so no signed conversion may happen
    // on the way to the text.
    EXPECT_EQ(sync_path(18446744073709551615u), "v1/sync?cursor=18446744073709551615");
}

// The manifest follows the same pattern with other bounds: three required keys in the object form,
// and an array taken with 4 or 8 values but refused with 3 or 9.
TEST(ManifestReaders, ItemsRecordsAndTheirArrayForms) {
    const std::string item = std::string(R"({"id":")") + id_a + R"(","version":3})";
    const std::vector<Row> rows = {
        {"the three required", R"({"cursor":9,"items":[)" + item + R"(],"records":[]})", true},
        {"four values", R"([9,[],[["favorites",2]],null])", true},
        {"eight values", R"([9,[],[],null,null,[],[],[]])", true},
        {"three values", R"([9,[],[]])", false},
        {"nine values", R"([9,[],[],null,null,[],[],[],1])", false},
        {"items null", R"({"cursor":9,"items":null,"records":[]})", false},
        {"cursor missing", R"({"items":[],"records":[]})", false},
        {"groups null", R"({"cursor":9,"items":[],"records":[],"groups":null})", false},
        {"an item of two values",
         R"({"cursor":9,"items":[[")" + std::string(id_a) + R"(",3]],"records":[]})", false},
        {"a record of three values", R"({"cursor":9,"items":[],"records":[["x",1,2]]})", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(read_manifest_json(row.text).has_value(), row.reads);
    }
    // An item in array form has exactly three values, the last being the time of deletion; with
    // only id and version it is refused, though the object form may leave that time out.
    auto trashed = read_manifest_item_json(std::string("[\"") + id_a + R"(",4,"2024-01-01"])");
    ASSERT_TRUE(trashed);
    EXPECT_EQ(trashed->deleted_at, "2024-01-01");
    EXPECT_FALSE(read_manifest_item_json(std::string("[\"") + id_a + R"(",4])"));
    // The closing brace is cut off and a second `version` added, so the text holds both 3 and 4
    // for one key and must be refused.
    EXPECT_FALSE(read_manifest_item_json(item.substr(0, item.size() - 1) + R"(,"version":4})"));

    EXPECT_TRUE(read_records_json(R"({"records":[["favorites",1,"AQID"]]})"));
    // The array form has one value, the list itself. `[[]]` is therefore an empty list of records,
    // while `[[],[]]` has one value too many.
    EXPECT_TRUE(read_records_json(R"([[]])"));
    EXPECT_FALSE(read_records_json(R"({"records":null})"));
    EXPECT_FALSE(read_records_json(R"({})"));
    EXPECT_FALSE(read_records_json(R"([[],[]])"));
}

}  // namespace
}  // namespace vorlamen::sync
