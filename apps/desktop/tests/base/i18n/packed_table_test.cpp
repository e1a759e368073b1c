/*
 * Checks the packed form of the translation tables: an entry count and ";", then for each entry
 * the key length, ",", the value length, ";", and the key and value with nothing between them. The
 * built-in tables are compared with their JSON sources, small hand-made inputs cover the reader's
 * rules and errors, and the writer's output is read back.
 */
#include "base/i18n/packed_table.h"

#include <gtest/gtest.h>

#include <string>

#include "base/i18n/backend.h"
#include "base/i18n/json_tables.h"

namespace vorlamen::i18n {
namespace {

TEST(PackedTable, BuiltInTablesHoldTheJsonPairsToTheLastByte) {
    for (const LocaleSource& source : builtin_locale_sources()) {
        SCOPED_TRACE(source.locale);
        const auto pairs = read_json_tables(source.json);
        ASSERT_TRUE(pairs.has_value());
        const auto table = load_packed_table(source.packed);
        ASSERT_TRUE(table.has_value());
        EXPECT_EQ(table->bytes_read, source.packed.size());
        // Equal sizes together with the lookups below prove that neither side has an extra key.
        ASSERT_EQ(table->entries.size(), pairs->size());
        for (const auto& [key, value] : *pairs) {
            EXPECT_EQ(table->entries.at(key), value) << key;
        }
        const std::string count = std::to_string(pairs->size()) + ";";
        EXPECT_TRUE(source.packed.starts_with(count));
    }
}

TEST(PackedTable, BuiltInTablesStartWithTheSortedEntries) {
    const auto sources = builtin_locale_sources();
    // Fatal, because the entries are indexed next.
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[0].locale, "en");
    EXPECT_EQ(sources[1].locale, "pt-BR");
    const std::string_view en = sources[0].packed;
    // Skips the count, so the check holds when texts are added further on.
    const std::string_view en_entries = en.substr(en.find(';') + 1);
    EXPECT_TRUE(
        en_entries.starts_with("12,4;account.backBack12,20;account.codeCode from the e-mail"));
    // Lengths count UTF-8 bytes, not letters: "Código do e-mail" has 16 letters and signs but 17
    // bytes, as "ó" takes two.
    EXPECT_NE(sources[1].packed.find("12,17;account.codeCódigo do e-mail"), std::string_view::npos);
}

TEST(PackedTable, ReadsPairsAndStopsAfterTheLastEntry) {
    // After the count come "b" with two bytes of value and "a" with none. Reading stops at byte
    // 14, and the rest is reported through bytes_read instead of being refused.
    const std::string_view bytes = "2;1,2;bxy1,0;a;trailing";
    const auto table = load_packed_table(bytes);
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(table->entries.size(), 2u);
    EXPECT_EQ(table->entries.at("b"), "xy");
    EXPECT_EQ(table->entries.at("a"), "");
    EXPECT_EQ(table->bytes_read, bytes.find(";trailing"));
}

TEST(PackedTable, RepeatedKeyKeepsTheLaterValue) {
    const auto table = load_packed_table("2;1,1;ax1,1;ay");
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(table->entries.at("a"), "y");
}

TEST(PackedTable, RefusesMalformedBytes) {
    struct Row {
        const char* name;
        std::string_view bytes;
        PackedTableError error;
    };
    // A number is one to nine plain digits: "0000000001" is refused for its length although its
    // value is 1, while 999999999 is a valid number that then fails for lack of bytes. In
    // "1;1,5;ab" the key takes "a", leaving one byte for a value of five.
    const Row rows[] = {
        {"empty", "", PackedTableError::PastEnd},
        {"count without end", "12", PackedTableError::PastEnd},
        {"count not a number", "x;", PackedTableError::BadNumber},
        {"count empty", ";", PackedTableError::BadNumber},
        {"count with sign", "+1;1,1;ab", PackedTableError::BadNumber},
        {"count of ten digits", "0000000001;1,1;ab", PackedTableError::BadNumber},
        {"count beyond the bytes", "999999999;1,1;ab", PackedTableError::PastEnd},
        {"key length empty", "1;,1;ab", PackedTableError::BadNumber},
        {"key length with space", "1; 1,1;ab", PackedTableError::BadNumber},
        {"value length negative", "1;1,-1;ab", PackedTableError::BadNumber},
        {"value length of ten digits", "1;1,1000000000;ab", PackedTableError::BadNumber},
        {"key past the end", "1;5,0;ab", PackedTableError::PastEnd},
        {"value past the end", "1;1,5;ab", PackedTableError::PastEnd},
        {"fewer entries than counted", "2;1,1;ab", PackedTableError::PastEnd},
        {"lengths cut short", "1;1,1", PackedTableError::PastEnd},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto table = load_packed_table(row.bytes);
        ASSERT_FALSE(table.has_value());
        EXPECT_EQ(table.error(), row.error);
    }
}

TEST(PackedTable, WritesSortedByKeyBytesAndReadsBack) {
    // Byte order puts "B" (0x42) before "a" (0x61), and "a" before the longer "a.b". The input is
    // out of order on purpose, and the lengths are again bytes, so "Código" is written with 7.
    const std::string packed =
        write_packed_table({{"b.z", "Código"}, {"a.b", "x"}, {"B", ""}, {"a", "%{n}"}});
    EXPECT_EQ(packed, "4;1,0;B1,4;a%{n}3,1;a.bx3,7;b.zCódigo");
    const auto table = load_packed_table(packed);
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(table->bytes_read, packed.size());
    EXPECT_EQ(table->entries.at("b.z"), "Código");
}

}  // namespace
}  // namespace vorlamen::i18n
