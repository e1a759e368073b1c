// The item record, its custom fields and its site icon, read straight from the text, and the
// common reading rules they follow.

#include "vault/item_reader/item_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "reader_test_support.h"
#include "vault/item_reader/uuid_text.h"

namespace vorlamen::vault {
namespace {

using testing::item_with_content;
using testing::note_with;
using testing::read_both;
using testing::test_id;

// The shortest content the reader takes: an object holding nothing but its kind. Tests splice it
// into larger texts as raw JSON, so it carries no comma or white space of its own.
const std::string note_content = R"({"kind":"secure_note"})";

// Gives that many opening brackets followed by as many closing ones, so nested(3) is "[[[]]]" and
// adds three levels of nesting. A depth of 0 gives an empty string, which is no JSON value, so
// callers that subtract from a depth must leave at least 1.
std::string nested(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// One refused input. The name only labels the row in the test output; the text is an owning string
// because rows are pieced together at run time and some hold NUL bytes.
struct FailureRow {
    const char* name;
    std::string text;
    ReadErrorKind kind;
};

// For inputs that must fail with the same kind whether the item is read from text or from a parsed
// value. A row whose kind depends on the path belongs in expect_text_failures, with a separate
// check through read_value_path where the other result matters.
void expect_failures_on_both_paths(const std::vector<FailureRow>& rows) {
    for (const FailureRow& row : rows) {
        SCOPED_TRACE(row.name);
        auto item = read_both(row.text);
        // A fatal check returns from this helper only. If one row is read successfully, the rows
        // after it are not tried, whereas a wrong kind is recorded and the loop goes on.
        ASSERT_FALSE(item.has_value());
        EXPECT_EQ(item.error().kind, row.kind) << item.error().debug();
    }
}

// For failures tied to the text itself, such as repeated keys, trailing characters and broken
// syntax. Besides the kind, each error must carry a line, which errors from the parsed-value path
// do not have.
void expect_text_failures(const std::vector<FailureRow>& rows) {
    for (const FailureRow& row : rows) {
        SCOPED_TRACE(row.name);
        auto item = read_item_json(row.text);
        ASSERT_FALSE(item.has_value());
        EXPECT_EQ(item.error().kind, row.kind) << item.error().debug();
        EXPECT_TRUE(item.error().line.has_value());
    }
}

TEST(ItemReader, TheSmallestItemTakesTheDefaults) {
    auto item = read_both(item_with_content(note_content));
    // The streamed error().debug() is evaluated only when the check fails, so error() is not
    // called on a result that holds an item. The other tests rely on this too.
    ASSERT_TRUE(item.has_value()) << item.error().debug();
    EXPECT_EQ(item->id.to_string(), test_id);
    EXPECT_EQ(item->title.view(), "t");
    EXPECT_EQ(item->content.kind(), ContentKind::SecureNote);
    EXPECT_TRUE(item->notes.empty());
    EXPECT_TRUE(item->tags.empty());
    EXPECT_FALSE(item->favorite);
    EXPECT_TRUE(item->fields.empty());
    EXPECT_EQ(item->created_at, 1);
    EXPECT_EQ(item->updated_at, 2);
    EXPECT_FALSE(item->archived_at.has_value());
    EXPECT_FALSE(item->site_icon.has_value());
}

TEST(ItemReader, KeyOrderAndUnlistedKeysDoNotMatter) {
    // Keys match by exact case, so "Title" is skipped as unlisted and the title stays "t". The key
    // "x" appears twice with different values, which is allowed because only listed keys are
    // checked for repeats.
    const std::string reordered =
        R"({"updated_at":2,"Title":"skipped","x":{"a":[1,{"b":null}]},"created_at":1,)"
        R"("content":{"kind":"secure_note"},"title":"t","x":5,"id":")" +
        std::string(test_id) + R"("})";
    auto expected = read_both(item_with_content(note_content));
    auto item = read_both(reordered);
    ASSERT_TRUE(item.has_value()) << item.error().debug();
    EXPECT_TRUE(*item == *expected);
}

