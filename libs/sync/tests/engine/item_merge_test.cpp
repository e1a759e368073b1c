/*
 * Checks the JSON layer under the item merge, without a store or a server: values are parsed from
 * literals, merged against a base and compared with same_json_value. The merge test relies on that
 * comparison, and the second test fixes what it treats as equal. The last test takes a real item
 * to a JSON value and back.
 */
#include "sync/engine/item_merge.h"

#include <string>

#include <gtest/gtest.h>

#include "vault/item_reader/item_reader.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::sync {
namespace {

// A literal that does not parse fails the test with its text and gives a default value, so the
// remaining cases still run.
vault::JsonValue parse(std::string_view text) {
    auto value = vault::parse_json_value(text);
    EXPECT_TRUE(value.has_value()) << text;
    return value ? std::move(*value) : vault::JsonValue{};
}

// prefer_left settles only what both sides changed differently. A change on one side is taken
// regardless: notes removed on the left stay removed with the right preferred. updated_at and
// site_icon may differ on both sides without a conflict, and the icon ignores the preference:
// fetched at 9 it beats 5 with the left preferred, and at 5 each the left is kept with the right
// preferred.
TEST(ItemMergeTest, MergesMembersThreeWays) {
    struct Case {
        std::string_view name;
        std::string_view base, left, right;
        bool prefer_left;
        std::string_view merged;
        bool conflict;
    };
    // With a null base every member counts as added. In that case a is 1 on both sides and agrees,
    // b is 2 against 3 and goes to the left as a conflict, and c exists only on the right and is
    // taken.
    const Case cases[] = {
        {"only updated_at differs", R"({"title":"a","updated_at":1})",
         R"({"title":"a","updated_at":3})", R"({"title":"a","updated_at":2})", true,
         R"({"title":"a","updated_at":3})", false},
        {"one side changed", R"({"title":"a","notes":"n"})", R"({"title":"a","notes":"m"})",
         R"({"title":"b","notes":"n"})", true, R"({"title":"b","notes":"m"})", false},
        {"both changed, left preferred", R"({"title":"a"})", R"({"title":"l"})", R"({"title":"r"})",
         true, R"({"title":"l"})", true},
        {"both changed, right preferred", R"({"title":"a"})", R"({"title":"l"})",
         R"({"title":"r"})", false, R"({"title":"r"})", true},
        {"notes removed on one side", R"({"title":"a","notes":"n"})", R"({"title":"a"})",
         R"({"title":"a","notes":"n"})", false, R"({"title":"a"})", false},
        {"member added on the right", R"({"a":1})", R"({"a":1})", R"({"a":1,"b":2})", true,
         R"({"a":1,"b":2})", false},
        {"1 and 1.0 differ", R"({"a":1})", R"({"a":1.0})", R"({"a":2})", true, R"({"a":1.0})",
         true},
        {"content merges inside", R"({"content":{"kind":"login","username":"u","password":"p"}})",
         R"({"content":{"kind":"login","username":"v","password":"p"}})",
         R"({"content":{"kind":"login","username":"u","password":"q"}})", true,
         R"({"content":{"kind":"login","username":"v","password":"q"}})", false},
        {"arrays are taken whole", R"({"tags":["a"]})", R"({"tags":["a","b"]})",
         R"({"tags":["c"]})", false, R"({"tags":["c"]})", true},
        {"no base: left wins every change", "null", R"({"a":1,"b":2})", R"({"a":1,"b":3,"c":4})",
         true, R"({"a":1,"b":2,"c":4})", true},
        {"not objects", "1", "[1]", R"({"a":1})", true, "[1]", true},
        {"later site icon", R"({"site_icon":null})",
         R"({"site_icon":{"site":"a.example","media_type":"image/png","data":"AA","fetched_at":5}})",
         R"({"site_icon":{"site":"b.example","media_type":"image/png","data":"AA","fetched_at":9}})",
         true,
         R"({"site_icon":{"site":"b.example","media_type":"image/png","data":"AA","fetched_at":9}})",
         false},
        {"equal fetched_at keeps left", R"({})",
         R"({"site_icon":{"site":"a.example","media_type":"image/png","data":"AA","fetched_at":5}})",
         R"({"site_icon":{"site":"b.example","media_type":"image/png","data":"AA","fetched_at":5}})",
         false,
         R"({"site_icon":{"site":"a.example","media_type":"image/png","data":"AA","fetched_at":5}})",
         false},
    };
    for (const Case& c : cases) {
        const MergedValue merged =
            merge_json_values(parse(c.base), parse(c.left), parse(c.right), c.prefer_left);
        // Compared as values, so the order in which the merge writes the members does not matter.
        EXPECT_TRUE(same_json_value(merged.value, parse(c.merged))) << c.name;
        EXPECT_EQ(merged.conflict, c.conflict) << c.name;
    }
}

TEST(ItemMergeTest, ComparesValuesByKind) {
    struct Case {
        std::string_view a, b;
        bool same;
    };
    // An integer and a fraction are different kinds, so 1 and 1.0 differ. The object and the array
    // that only extend their partner guard against a comparison that stops at the end of the
    // shorter one.
    const Case cases[] = {
        {"1", "1", true},
        {"1", "1.0", false},
        {"-1", "-1", true},
        {R"({"a":1,"b":"x"})", R"({"b":"x","a":1})", true},
        {R"({"a":1})", R"({"a":1,"b":1})", false},
        {R"(["a"])", R"(["a","a"])", false},
        {"null", "false", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(same_json_value(parse(c.a), parse(c.b)), c.same) << c.a << " vs " << c.b;
    }
}

TEST(ItemMergeTest, ItemsRoundTripThroughValues) {
    const vault::Item item = vault::testing::login_item("mail", "secret", 2);
    auto value = item_to_json_value(item);
    ASSERT_TRUE(value.has_value());
    // read_item_value consumes its argument, so it gets a copy. The copy is compared first, which
    // tells a fault in copying from one in reading.
    vault::JsonValue copy = copy_json_value(*value);
    EXPECT_TRUE(same_json_value(copy, *value));
    auto read = vault::read_item_value(std::move(copy));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, item);
}

}  // namespace
}  // namespace vorlamen::sync
