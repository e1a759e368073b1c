/*
 * Checks the JSON value behind the vault's "security" record: reading and compact writing, the
 * edit for the breach switch, the filter for dismissals, and then the store calls that load,
 * change and save the record. The first tests go from text to SecurityJson and back through
 * text_of, so member order and untouched values are compared byte for byte. The later ones run on
 * a real store: they plant a record with put_record or damage it with raw SQL, make the call, and
 * look at what is stored afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "security_fixture.h"
#include "vault/item_reader/json_events.h"
#include "vault/security/security_state.h"

namespace vorlamen::vault {
namespace {

using testing::SecurityVaultTest;

// Builds the string from pointer and length, so a NUL byte in the output would not cut the
// comparison short.
std::string text_of(const SecurityJson& value) {
    const SecretBytes bytes = value.to_text();
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// For 3 levels this gives [[[]]]. As the value of a member the whole text is one level deeper,
// because the object around it counts too.
std::string nested_arrays(std::size_t levels) {
    return std::string(levels, '[') + std::string(levels, ']');
}

TEST(SecurityJson, ParsesObjectsInTextOrderAndWritesThemCompactly) {
    struct Row {
        const char* name;
        std::string text;
        std::string written;
    };
    // The last row is the deepest text accepted: the object is one level and the arrays fill the
    // other max_json_depth - 1. In the string row the tab, the quote and U+0001 are decoded and
    // escaped again, while the two bytes of the accented letter pass through as they are.
    const std::vector<Row> rows = {
        {"members keep their order, white space goes",
         "{ \"z\" : 1 ,\n \"breach_check\" : true, \"a\" : [ 1.5 , null, -3, {} ] }",
         R"({"z":1,"breach_check":true,"a":[1.5,null,-3,{}]})"},
        {"a repeated key keeps its first place and its last value", R"({"a":1,"b":2,"a":3})",
         R"({"a":3,"b":2})"},
        {"strings are escaped by the writer", "{\"s\":\"tab\\t quote\\\" \\u0001 \xC3\xA9\"}",
         "{\"s\":\"tab\\t quote\\\" \\u0001 \xC3\xA9\"}"},
        {"126 levels inside the object are kept",
         R"({"d":)" + nested_arrays(max_json_depth - 1) + "}",
         R"({"d":)" + nested_arrays(max_json_depth - 1) + "}"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SecurityJson object = parse_security_json(row.text);
        EXPECT_TRUE(object.is_object());
        EXPECT_EQ(text_of(object), row.written);
    }
}

// The caller sees no parse error: damaged text and a root of another type both give an object that
// can be edited at once.
TEST(SecurityJson, AnythingButOneObjectBecomesANewEmptyObject) {
    // The row with the NUL byte passes a length of 4, because the plain literal would end at the
    // NUL and leave {}, which is valid. The last row is one level past the limit: max_json_depth
    // arrays plus the object.
    const std::vector<std::pair<const char*, std::string>> rows = {
        {"not JSON", "{breach_check:true}"},
        {"empty", ""},
        {"an array", "[]"},
        {"a string", R"("x")"},
        {"text after the object", "{} x"},
        {"text after a NUL byte", std::string("{}\0x", 4)},
        {"byte order mark", "\xEF\xBB\xBF{}"},
        {"invalid UTF-8", "{\"s\":\"\xFF\"}"},
        {"128 levels", R"({"d":)" + nested_arrays(max_json_depth) + "}"},
    };
    for (const auto& [name, text] : rows) {
        SCOPED_TRACE(name);
        const SecurityJson object = parse_security_json(text);
        EXPECT_TRUE(object.is_object());
        EXPECT_EQ(object.size(), 0u);
        EXPECT_EQ(text_of(object), "{}");
    }
}

// Switching off also empties "breaches", and adds it when absent; switching on touches the switch
// alone. Stored counts therefore survive a switch on but not a switch off.
TEST(SecurityJson, BreachSwitchEditKeepsEverythingElseInPlace) {
    struct Row {
        const char* name;
        std::string before;
        bool on;
        std::string after;
    };
    const std::vector<Row> rows = {
        {"on, empty object", "{}", true, R"({"breach_check":true})"},
        {"off, empty object", "{}", false, R"({"breach_check":false,"breaches":{}})"},
        {"off, unknown key between the two kept with its value",
         R"({"breach_check":true,"later":{"v":[1,"two",{"three":3.25}]},"breaches":{"ab":{"count":3}},"salt":"s"})",
         false,
         R"({"breach_check":false,"later":{"v":[1,"two",{"three":3.25}]},"breaches":{},"salt":"s"})"},
        {"on keeps the counts", R"({"breaches":{"ab":{"count":3}},"breach_check":false})", true,
         R"({"breaches":{"ab":{"count":3}},"breach_check":true})"},
        {"a string switch is replaced in place", R"({"x":1,"breach_check":"yes","y":2})", true,
         R"({"x":1,"breach_check":true,"y":2})"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SecurityJson object = parse_security_json(row.before);
        // Edits the object itself, so a member keeps the position it had. A missing key goes to
        // the end, "breach_check" ahead of "breaches".
        apply_breach_check(object, row.on);
        EXPECT_EQ(text_of(object), row.after);
    }
}

// Item id and kind must both be equal as text, and the basis takes no part. One call thus drops
// the entries with basis a, with basis b and with none, while elements that do not fit the pattern
// are carried over in their order.
TEST(DismissalsWithout, RemovesOnlyExactMatchesOfItemAndKind) {
    const std::string id = "0f8e2a4c-1b3d-4e5f-8a9b-0c1d2e3f4a5b";
    struct Row {
        const char* name;
        std::string object;
        std::string kept;
    };
    const std::vector<Row> rows = {
        {"no dismissed key", R"({"salt":"s"})", "[]"},
        {"dismissed an object", R"({"dismissed":{"item_id":")" + id + R"(","kind":"weak"}})", "[]"},
        {"every basis of the item and kind goes",
         R"({"dismissed":[{"item_id":")" + id + R"(","kind":"weak","basis":"a"},)" +
             R"({"kind":"weak","item_id":")" + id + R"(","basis":"b"},)" + R"({"item_id":")" + id +
             R"(","kind":"weak"}]})",
         "[]"},
        {"other kinds, upper-case ids, odd elements and types stay",
         R"({"dismissed":[{"item_id":")" + id + R"(","kind":"reused","basis":"a"},)" +
             R"({"item_id":"0F8E2A4C-1B3D-4E5F-8A9B-0C1D2E3F4A5B","kind":"weak","basis":"a"},)" +
             R"(5,["weak"],{"kind":"weak"},{"item_id":")" + id + R"("},)" + R"({"item_id":")" + id +
             R"(","kind":["weak"]},)" + R"({"item_id":")" + id +
             R"(","kind":"weak","basis":"gone"}]})",
         R"([{"item_id":")" + id + R"(","kind":"reused","basis":"a"},)" +
             R"({"item_id":"0F8E2A4C-1B3D-4E5F-8A9B-0C1D2E3F4A5B","kind":"weak","basis":"a"},)" +
             R"(5,["weak"],{"kind":"weak"},{"item_id":")" + id + R"("},)" + R"({"item_id":")" + id +
             R"(","kind":["weak"]}])"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The result is an array even when "dismissed" is absent or is an object, so a caller can
        // append to it without looking at its type.
        const SecurityJson kept =
            dismissals_without(parse_security_json(row.object), id, FindingKind::Weak);
        EXPECT_TRUE(kept.is_array());
        EXPECT_EQ(text_of(kept), row.kept);
    }
}

// An edit on the wrong type does nothing: set leaves an array as it was and push_back leaves an
// object as it was, which is why object ends with just a, b and d.
TEST(SecurityJson, SetReplacesInPlaceOrAppendsAndOnlyEditsObjects) {
    SecurityJson object = parse_security_json(R"({"a":1,"b":{"c":2}})");
    object.set("b", SecurityJson::text("x"));
    object.set("d", SecurityJson::boolean(false));
    EXPECT_EQ(text_of(object), R"({"a":1,"b":"x","d":false})");
    // string_member answers for strings only: "a" holds the number 1 and reads as absent.
    EXPECT_EQ(object.string_member("b"), std::optional<std::string_view>("x"));
    EXPECT_EQ(object.string_member("a"), std::nullopt);

    SecurityJson list = SecurityJson::empty_array();
    list.set("a", SecurityJson::text("ignored"));
    list.push_back(SecurityJson::text("y"));
    object.push_back(SecurityJson::text("ignored"));
    EXPECT_EQ(text_of(list), R"(["y"])");
    EXPECT_EQ(object.size(), 3u);
}

using SecurityJsonStore = SecurityVaultTest;

// The first call creates the record with one key. Switching off then adds an empty "breaches",
// although no counts were ever stored.
TEST_F(SecurityJsonStore, BreachSwitchWithoutARecordStoresOnlyWhatItSets) {
    ASSERT_TRUE(set_breach_check(store(), true).has_value());
    EXPECT_EQ(record_text(), R"({"breach_check":true})");
    EXPECT_TRUE(breach_check_enabled(store()));
    ASSERT_TRUE(set_breach_check(store(), false).has_value());
    EXPECT_EQ(record_text(), R"({"breach_check":false,"breaches":{}})");
}

// A record that opens but holds no JSON is replaced. One that does not open is an error instead
// and stays as it is, as the test on store errors shows.
TEST_F(SecurityJsonStore, BreachSwitchOnAnUnreadableRecordWritesAFreshObject) {
    put_record("not json at all");
    ASSERT_TRUE(set_breach_check(store(), true).has_value());
    EXPECT_EQ(record_text(), R"({"breach_check":true})");
}

// A switch that is not a JSON boolean reads as off, yet it can still be set, and the salt next to
// it is kept.
TEST_F(SecurityJsonStore, BreachSwitchOnAStringSwitchStillWorks) {
    put_record(R"({"breach_check":"on","salt":"s"})");
    EXPECT_FALSE(breach_check_enabled(store()));
    ASSERT_TRUE(set_breach_check(store(), true).has_value());
    EXPECT_EQ(record_text(), R"({"breach_check":true,"salt":"s"})");
    EXPECT_TRUE(breach_check_enabled(store()));
}

TEST_F(SecurityJsonStore, StoreErrorsArePassedUpAndNothingIsWritten) {
    put_record(R"({"breach_check":true})");
    const std::string row = record_row();
    testing::raw_exec(path(),
                      "UPDATE records SET ciphertext = zeroblob(40) WHERE name = 'security'");
    const std::string damaged = record_row();
    // Shows that the UPDATE reached the record; otherwise the checks below would pass or fail on
    // an intact one.
    ASSERT_NE(damaged, row);

    auto loaded = load_security_json(store());
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(loaded.error(), VaultErrorKind::Corrupted);
    auto switched = set_breach_check(store(), false);
    ASSERT_FALSE(switched.has_value());
    EXPECT_EQ(switched.error(), VaultErrorKind::Corrupted);
    // The failed load has to end the call before any write, or a fresh object would take the place
    // of the damaged record.
    EXPECT_EQ(record_row(), damaged);

    // The lock comes first: the record is still damaged, but all three calls now answer Locked.
    // record_row reads the row even so.
    store().lock();
    EXPECT_EQ(load_security_json(store()).error(), VaultErrorKind::Locked);
    EXPECT_EQ(set_breach_check(store(), true).error(), VaultErrorKind::Locked);
    EXPECT_EQ(save_security_json(store(), SecurityJson()).error(), VaultErrorKind::Locked);
    EXPECT_EQ(record_row(), damaged);
}

// The text is already in compact form, so the stored record must equal it exactly, including x and
// y, which the breach switch does not use.
TEST_F(SecurityJsonStore, SaveWritesTheWholeObjectAndLoadReadsItBack) {
    const std::string text = R"({"x":[1,2],"salt":"s","breach_check":true,"y":null})";
    ASSERT_TRUE(save_security_json(store(), parse_security_json(text)).has_value());
    EXPECT_EQ(record_text(), text);
    auto loaded = load_security_json(store());
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(*loaded, parse_security_json(text));
}

}  // namespace
}  // namespace vorlamen::vault