TEST(ItemReader, ReadsOptionalMembersAndExtremeTimes) {
    // The archive time is the smallest 64-bit signed value, which must not be lost in negation or
    // rounding. The tags hold an empty one and a repeat, and all three must survive: tags are a
    // list, not a set.
    auto item = read_both(note_with(
        R"("notes":"n","tags":["a","","a"],"favorite":true,"archived_at":-9223372036854775808,)"
        R"("site_icon":null)"));
    ASSERT_TRUE(item.has_value()) << item.error().debug();
    EXPECT_EQ(item->notes.view(), "n");
    ASSERT_EQ(item->tags.size(), 3U);
    EXPECT_EQ(item->tags[1].view(), "");
    EXPECT_TRUE(item->favorite);
    EXPECT_EQ(item->archived_at, std::numeric_limits<std::int64_t>::min());
    EXPECT_FALSE(item->site_icon.has_value());

    // A null is taken as absent for the archive time and the site icon. That does not extend to
    // members with a plain default: null notes, tags, favorite or fields are refused with
    // WrongType.
    auto late = read_both(item_with_content(note_content, R"("archived_at":null)"));
    ASSERT_TRUE(late.has_value());
    EXPECT_FALSE(late->archived_at.has_value());
    // Times may be negative and may reach the largest 64-bit signed value, and a title may be
    // empty as long as it is present. The content here uses its array form, in which a secure note
    // is an array with just the kind.
    auto largest = read_both(R"({"id":")" + std::string(test_id) +
                             R"(","title":"","content":["secure_note"],"created_at":-1,)"
                             R"("updated_at":9223372036854775807})");
    ASSERT_TRUE(largest.has_value()) << largest.error().debug();
    EXPECT_EQ(largest->updated_at, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(largest->created_at, -1);
}

TEST(ItemReader, IdTextFormsGiveOneId) {
    // Upper-case digits without hyphens, a braced form and a "URN:UUID:" prefix in capitals are
    // all accepted. Each must print as the same test_id, so the form used in the input is not
    // kept.
    const std::string forms[] = {
        "0F1E2D3C4B5A49688776655443322110",
        "{0f1e2d3c-4b5a-4968-8776-655443322110}",
        "URN:UUID:0f1e2d3c-4b5a-4968-8776-655443322110",
    };
    for (const std::string& form : forms) {
        SCOPED_TRACE(form);
        auto item = read_both(R"({"id":")" + form + R"(","title":"t","content":)" + note_content +
                              R"(,"created_at":1,"updated_at":2})");
        ASSERT_TRUE(item.has_value());
        EXPECT_EQ(item->id.to_string(), test_id);
    }
}

TEST(ItemReader, RefusesByTheCommonRules) {
    // These two strings are runs of members without outer braces or joining commas. Rows can
    // therefore drop or replace the title, or swap the id, and leave the remaining members valid,
    // so that one rule decides the failure.
    const std::string id = R"("id":")" + std::string(test_id) + "\"";
    const std::string rest = R"("content":)" + note_content + R"(,"created_at":1,"updated_at":2)";
    // The time rows mark out three outcomes. 9223372036854775808 is one above the signed maximum
    // but still a 64-bit unsigned integer, so it is OutOfRange. 18446744073709551616 is 2^64, too
    // large even for that, and gives WrongType. 1.0 and 1e3 also give WrongType although their
    // values are whole: the way the number is written counts.
    expect_failures_on_both_paths({
        {"empty object names id", "{}", ReadErrorKind::MissingField},
        {"Title is another key", "{" + id + R"(,"Title":"t",)" + rest + "}",
         ReadErrorKind::MissingField},
        {"no content", "{" + id + R"(,"title":"t","created_at":1,"updated_at":2})",
         ReadErrorKind::MissingField},
        {"notes null", note_with(R"("notes":null)"), ReadErrorKind::WrongType},
        {"tags null", note_with(R"("tags":null)"), ReadErrorKind::WrongType},
        {"tags a string", note_with(R"("tags":"a")"), ReadErrorKind::WrongType},
        {"tag not a string", note_with(R"("tags":["a",1])"), ReadErrorKind::WrongType},
        {"favorite null", note_with(R"("favorite":null)"), ReadErrorKind::WrongType},
        {"favorite 1", note_with(R"("favorite":1)"), ReadErrorKind::WrongType},
        {"fields null", note_with(R"("fields":null)"), ReadErrorKind::WrongType},
        {"id a number", R"({"id":5,"title":"t",)" + rest + "}", ReadErrorKind::WrongType},
        {"id empty", R"({"id":"","title":"t",)" + rest + "}", ReadErrorKind::BadTextForm},
        {"id not a UUID", R"({"id":"not-a-uuid","title":"t",)" + rest + "}",
         ReadErrorKind::BadTextForm},
        {"title null", "{" + id + R"(,"title":null,)" + rest + "}", ReadErrorKind::WrongType},
        {"time too large", note_with(R"("archived_at":9223372036854775808)"),
         ReadErrorKind::OutOfRange},
        {"time with fraction", note_with(R"("archived_at":1.0)"), ReadErrorKind::WrongType},
        {"time with exponent", note_with(R"("archived_at":1e3)"), ReadErrorKind::WrongType},
        {"time beyond u64", note_with(R"("archived_at":18446744073709551616)"),
         ReadErrorKind::WrongType},
        {"time as a string", note_with(R"("archived_at":"5")"), ReadErrorKind::WrongType},
        {"site icon a string", note_with(R"("site_icon":"shop")"), ReadErrorKind::WrongType},
        {"content null", item_with_content("null"), ReadErrorKind::WrongType},
        {"content a string", item_with_content(R"("login")"), ReadErrorKind::WrongType},
        {"item a string", R"("item")", ReadErrorKind::WrongType},
        {"item null", "null", ReadErrorKind::WrongType},
        {"array form of five values",
         "[\"" + std::string(test_id) + R"(","t",)" + note_content + ",\"\",[]]",
         ReadErrorKind::WrongLength},
    });
}

