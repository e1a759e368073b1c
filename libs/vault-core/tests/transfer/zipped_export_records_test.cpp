// The zipped export's records read strictly from "export.data": defaults, the array form, null
// elements, and every refusal.

#include "vault/transfer/zipped_export_records.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vorlamen::vault {
namespace {

using namespace zipped_export;

// For texts that must read. A refusal is recorded without stopping the test, and the caller gets
// an export with no accounts, so check the sizes before indexing.
ExportData read(std::string_view text) {
    auto data = read_export_data(text);
    if (!data) {
        ADD_FAILURE() << "refused: " << data.error().debug();
        return {};
    }
    return std::move(*data);
}

std::string entry_in(std::string_view entry) {
    return R"({"accounts":[{"vaults":[{"items":[)" + std::string(entry) + "]}]}]}";
}

// The result points into data, so the caller must keep the export alive while using it. That is
// why the tests below name the export before taking its entry. The static entry gives the failure
// path something valid to refer to after the return.
const Entry& only_entry(const ExportData& data) {
    static const Entry none;
    // Each size is checked before the index that depends on it, and the last test makes sure the
    // item is not null before it is dereferenced.
    if (data.accounts.size() != 1 || data.accounts[0].vaults.size() != 1 ||
        data.accounts[0].vaults[0].items.size() != 1 || !data.accounts[0].vaults[0].items[0]) {
        ADD_FAILURE() << "expected one entry";
        return none;
    }
    return *data.accounts[0].vaults[0].items[0];
}

TEST(ZippedExportRecords, RefusesWhatTheRulesRefuse) {
    struct Row {
        const char* name;
        std::string text;
        ReadErrorKind kind;
    };
    // 128 nested arrays, and the object around them in the last row makes 129 levels. The key is
    // unknown to the reader, so the row shows that skipped values count towards the depth too.
    const std::string deep = std::string(128, '[') + std::string(128, ']');
    // Numbers are judged by how they are written: 1.0 and 1e3 are whole in value but still of the
    // wrong type, while 9223372036854775808 has the right form and is one past the signed 64-bit
    // range. A vault in array form has two places, its attributes and its items, so a third value
    // is a wrong length.
    const Row rows[] = {
        {"a fractional favIndex", entry_in(R"({"favIndex":1.0})"), ReadErrorKind::WrongType},
        {"a favIndex past 64 bits", entry_in(R"({"favIndex":9223372036854775808})"),
         ReadErrorKind::OutOfRange},
        {"an exponent", entry_in(R"({"createdAt":1e3})"), ReadErrorKind::WrongType},
        {"a null tag", entry_in(R"({"overview":{"tags":["a",null]}})"), ReadErrorKind::WrongType},
        {"a vault of three values", R"({"accounts":[{"vaults":[[{"name":"Work"},[],1]]}]})",
         ReadErrorKind::WrongLength},
        {"a null account", R"({"accounts":[null]})", ReadErrorKind::WrongType},
        {"a null vault", R"({"accounts":[{"vaults":[null]}]})", ReadErrorKind::WrongType},
        {"a repeated uuid", entry_in(R"({"uuid":"a","uuid":"b"})"), ReadErrorKind::DuplicateField},
        {"a repeated accounts", R"({"accounts":[],"accounts":[]})", ReadErrorKind::DuplicateField},
        {"a number for a text", entry_in(R"({"state":1})"), ReadErrorKind::WrongType},
        {"a string for guarded",
         entry_in(R"({"details":{"sections":[{"fields":[{"guarded":"yes"}]}]}})"),
         ReadErrorKind::WrongType},
        {"an array for value", entry_in(R"({"details":{"sections":[{"fields":[{"value":[]}]}]}})"),
         ReadErrorKind::WrongType},
        {"a string at the top", R"("accounts")", ReadErrorKind::WrongType},
        {"null at the top", "null", ReadErrorKind::WrongType},
        {"a byte-order mark", "\xEF\xBB\xBF{}", ReadErrorKind::SyntaxError},
        {"a second value", "{} {}", ReadErrorKind::TrailingText},
        {"128 levels under an unknown key", R"({"x":)" + deep + "}", ReadErrorKind::TooDeep},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto data = read_export_data(row.text);
        // Fatal, because error() may be called only when there is no value.
        ASSERT_FALSE(data.has_value());
        EXPECT_EQ(data.error().kind, row.kind) << data.error().debug();
    }
}

TEST(ZippedExportRecords, NullsAndMissingKeysGiveDefaults) {
    // The empty array is the array form of the top record with each place left out, so it reads
    // like an empty object.
    EXPECT_TRUE(read("{}").accounts.empty());
    EXPECT_TRUE(read("[]").accounts.empty());
    EXPECT_TRUE(read(R"({"accounts":null})").accounts.empty());
    const ExportData no_vaults = read(R"({"accounts":[{"vaults":null}]})");
    ASSERT_EQ(no_vaults.accounts.size(), 1U);
    EXPECT_TRUE(no_vaults.accounts[0].vaults.empty());

    const ExportData empty_data = read(entry_in("{}"));
    const Entry& empty = only_entry(empty_data);
    EXPECT_TRUE(empty.uuid.empty());
    EXPECT_EQ(empty.fav_index, 0);
    EXPECT_EQ(empty.created_at, 0);
    EXPECT_FALSE(empty.details.password.has_value());
    EXPECT_TRUE(empty.overview.urls.empty());

    // A null reads like a missing key, even for a whole record such as overview. The unknown key
    // is skipped together with what is nested in it.
    const ExportData nulls_data = read(entry_in(
        R"({"favIndex":null,"details":{"password":null},"overview":null,"unknown":{"a":[{"b":1}]}})"));
    const Entry& nulls = only_entry(nulls_data);
    EXPECT_EQ(nulls.fav_index, 0);
    EXPECT_FALSE(nulls.details.password.has_value());
    // An empty password is still present, unlike a null or missing one. The unnamed export lives
    // until the end of this expression, long enough for the reference into it.
    EXPECT_TRUE(
        only_entry(read(entry_in(R"({"details":{"password":""}})"))).details.password.has_value());

    // A null in urls keeps its place as an empty element and does not shift the one after it. A
    // null tag, in contrast, is refused.
    const ExportData urls_data = read(entry_in(R"({"overview":{"urls":[null,{"url":"x"}]}})"));
    const Entry& urls = only_entry(urls_data);
    ASSERT_EQ(urls.overview.urls.size(), 2U);
    EXPECT_FALSE(urls.overview.urls[0].has_value());
    EXPECT_EQ(urls.overview.urls[1]->url, std::string_view("x"));

    // A null item also stays in the list, so code that walks the items must check each one before
    // using it.
    const ExportData null_item = read(R"({"accounts":[{"vaults":[{"items":[null]}]}]})");
    ASSERT_EQ(null_item.accounts[0].vaults[0].items.size(), 1U);
    EXPECT_FALSE(null_item.accounts[0].vaults[0].items[0].has_value());
}

TEST(ZippedExportRecords, ReadsTheArrayFormAndKeepsFieldValues) {
    // The inner array holds the attributes alone. The missing second place gives an empty item
    // list and not a wrong length.
    const ExportData vault = read(R"({"accounts":[{"vaults":[[{"name":"Work"}]]}]})");
    ASSERT_EQ(vault.accounts[0].vaults.size(), 1U);
    EXPECT_EQ(vault.accounts[0].vaults[0].attrs.name, std::string_view("Work"));
    EXPECT_TRUE(vault.accounts[0].vaults[0].items.empty());

    // Values in array form are read by position: uuid, favIndex, createdAt, updatedAt, state,
    // categoryUuid, details, overview. Reordering the record's members would break this. Array and
    // object forms mix freely: details is an object whose login field is an array.
    const ExportData entry_data = read(entry_in(
        R"(["u", 2, -5, 7, "archived", "001",
            {"loginFields":[["v","n","P","password"]],
             "sections":[{"title":"S","fields":[{"id":"f","guarded":true,
                           "value":{"b":1,"a":{"x":[1]},"b":2}}]}]},
            ["T"]])"));
    const Entry& entry = only_entry(entry_data);
    EXPECT_EQ(entry.uuid, std::string_view("u"));
    EXPECT_EQ(entry.fav_index, 2);
    EXPECT_EQ(entry.created_at, -5);
    EXPECT_EQ(entry.updated_at, 7);
    EXPECT_EQ(entry.state, std::string_view("archived"));
    EXPECT_EQ(entry.category_uuid, std::string_view("001"));
    EXPECT_EQ(entry.overview.title, std::string_view("T"));
    ASSERT_EQ(entry.details.login_fields.size(), 1U);
    EXPECT_EQ(*entry.details.login_fields[0]->designation, std::string_view("password"));
    const Field& field = *entry.details.sections[0]->fields[0];
    EXPECT_TRUE(field.guarded);
    // A repeated key inside a field's value is not refused as it is in a record. The last value
    // wins but keeps the first one's place, so "b" comes first with 2 and "a" follows.
    ASSERT_EQ(field.value.size(), 2U);
    EXPECT_EQ(field.value[0].key, std::string_view("b"));
    EXPECT_EQ(field.value[0].value.as_unsigned(), 2U);
    EXPECT_EQ(field.value[1].key, std::string_view("a"));
}

}  // namespace
}  // namespace vorlamen::vault
