// The split of CSV text into records, against Python's csv module and at the edges of libcsv.

#include "csv_reader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "vault/testing/released_blocks.h"

namespace vorlamen::vault {
namespace {

using transfer_detail::csv_feed_bytes;
using transfer_detail::CsvRow;
using transfer_detail::CsvStatus;

using Records = std::vector<std::vector<std::string>>;

// Copies every record it is handed; stops after `stop_after` records when given.
class Collect final : public transfer_detail::CsvRowHandler {
  public:
    // The default limit is never reached, so the handler then takes every record.
    explicit Collect(std::size_t stop_after = SIZE_MAX) : stop_after_(stop_after) {}

    // The record is stored before the limit is tested, so the one that reaches it is kept: with a
    // limit of 2, the second call stores its record and returns false.
    bool on_row(const CsvRow& row) override {
        std::vector<std::string>& record = records.emplace_back();
        for (std::size_t i = 0; i < row.size(); ++i) {
            record.emplace_back(row.field(i));
        }
        return records.size() < stop_after_;
    }

    Records records;

  private:
    std::size_t stop_after_;
};

// Keeps the records next to the status because those handed over before a fault remain with the
// handler.
struct Split {
    CsvStatus status;
    Records records;
};

Split split(std::string_view text) {
    Collect collect;
    const CsvStatus status = transfer_detail::read_csv_records(text, collect);
    return {status, std::move(collect.records)};
}

TEST(CsvRecords, SplitAsPythonsStrictReader) {
    std::ifstream in(std::string(VORLAMEN_TRANSFER_DATA_DIR) + "/csv_split/split_corpus.json");
    ASSERT_TRUE(in.good());
    const nlohmann::json corpus = nlohmann::json::parse(in);
    // Without a minimum, an emptied corpus would run the loop zero times and pass.
    ASSERT_GT(corpus.size(), 400U);
    for (const nlohmann::json& sample : corpus) {
        SCOPED_TRACE(sample["name"].get<std::string>());
        const Split result = split(sample["text"].get<std::string>());
        EXPECT_EQ(result.status, CsvStatus::Complete);
        EXPECT_EQ(result.records, sample["records"].get<Records>());
    }
}

TEST(CsvRecords, KeepSpacesTabsAndLineBreaksOfFields) {
    const Split result = split(" a\t, \"b \"\t,\"c\r\nd\"\r\n\te ");
    EXPECT_EQ(result.status, CsvStatus::Malformed) << "text after a closing quote";
    // Spaces and tabs at the edges of unquoted fields belong to the value. CRLF is data inside the
    // quotes and ends the record outside them, and the last record counts without a line end.
    const Split kept = split(" a\t, b ,\"c\r\nd\"\r\n\te ");
    EXPECT_EQ(kept.status, CsvStatus::Complete);
    EXPECT_EQ(kept.records, (Records{{" a\t", " b ", "c\r\nd"}, {"\te "}}));
}

TEST(CsvRecords, StrictSyntax) {
    struct Row {
        const char* name;
        std::string_view text;
        Records before;  // the records handed over before the fault
    };
    // The record with the fault is never handed over, not even its good fields: c,d after a closed
    // quote leaves only the record a. A space before a quote makes the field an unquoted one, so
    // that quote then stands inside it.
    const Row rows[] = {
        {"an unterminated quoted field", "a,b\n\"c,d\n", {{"a", "b"}}},
        {"an unterminated quoted field at the very end", "a\n\"", {{"a"}}},
        {"text after a closing quote", "a\n\"b\"c,d\n", {{"a"}}},
        {"a space after a closing quote", "\"b\" ,c\n", {}},
        // Python's reader, strict or not, takes this quote literally; RFC 4180 does not allow it.
        {"a quote inside an unquoted field", "a\nb\"c,d\n", {{"a"}}},
        {"a quote after a space", "a, \"b\"\n", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Split result = split(row.text);
        EXPECT_EQ(result.status, CsvStatus::Malformed);
        EXPECT_EQ(result.records, row.before);
    }
}

TEST(CsvRecords, RecordsAcrossFeedSlices) {
    // Quoted fields with quotes and line breaks, each longer than a slice.
    std::string field;
    // Adds eight bytes a turn until the field is longer than a slice, so each quoted field has to
    // cross at least one slice boundary.
    while (field.size() < csv_feed_bytes + 100) {
        field += "x\"\"y\r\nz,";
    }
    const std::string quoted = "\"" + field + "\"";
    std::string expected = field;
    // Works out the value by hand: each doubled quote loses one character, and the search resumes
    // behind the quote that stays, so it is not paired again.
    for (std::size_t at = expected.find("\"\""); at != std::string::npos;
         at = expected.find("\"\"", at + 1)) {
        expected.erase(at, 1);
    }
    const std::string text = quoted + "," + quoted + "\r\nshort\r\n" + quoted;
    const Split result = split(text);
    EXPECT_EQ(result.status, CsvStatus::Complete);
    EXPECT_EQ(result.records, (Records{{expected, expected}, {"short"}, {expected}}));
}

TEST(CsvRecords, OneQuotedFieldOf64MiB) {
    const std::size_t size = std::size_t{64} << 20;
    std::string text;
    // The text around the field takes seven bytes, so the string never has to grow and copy its 64
    // MiB.
    text.reserve(size + 8);
    text += "a,\"";
    text.append(size, 'p');
    text += "\",b\n";
    // Keeps only the lengths, which spares a second copy of the large field.
    struct Sizes final : transfer_detail::CsvRowHandler {
        bool on_row(const CsvRow& row) override {
            for (std::size_t i = 0; i < row.size(); ++i) {
                sizes.push_back(row.field(i).size());
            }
            return true;
        }
        std::vector<std::size_t> sizes;
    } sizes;
    EXPECT_EQ(transfer_detail::read_csv_records(text, sizes), CsvStatus::Complete);
    EXPECT_EQ(sizes.sizes, (std::vector<std::size_t>{1, size, 1}));
}

TEST(CsvRecords, TheHandlerEndsTheReading) {
    Collect first_two(2);
    // The open quote lies beyond the second record, so the result must be Stopped and not
    // Malformed.
    EXPECT_EQ(transfer_detail::read_csv_records("a\nb\nc\n\"broken", first_two),
              CsvStatus::Stopped);
    EXPECT_EQ(first_two.records, (Records{{"a"}, {"b"}}));

    struct Throws final : transfer_detail::CsvRowHandler {
        bool on_row(const CsvRow&) override { throw std::runtime_error("handler"); }
    } throws;
    // An exception from the handler has to reach the caller as it is, not as a status.
    EXPECT_THROW((void)transfer_detail::read_csv_records("a,b\n", throws), std::runtime_error);
}

TEST(CsvFieldBuffer, GrowsGeometricallyAndWipesWhatItReleases) {
    testing::ReleasedBlocks released;
    void* block = nullptr;
    // Counts the changes of address, the first allocation included, because the block starts as
    // null.
    std::size_t moves = 0;
    // As libcsv asks: 128 bytes more each time the buffer is full.
    for (std::size_t size = 128; size <= 4 << 20; size += 128) {
        void* grown = transfer_detail::csv_field_realloc(block, size);
        ASSERT_NE(grown, nullptr);
        if (grown != block) {
            ++moves;
        }
        // Marks the end of each requested size, which checks that it is writable and leaves
        // something to wipe.
        static_cast<char*>(grown)[size - 1] = 's';
        block = grown;
    }
    // From 128 bytes to 4 MiB takes 15 doublings, 16 moves with the first allocation, so 20 leaves
    // some room. Growing by 128 bytes each time could take thousands.
    EXPECT_LE(moves, 20U) << "32,768 requests, each at most doubling";
    transfer_detail::csv_field_free(block);
    transfer_detail::csv_field_free(nullptr);
    // Each move but the first releases the old block and the final free releases the last, which
    // makes as many releases as moves. Freeing null adds none.
    EXPECT_EQ(released.count(), moves);
    EXPECT_TRUE(released.all_zeroed());
}

}  // namespace
}  // namespace vorlamen::vault