TEST(ItemReader, MissingFieldsAreReportedInFieldOrder) {
    // Both title and created_at are missing here. The error must name title, which comes first in
    // the field order, whatever order the keys have in the text.
    auto item = read_both(R"({"id":")" + std::string(test_id) +
                          R"(","content":["secure_note"],"updated_at":2})");
    ASSERT_FALSE(item.has_value());
    EXPECT_EQ(item.error().kind, ReadErrorKind::MissingField);
    EXPECT_NE(item.error().message.find("\"title\""), std::string::npos) << item.error().message;
}

TEST(ItemReader, AMissingKeyIsPlacedAtTheObjectsEnd) {
    const std::string text = "{\n  \"id\": \"" + std::string(test_id) + "\"\n}";
    auto item = read_item_json(text);
    ASSERT_FALSE(item.has_value());
    EXPECT_EQ(item.error().kind, ReadErrorKind::MissingField);
    EXPECT_EQ(item.error().line, 3U);
    EXPECT_EQ(item.error().column, 1U);
    // The same text read through a parsed value gives the same failure without a place, since a
    // parsed value no longer knows its lines and columns.
    auto value = testing::read_value_path(text);
    ASSERT_FALSE(value.has_value());
    EXPECT_FALSE(value.error().line.has_value());
    EXPECT_FALSE(value.error().column.has_value());
}

TEST(ItemReader, TheArrayFormFollowsTheFieldOrder) {
    // The eleven positions are id, title, content, notes, tags, favorite, fields, created_at,
    // updated_at, archived_at and site_icon. Moving a field in this order changes the meaning of
    // array-form items, which the comparison with the object form below would show.
    const std::string eleven = "[\"" + std::string(test_id) + R"(","t",)" + note_content +
                               R"(,"n",["a"],true,[],1,2,3,null])";
    auto array_item = read_both(eleven);
    ASSERT_TRUE(array_item.has_value()) << array_item.error().debug();
    auto object_item = read_both(note_with(R"("notes":"n","tags":["a"],"favorite":true,)"
                                           R"("fields":[],"archived_at":3)"));
    ASSERT_TRUE(object_item.has_value());
    EXPECT_TRUE(*array_item == *object_item);

    // This array stops after tags. Counted from zero, favorite is 5, fields is 6 and created_at is
    // 7. The error names 7 because the first two have defaults, so created_at is the first absent
    // value that is required.
    const std::string first_five =
        "[\"" + std::string(test_id) + R"(","t",)" + note_content + R"(,"n",[]])";
    auto five = read_both(first_five);
    ASSERT_FALSE(five.has_value());
    EXPECT_EQ(five.error().kind, ReadErrorKind::WrongLength);
    EXPECT_NE(five.error().message.find("position 7"), std::string::npos) << five.error().message;

    // Cuts off the closing bracket and adds a twelfth value. The text reader has its eleven values
    // and finds more where the array should end, hence TrailingText. The value reader can see the
    // whole array's size, so it reports WrongLength and states 12.
    const std::string twelve = eleven.substr(0, eleven.size() - 1) + ",0]";
    auto from_text = read_item_json(twelve);
    ASSERT_FALSE(from_text.has_value());
    EXPECT_EQ(from_text.error().kind, ReadErrorKind::TrailingText);
    auto from_value = testing::read_value_path(twelve);
    ASSERT_FALSE(from_value.has_value());
    EXPECT_EQ(from_value.error().kind, ReadErrorKind::WrongLength);
    EXPECT_NE(from_value.error().message.find("12"), std::string::npos);
}

TEST(ItemReader, TextPathFailures) {
    // The strings with a NUL byte are built with an explicit length or count, because a plain
    // literal would end at the NUL and the row would test nothing. The row with a repeated title
    // uses an equal value to show that the repeat itself is refused, not a conflict between
    // values.
    expect_text_failures({
        {"x after the item", item_with_content(note_content) + "x", ReadErrorKind::TrailingText},
        {"a second item", item_with_content(note_content) + "{}", ReadErrorKind::TrailingText},
        {"text after a NUL byte", item_with_content(note_content) + std::string("\0{}", 3),
         ReadErrorKind::TrailingText},
        {"a NUL byte last", item_with_content(note_content) + " " + std::string(1, '\0'),
         ReadErrorKind::TrailingText},
        {"title twice, same value", note_with(R"("title":"t")"), ReadErrorKind::DuplicateField},
        {"unlisted key cut off", note_with(R"("x":[1,)"), ReadErrorKind::SyntaxError},
        {"unlisted key malformed", note_with(R"("x":[1,}])"), ReadErrorKind::SyntaxError},
        {"empty text", "", ReadErrorKind::SyntaxError},
        {"white text", "  \n", ReadErrorKind::SyntaxError},
        {"cut off", item_with_content(note_content).substr(0, 30), ReadErrorKind::SyntaxError},
        {"syntax error after kind", item_with_content(R"({"kind":"login","password":"p",)"),
         ReadErrorKind::SyntaxError},
    });
    // Space, tab, carriage return and line feed, the white space JSON allows, are accepted on both
    // sides of the item. Anything else after it is trailing text.
    auto white = read_item_json(" \t\r\n" + item_with_content(note_content) + " \t\r\n");
    EXPECT_TRUE(white.has_value());
    auto repeated_unlisted = read_item_json(note_with(R"("x":1,"x":[2])"));
    EXPECT_TRUE(repeated_unlisted.has_value());
}

TEST(ItemReader, NestingStopsAt128LevelsEverywhere) {
    // The item is level 1, so 126 arrays under one of its keys reach level 127.
    struct Row {
        const char* name;
        // Builds an item whose innermost array lies exactly at the given level. The function
        // subtracts the levels already used by the objects and arrays around the key, so every row
        // meets the limit at the same depth. The lambdas capture nothing, which lets them convert
        // to this plain function pointer.
        std::string (*make)(std::size_t depth);
    };
    const Row rows[] = {
        {"unlisted key of the item",
         [](std::size_t depth) { return note_with("\"x\":" + nested(depth - 1)); }},
        {"unlisted key of a custom field",
         [](std::size_t depth) {
             // Three levels are taken before the nested arrays begin: the item, the fields array
             // and the custom field object. For depth 127 this leaves 124 arrays, on levels 4 to
             // 127.
             return note_with(R"("fields":[{"label":"a","value":"b","x":)" + nested(depth - 3) +
                              "}]");
         }},
        {"unlisted key of a site icon",
         [](std::size_t depth) {
             // The item and the icon object take two levels, so for depth 127 there are 125
             // arrays, on levels 3 to 127. Content, in the row below, is counted in the same way.
             return note_with(R"("site_icon":{"site":"s","media_type":"m","data":"","x":)" +
                              nested(depth - 2) + "}");
         }},
        {"held entry of the content",
         [](std::size_t depth) {
             return item_with_content(R"({"kind":"login","x":)" + nested(depth - 2) + "}");
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Tests both sides of the limit: max_json_depth levels are read and one more is refused.
        // An error of one in any of the nested readers' level counts fails one of the two checks.
        auto deepest = read_item_json(row.make(max_json_depth));
        EXPECT_TRUE(deepest.has_value()) << deepest.error().debug();
        auto too_deep = read_item_json(row.make(max_json_depth + 1));
        ASSERT_FALSE(too_deep.has_value());
        EXPECT_EQ(too_deep.error().kind, ReadErrorKind::TooDeep);
    }
}

TEST(ItemReader, AMillionNestedArraysUnderAnUnlistedKeyFailAsTooDeep) {
    // Skipped values must obey the depth limit too. A reader that made one recursive call per
    // bracket without a limit could exhaust the stack on this input instead of returning an error.
    auto item = read_item_json(note_with("\"x\":" + nested(1'000'000)));
    ASSERT_FALSE(item.has_value());
    EXPECT_EQ(item.error().kind, ReadErrorKind::TooDeep);
}

TEST(ItemReader, ReadsOneItemInsideALargerText) {
    const std::string item = item_with_content(note_content);
    // Looks like the inside of a JSON array: a leading space, two items parted by a comma and a
    // line feed, then a closing bracket. read_item_json would refuse this as trailing text; the
    // prefix reader stops after one item.
    const std::string list = " " + item + ",\n" + item + "]";
    std::size_t consumed = 0;
    auto first = read_item_json_prefix(list, consumed);
    ASSERT_TRUE(first.has_value()) << first.error().debug();
    // The count includes the white space before the item but nothing after it, so it is also the
    // index of the comma.
    EXPECT_EQ(consumed, 1 + item.size());
    EXPECT_EQ(list[consumed], ',');
    std::size_t second_end = 0;
    // Adding 2 steps over the comma and the line feed, which the caller must do itself. The second
    // count is relative to the start of this view, not to the whole list.
    auto second = read_item_json_prefix(std::string_view(list).substr(consumed + 2), second_end);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second_end, item.size());

    // What follows the item is the caller's, a NUL byte too.
    const std::string then_nul = item + std::string("\0x", 2);
    std::size_t before_nul = 0;
    ASSERT_TRUE(read_item_json_prefix(then_nul, before_nul).has_value());
    EXPECT_EQ(before_nul, item.size());

    // On failure the count keeps its earlier value, here 7, so a caller must check the result
    // before using the count to move forward.
    std::size_t untouched = 7;
    auto failed = read_item_json_prefix("{}", untouched);
    EXPECT_FALSE(failed.has_value());
    EXPECT_EQ(untouched, 7U);
}

// --- custom fields -------------------------------------------------------------------------------

TEST(CustomFieldReader, ReadsBothForms) {
    struct Row {
        const char* name;
        std::string fields;
        CustomField expected;
    };
    // A kind can be a plain name or an object with that name as its only key and null as its
    // value. When it is left out, in the object form or in an array of two, the field is Text.
    const Row rows[] = {
        {"kind absent",
         R"({"label":"a","value":"b"})",
         {SecretString("a"), SecretString("b"), FieldKind::Text}},
        {"any key order",
         R"({"value":"b","kind":"concealed","label":"a"})",
         {SecretString("a"), SecretString("b"), FieldKind::Concealed}},
        {"kind as an object",
         R"({"label":"a","value":"b","kind":{"url":null}})",
         {SecretString("a"), SecretString("b"), FieldKind::Url}},
        {"other key skipped",
         R"({"label":"a","value":"b","note":[1,2]})",
         {SecretString("a"), SecretString("b"), FieldKind::Text}},
        {"empty texts",
         R"({"label":"","value":""})",
         {SecretString(""), SecretString(""), FieldKind::Text}},
        {"array of two", R"(["a","b"])", {SecretString("a"), SecretString("b"), FieldKind::Text}},
        {"array of three",
         R"(["a","b","email"])",
         {SecretString("a"), SecretString("b"), FieldKind::Email}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Wraps each form as the only element of the fields list, so it is read as part of a whole
        // item on both paths.
        auto item = read_both(note_with("\"fields\":[" + row.fields + "]"));
        ASSERT_TRUE(item.has_value()) << item.error().debug();
        ASSERT_EQ(item->fields.size(), 1U);
        EXPECT_TRUE(item->fields[0] == row.expected);
    }
    auto empty = read_both(note_with(R"("fields":[])"));
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->fields.empty());
}

TEST(CustomFieldReader, Refuses) {
    const auto field = [](std::string_view element) {
        return note_with("\"fields\":[" + std::string(element) + "]");
    };
    // With both keys missing, label is named before value. The kind rows separate the steps of its
    // object form: no key or two keys is WrongShape, a name not in the list, "URL" in capitals
    // included, is UnlistedName, and a listed name with anything but null is WrongType.
    expect_failures_on_both_paths({
        {"empty object names label", field("{}"), ReadErrorKind::MissingField},
        {"only a value names label", field(R"({"value":"x"})"), ReadErrorKind::MissingField},
        {"only a label names value", field(R"({"label":"x"})"), ReadErrorKind::MissingField},
        {"unlisted kind", field(R"({"label":"a","value":"b","kind":"secret"})"),
         ReadErrorKind::UnlistedName},
        {"kind with a capital", field(R"({"label":"a","value":"b","kind":"Concealed"})"),
         ReadErrorKind::UnlistedName},
        {"kind a number", field(R"({"label":"a","value":"b","kind":2})"), ReadErrorKind::WrongType},
        {"kind null", field(R"({"label":"a","value":"b","kind":null})"), ReadErrorKind::WrongType},
        {"kind an empty object", field(R"({"label":"a","value":"b","kind":{}})"),
         ReadErrorKind::WrongShape},
        {"kind object of two",
         field(R"({"label":"a","value":"b","kind":{"url":null,"text":null}})"),
         ReadErrorKind::WrongShape},
        {"kind object with a value", field(R"({"label":"a","value":"b","kind":{"url":{}}})"),
         ReadErrorKind::WrongType},
        {"kind object unlisted", field(R"({"label":"a","value":"b","kind":{"URL":null}})"),
         ReadErrorKind::UnlistedName},
        {"label null", field(R"({"label":null,"value":"b"})"), ReadErrorKind::WrongType},
        {"array of one", field(R"(["a"])"), ReadErrorKind::WrongLength},
        {"empty array", field("[]"), ReadErrorKind::WrongLength},
        {"null element", field("null"), ReadErrorKind::WrongType},
        {"fields an object", note_with(R"("fields":{})"), ReadErrorKind::WrongType},
    });
    // After the third element a further value is TrailingText, but a comma with no value behind it
    // is not valid JSON at all and gives SyntaxError.
    expect_text_failures({
        {"label twice", field(R"({"label":"a","label":"b","value":"c"})"),
         ReadErrorKind::DuplicateField},
        {"fourth element", field(R"(["a","b","url",1])"), ReadErrorKind::TrailingText},
        {"only a comma after the third", field(R"(["a","b","url",])"), ReadErrorKind::SyntaxError},
    });
    // The same four-element array already parsed into a value is judged by its size, so the kind
    // differs from the text path.
    auto value = testing::read_value_path(field(R"(["a","b","url",1])"));
    ASSERT_FALSE(value.has_value());
    EXPECT_EQ(value.error().kind, ReadErrorKind::WrongLength);
}

TEST(CustomFieldReader, ReadsAListStandingAlone) {
    // One list may mix array-form and object-form fields, as each element is read by its own form.
    auto fields = read_custom_fields_json(R"([["a","b"],{"label":"c","value":"d","kind":"url"}])");
    ASSERT_TRUE(fields.has_value());
    ASSERT_EQ(fields->size(), 2U);
    EXPECT_EQ((*fields)[1].kind, FieldKind::Url);
}

// --- site icon and byte fields
// ---------------------------------------------------------------------

TEST(SiteIconReader, ReadsIcons) {
    auto item =
        read_both(note_with(R"("site_icon":{"site":"shop","media_type":"image/png","data":""})"));
    ASSERT_TRUE(item.has_value()) << item.error().debug();
    ASSERT_TRUE(item->site_icon.has_value());
    EXPECT_EQ(item->site_icon->site, "shop");
    EXPECT_TRUE(item->site_icon->data.empty());
    EXPECT_FALSE(item->site_icon->name.has_value());
    EXPECT_FALSE(item->site_icon->fetched_at.has_value());
    EXPECT_FALSE(item->site_icon->tile.has_value());

    // The keys stand in reverse order, the tile is at its upper limit of 255 and the unlisted
    // "extra" key is skipped. "AAAA" is four groups of six zero bits, 24 in all, which makes three
    // zero bytes.
    auto full = read_both(note_with(
        R"("site_icon":{"tile":255,"fetched_at":-1,"name":"Shop","data":"AAAA","media_type":"m",)"
        R"("site":"s","extra":{"x":[]}})"));
    ASSERT_TRUE(full.has_value()) << full.error().debug();
    EXPECT_EQ(full->site_icon->name, "Shop");
    EXPECT_EQ(full->site_icon->fetched_at, -1);
    EXPECT_EQ(full->site_icon->tile, 255);
    EXPECT_EQ(full->site_icon->data, Bytes({0, 0, 0}));

    auto array = read_both(note_with(R"("site_icon":["shop","image/png","AAAA"])"));
    ASSERT_TRUE(array.has_value());
    EXPECT_EQ(array->site_icon->data.size(), 3U);

    // In the array form, null in an optional position counts as absent, just like leaving the
    // position out.
    auto nulls = read_both(note_with(R"("site_icon":["s","m","","n",null,null])"));
    ASSERT_TRUE(nulls.has_value());
    EXPECT_EQ(nulls->site_icon->name, "n");
    EXPECT_FALSE(nulls->site_icon->tile.has_value());

    auto plain = read_site_icon_json(R"({"site":"s","media_type":"m","data":"QQ"})");
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->data, Bytes({0x41}));
    // Read on its own, an icon must be there, so null is refused. Only the item's site_icon member
    // gives null the meaning of no icon.
    auto null_icon = read_site_icon_json("null");
    ASSERT_FALSE(null_icon.has_value());
    EXPECT_EQ(null_icon.error().kind, ReadErrorKind::WrongType);
}

TEST(SiteIconReader, Refuses) {
    const auto icon = [](std::string_view members) {
        return note_with("\"site_icon\":{" + std::string(members) + "}");
    };
    // A tile must lie within 0 to 255. Both 256 and -1 are integers of the right type with an
    // unusable value, so they are OutOfRange, while a fetched_at of 1.5 is not an integer and
    // gives WrongType.
    expect_failures_on_both_paths({
        {"no site", icon(R"("media_type":"m","data":"")"), ReadErrorKind::MissingField},
        {"no media type", icon(R"("site":"s","data":"")"), ReadErrorKind::MissingField},
        {"empty object", icon(""), ReadErrorKind::MissingField},
        {"data null", icon(R"("site":"s","media_type":"m","data":null)"), ReadErrorKind::WrongType},
        {"data padded", icon(R"("site":"s","media_type":"m","data":"AA==")"),
         ReadErrorKind::BadTextForm},
        {"fetched_at fraction", icon(R"("site":"s","media_type":"m","data":"","fetched_at":1.5)"),
         ReadErrorKind::WrongType},
        {"fetched_at too large",
         icon(R"("site":"s","media_type":"m","data":"","fetched_at":9223372036854775808)"),
         ReadErrorKind::OutOfRange},
        {"tile 256", icon(R"("site":"s","media_type":"m","data":"","tile":256)"),
         ReadErrorKind::OutOfRange},
        {"tile -1", icon(R"("site":"s","media_type":"m","data":"","tile":-1)"),
         ReadErrorKind::OutOfRange},
        {"name a number", icon(R"("site":"s","media_type":"m","data":"","name":1)"),
         ReadErrorKind::WrongType},
        {"array of two", note_with(R"("site_icon":["shop","image/png"])"),
         ReadErrorKind::WrongLength},
    });
    // The first name is null and so leaves the member empty, yet the second is still a repeat. The
    // reader must record that a key was seen, not whether it holds a value.
    expect_text_failures({
        {"name twice as null",
         icon(R"("site":"s","media_type":"m","data":"","name":null,"name":null)"),
         ReadErrorKind::DuplicateField},
        {"seventh element", note_with(R"("site_icon":["s","m","","n",1,2,3])"),
         ReadErrorKind::TrailingText},
    });
}

TEST(ByteFieldReader, DecodesStrictBase64url) {
    // Expected bytes and fault positions worked out by hand from RFC 4648 section 5.
    struct Good {
        std::string_view text;
        std::vector<std::uint8_t> bytes;
    };
    // In "-_8" the characters stand for 62, 63 and 60, giving the bits 111110 111111 111100. The
    // first sixteen are 0xFB and 0xFF, and the two left over are zero as required. "QQ" is 010000
    // twice: 0x41 and four zero bits.
    const Good good[] = {
        {"", {}},        {"QQ", {0x41}},      {"AA", {0}},
        {"AAA", {0, 0}}, {"AAAA", {0, 0, 0}}, {"-_8", {0xFB, 0xFF}},
    };
    for (const Good& row : good) {
        SCOPED_TRACE(row.text);
        auto bytes = read_byte_field(JsonValue(row.text));
        ASSERT_TRUE(bytes.has_value()) << bytes.error().debug();
        EXPECT_EQ(std::vector<std::uint8_t>(bytes->data(), bytes->data() + bytes->size()),
                  row.bytes);
    }
    struct Bad {
        std::string_view text;
        std::string_view reason;
    };
    // Positions count from zero. "QR" would give 0x41 as "QQ" does, but its last four bits are
    // 0001; refusing it leaves one text per byte string. A lone character after full groups of
    // four has only six bits, too few for a byte, so "AAAAA" fails at 4. "A+B/" reports the first
    // of its two wrong characters.
    const Bad bad[] = {
        {"QR", "non-zero trailing bits at 1"},
        {"AA==", "a character outside the alphabet at 2"},
        {"A", "wrong length at 0"},
        {"AAAAA", "wrong length at 4"},
        {"A+B/", "a character outside the alphabet at 1"},
        {"AA A", "a character outside the alphabet at 2"},
    };
    for (const Bad& row : bad) {
        SCOPED_TRACE(row.text);
        auto bytes = read_byte_field(JsonValue(row.text));
        ASSERT_FALSE(bytes.has_value());
        EXPECT_EQ(bytes.error().kind, ReadErrorKind::BadTextForm);
        // Looks for the reason and position inside the message, so the words around them may
        // change freely.
        EXPECT_NE(bytes.error().message.find(row.reason), std::string::npos)
            << bytes.error().message;
    }
    auto null_bytes = read_byte_field(JsonValue());
    ASSERT_FALSE(null_bytes.has_value());
    EXPECT_EQ(null_bytes.error().kind, ReadErrorKind::WrongType);

    // Escapes are resolved before decoding.
    auto escaped = read_item_json(
        note_with(R"("site_icon":{"site":"s","media_type":"m","data":"\u0051\u0051"})"));
    ASSERT_TRUE(escaped.has_value());
    // Each escape stands for the letter Q, so the decoder must see "QQ" and give 0x41. Decoding
    // the raw characters would fail at the backslash.
    EXPECT_EQ(escaped->site_icon->data, Bytes({0x41}));
}

}  // namespace
}  // namespace vorlamen::vault

namespace vorlamen::vault {
namespace {

TEST(ItemReader, BadInputFilesFailWithTheirKinds) {
    struct Row {
        const char* file;
        ReadErrorKind kind;
    };
    // Each file is expected to break one rule, on the text path. Several rows reach readers that
    // the tables above do not, such as those for one-time codes, Wi-Fi security, passkeys and
    // accounts.
    const Row rows[] = {
        {"trailing_x.json", ReadErrorKind::TrailingText},
        {"duplicate_title.json", ReadErrorKind::DuplicateField},
        {"duplicate_kind.json", ReadErrorKind::DuplicateField},
        {"unlisted_kind.json", ReadErrorKind::UnlistedName},
        {"missing_created_at.json", ReadErrorKind::MissingField},
        {"id_not_uuid.json", ReadErrorKind::BadTextForm},
        {"time_with_fraction.json", ReadErrorKind::WrongType},
        {"time_out_of_range.json", ReadErrorKind::OutOfRange},
        {"depth_128_under_unlisted_key.json", ReadErrorKind::TooDeep},
        {"truncated_utf8.json", ReadErrorKind::SyntaxError},
        {"cut_off_unlisted_value.json", ReadErrorKind::SyntaxError},
        {"totp_nine_digits.json", ReadErrorKind::ValueCheck},
        {"totp_secret_padded.json", ReadErrorKind::BadTextForm},
        {"wifi_security_empty_object.json", ReadErrorKind::WrongShape},
        {"custom_field_fourth_element.json", ReadErrorKind::TrailingText},
        {"custom_field_unlisted_kind.json", ReadErrorKind::UnlistedName},
        {"passkey_seven_values.json", ReadErrorKind::WrongLength},
        {"account_three_values.json", ReadErrorKind::WrongLength},
        {"empty.json", ReadErrorKind::SyntaxError},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        auto item = read_item_json(testing::reader_data(row.file));
        ASSERT_FALSE(item.has_value());
        EXPECT_EQ(item.error().kind, row.kind) << item.error().debug();
    }
    // The accepted partner of the depth 128 row: one level less must still be read, so the pair
    // fixes the limit from both sides with stored input.
    EXPECT_TRUE(read_item_json(testing::reader_data("accepted_depth_127_under_unlisted_key.json")));
}

}  // namespace
}  // namespace vorlamen::vault
